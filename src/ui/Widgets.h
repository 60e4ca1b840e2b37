// Small helpers shared by the two windows.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

#include <chrono>
#include <QLabel>
#include <QPushButton>
#include <QRect>

namespace pilvane::ui {

// Background (when valid) and text colour of a control.
void SetColors(QWidget* widget, const QColor& background, const QColor& text);

QLabel* MakeLabel(QWidget* parent, const char* text, const QRect& geometry);

// The fonts the layout was drawn for, then look-alikes of the same width.
QStringList DialogFontFamilies(const QFont& fallback);
// The application font at the size of a classic dialog font, so captions fit
// the controls; left alone on Windows, whose dialog font already does.
void UseDialogFont();

// Lets the event loop handle what is pending. Calls within the interval
// (5 ms) of the last turn return at once: searches and scans yield hundreds
// of thousands of times, and a turn that paints costs far more than reading
// an entry.
void YieldToEventLoop();
// Whether the next YieldToEventLoop() will run the loop.
bool EventLoopTurnDue();
// Tests set 0: every yield runs the loop.
void SetEventLoopInterval(std::chrono::microseconds interval);

// Places a top-level window in the middle of its screen.
void CentreOnScreen(QWidget* window);

// A push button whose caption wraps onto several lines when it does not fit
// on one, as the captions of the list-file buttons need.
class WrapButton : public QPushButton {
    Q_OBJECT
public:
    WrapButton(const char* text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pilvane::ui
