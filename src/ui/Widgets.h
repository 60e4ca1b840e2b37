// Small helpers shared by the two windows.
#pragma once

#include "ProgressConversation.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <chrono>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>

#include <vector>

namespace pilvane::ui {

// Background (when valid) and text colour of a control.
void SetColors(QWidget* widget, const QColor& background, const QColor& text);

QLabel* MakeLabel(QWidget* parent, const char* text, const QRect& geometry);

// The names (object name, else caption) of the buttons, labels and frames of
// window whose caption does not fit the control in the control's own font:
// wider than the control, or wrapped onto more lines than it has room for.
QStringList CaptionsThatDoNotFit(const QWidget* window);

// The font for the windows, from the families in installed: the first of
// the layout's font and its look-alikes of the same widths, then of other
// sans serif families, in which every caption of windows fits at 8 points or
// half a point less; failing that, the first that fits at a smaller size.
// Each window is set to the candidates in turn while they are measured.
QFont ChooseDialogFont(const std::vector<QWidget*>& windows, const QStringList& installed);

// A frame whose caption sits on its top line, interrupting it, as the layout
// is drawn; a plain group box draws it as a heading above the line.
QGroupBox* MakeFrame(QWidget* parent, const char* caption, const QRect& geometry);
// Where the frame's style puts the caption and the frame line.
QRect FrameCaptionRect(const QGroupBox* frame);
QRect FrameBorderRect(const QGroupBox* frame);

// Lets the event loop handle what is pending. Calls within the interval
// (5 ms) of the last turn return at once: searches and scans yield hundreds
// of thousands of times, and a turn that paints costs far more than reading
// an entry.
void YieldToEventLoop();
// Whether the next YieldToEventLoop() will run the loop.
bool EventLoopTurnDue();
// When the loop takes its turns.
const forms::TurnPacer& EventLoopTurns();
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
    // Enter and Return press the button that has the focus, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace pilvane::ui
