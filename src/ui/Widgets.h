// Small helpers shared by the two windows.
#pragma once

#include "Layout.h"
#include "ProgressConversation.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <array>
#include <chrono>

#include <vector>

namespace pilvane::ui {

// Background (when valid) and text colour of a control.
void SetColors(QWidget* widget, const QColor& background, const QColor& text);

// What the layout sets of a control: its name, place, caption, colours and
// state; whether a label wraps; that a text box which only shows takes no
// focus.
void PlaceControl(QWidget* widget, const char* name, const char* caption, const forms::TwipsRect& at,
                  const forms::Colours& colours, bool enabled, bool oneLine, bool readOnly);

template <class Id> QWidget* Place(QWidget* widget, const forms::ControlLayout<Id>& c)
{
    PlaceControl(widget, c.name, c.caption, c.at, c.colours, c.enabled, c.oneLine, c.readOnly);
    return widget;
}

// A control in a font of its own has the window's family at the layout's
// size relative to the dialog font's, so that it follows the font the
// windows get; the others keep following the window's.
void SetLayoutFont(QWidget* control, const QFont& windowFont, const forms::FontSize& size);

template <class Id, std::size_t N>
void SetLayoutFonts(const forms::WindowLayout<Id, N>& layout, const std::array<QWidget*, N>& controls,
                    const QFont& windowFont)
{
    for (const forms::ControlLayout<Id>& c : layout.controls)
        if (c.font != forms::kDialogFont)
            SetLayoutFont(controls[static_cast<std::size_t>(c.id)], windowFont, c.font);
}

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

// A frame whose caption sits on its top line, interrupting it, as the
// windows were drawn; a plain group box draws it as a heading above the line.
QGroupBox* MakeFrame(QWidget* parent);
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
    explicit WrapButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Enter and Return press the button that has the focus, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace pilvane::ui
