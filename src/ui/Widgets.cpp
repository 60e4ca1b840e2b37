#include "Widgets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace pilvane::ui {

void SetColors(QWidget* widget, const QColor& background, const QColor& text)
{
    QPalette pal = widget->palette();
    if (background.isValid()) {
        pal.setColor(QPalette::Base, background);
        pal.setColor(QPalette::Window, background);
        widget->setAutoFillBackground(true);
    }
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::WindowText, text);
    }
    widget->setPalette(pal);
}

QLabel* MakeLabel(QWidget* parent, const char* text, const QRect& geometry)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QStringList DialogFontFamilies(const QFont& fallback)
{
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
            QStringLiteral("Arimo"), QStringLiteral("Arial"), fallback.family()};
}

void UseDialogFont()
{
#ifndef _WIN32
    QFont font = QApplication::font();
    font.setFamilies(DialogFontFamilies(font));
    font.setPointSize(8);
    QApplication::setFont(font);
#endif
}

namespace {

using Clock = std::chrono::steady_clock;
std::chrono::microseconds g_interval = std::chrono::milliseconds(5);
Clock::time_point g_lastTurn;

} // namespace

bool EventLoopTurnDue()
{
    return g_interval.count() == 0 || Clock::now() - g_lastTurn >= g_interval;
}

void YieldToEventLoop()
{
    if (!EventLoopTurnDue())
        return;
    QCoreApplication::processEvents();
    g_lastTurn = Clock::now();
}

void SetEventLoopInterval(std::chrono::microseconds interval)
{
    g_interval = interval;
}

void CentreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

WrapButton::WrapButton(const char* text, QWidget* parent) : QPushButton(QString::fromLatin1(text), parent)
{
}

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    style()->drawItemText(&painter, area, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), text(),
                          QPalette::ButtonText);
}

} // namespace pilvane::ui
