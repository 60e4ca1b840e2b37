#include "QtConversation.h"

#include "Widgets.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

namespace pilvane::ui {

namespace {

// Boxes belong to the window the user is working in, so they stay on top of
// the progress window during a scan.
QWidget* ownerWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

int showBox(const std::string& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), QString::fromStdString(text), buttons,
                    ownerWindow());
    box.setDefaultButton(def);
    // The busy pointer must not hide the pointer the user answers with.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    return answer;
}

std::optional<std::string> chosen(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

} // namespace

QtConversation::~QtConversation()
{
    setBusy(false);
}

void QtConversation::message(const std::string& text)
{
    flushProgress();
    showBox(text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtConversation::question(Question, const std::string& text)
{
    flushProgress();
    return showBox(text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void QtConversation::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtConversation::yield()
{
    flushProgressIfDue();
    YieldToEventLoop();
}

void QtConversation::flushProgressIfDue()
{
    ProgressConversation::flushProgressIfDue(EventLoopTurns());
}

std::optional<std::string> QtConversation::chooseFile(FileChoice kind, const std::string& filter)
{
    const QString qtFilter = QString::fromStdString(filter);
    return chosen(kind == FileChoice::Open ? QFileDialog::getOpenFileName(ownerWindow(), QString(), QString(), qtFilter)
                                           : QFileDialog::getSaveFileName(ownerWindow(), QString(), QString(), qtFilter));
}

} // namespace pilvane::ui
