#include "QtConversation.h"

#include "Widgets.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>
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
    WidenForTitle(box);
    // The busy pointer must not hide the pointer the user answers with.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    return answer;
}

} // namespace

int TitleWidth(const QWidget& window)
{
    // Title bars draw their text bold, in the font Qt keeps for them.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    // Beside the title: the window's icon and three buttons, each about as
    // wide as the bar is high, and a margin at each end.
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + 5 * bar;
}

// Qt sizes a box for its text and buttons, and for its title with only a
// little room beside it: the window manager then cuts a short box's title
// to "...". A row as wide as the title bar needs keeps it whole.
void WidenForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = TitleWidth(box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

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
    const QPointer<QWidget> owner = ownerWindow();
    FileDialog dialog(owner, kind, QString::fromStdString(filter));
    std::optional<std::string> name = dialog.exec();
    // The dialog's own question (replace the file?) can leave the window
    // that opened it inactive, so that no key reaches it until clicked.
    if (owner)
        owner->activateWindow();
    return name;
}

QIcon TypeByNameProvider::icon(const QFileInfo& info) const
{
    if (info.isFile())
        return QFileIconProvider::icon(QFileIconProvider::File);
    return QFileIconProvider::icon(info);
}

QString TypeByNameProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType mime = mimeTypes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

// As QFileDialog's own getOpenFileName and getSaveFileName set it up.
FileDialog::FileDialog(QWidget* owner, FileChoice kind, const QString& filter)
    : dialog_(owner, QString(), QString(), filter)
{
    dialog_.setIconProvider(&types_);
    if (kind == FileChoice::Save) {
        dialog_.setAcceptMode(QFileDialog::AcceptSave);
        dialog_.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog_.setAcceptMode(QFileDialog::AcceptOpen);
        dialog_.setFileMode(QFileDialog::ExistingFile);
    }
}

std::optional<std::string> FileDialog::exec()
{
    if (dialog_.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog_.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    return files.front().toStdString();
}

} // namespace pilvane::ui
