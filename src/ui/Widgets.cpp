/*
 * Turns layout entries into placed and coloured Qt controls, finds a font in which their captions
 * fit, and paces the event loop. ChooseDialogFont tries fonts on the real windows and asks
 * CaptionsThatDoNotFit about each. That function measures in the same rectangles that WrapButton
 * and the frames of MakeFrame paint in, so measuring and painting must change together. The event
 * loop functions share one pacer, g_turns, so a turn taken for one caller postpones the next for
 * the others too.
 */
#include "Widgets.h"

#include "Clock.h"
#include "Twips.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <qdrawutil.h>

#include <algorithm>
#include <utility>

namespace pilvane::ui {

// Text boxes paint Base behind their text and labels paint Window, so both roles are set; labels
// also need autoFillBackground before they fill anything. An invalid background leaves the
// palette's own.
void SetColors(QWidget* widget, const QColor& background, const QColor& text)
{
    QPalette pal = widget->palette();
    if (background.isValid()) {
        pal.setColor(QPalette::Base, background);
        pal.setColor(QPalette::Window, background);
        widget->setAutoFillBackground(true);
    }
    // Qt greys disabled text by itself; setting the three groups keeps the given colour when the
    // control is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::WindowText, text);
    }
    widget->setPalette(pal);
}

// Finds the control's type by casts and puts the caption where that type keeps it; a widget of
// another type gets no caption. Enabling works one way: with enabled true the widget stays as it
// is.
void PlaceControl(QWidget* widget, const char* name, const char* caption, const forms::TwipsRect& at,
                  const forms::Colours& colours, bool enabled, bool oneLine, bool readOnly)
{
    widget->setObjectName(QString::fromLatin1(name));
    const QString text = QString::fromLatin1(caption);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(!oneLine);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
        frame->setTitle(text);
    } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        if (!text.isEmpty())
            box->setText(text);
        if (readOnly) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        }
    }
    widget->setGeometry(Pixels(at));
    const auto qt = [](const std::optional<forms::Rgb>& c) { return c ? QColor(c->red, c->green, c->blue) : QColor(); };
    if (colours.background || colours.text)
        SetColors(widget, qt(colours.background), qt(colours.text));
    if (!enabled)
        widget->setEnabled(false);
}

// The size follows the window's: 12 points in the layout, against 8 for the dialog font, become
// 10.5 in a window at 7 points. windowFont must be sized in points, as pointSizeF gives -1 for a
// font sized in pixels.
void SetLayoutFont(QWidget* control, const QFont& windowFont, const forms::FontSize& size)
{
    QFont font = windowFont;
    font.setPointSizeF(windowFont.pointSizeF() * size.points / forms::kDialogFont.points);
    font.setBold(size.bold);
    control->setFont(font);
}

namespace {

// Whether text fits area drawn with flags. Text that stays on one line (no
// wrapping, or a single word) fits when its ink does: an advance may end in
// a blank side bearing. Text that wraps is laid out as Qt lays it out, and
// fits when no line is wider than the area and the lines are no more than it
// has room for (a single line may be a little taller than a short label, as
// the layout has it).
bool textFits(const QFontMetrics& fm, const QRect& area, int flags, const QString& text)
{
    const int height = std::max(area.height(), fm.height());
    if (!(flags & Qt::TextWordWrap) || !text.trimmed().contains(QLatin1Char(' '))) {
        const QRect ink = fm.boundingRect(text);
        const bool centred = flags & Qt::AlignHCenter;
        // Centred ink only has to be narrow enough, since centring settles its position. Other
        // text starts at x = 0, so in an area 50 wide its ink must lie within 0 to 49.
        const bool wide = centred ? ink.width() > area.width() : ink.left() < 0 || ink.right() >= area.width();
        return !wide && ink.height() <= height;
    }
    // boundingRect may return a rectangle larger than the area it was given, which is how an
    // overflow shows.
    const QRect need = fm.boundingRect(area, flags, text);
    return need.width() <= area.width() && need.height() <= height;
}

QStyleOptionGroupBox frameOption(const QGroupBox* frame)
{
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.textAlignment = frame->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return option;
}

} // namespace

// Looks through the whole tree below window, hidden controls included. A widget that is no push
// button, label or group box counts as fitting.
QStringList CaptionsThatDoNotFit(const QWidget* window)
{
    QStringList misfits;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        bool fits = true;
        QString caption;
        if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            caption = button->text();
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = caption;
            const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            fits = textFits(button->fontMetrics(), area, Qt::AlignCenter | Qt::TextWordWrap, caption);
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            caption = label->text();
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            fits = textFits(label->fontMetrics(), label->contentsRect(), flags, caption);
        } else if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
            caption = frame->title();
            const QRect area = FrameCaptionRect(frame);
            fits = area.left() >= 0 && area.right() < frame->width() &&
                   frame->fontMetrics().horizontalAdvance(caption) <= area.width();
        }
        if (!fits)
            misfits << (w->objectName().isEmpty() ? caption : w->objectName());
    }
    return misfits;
}

// Filters the preferred families down to the installed ones, lines up pairs of family and size in
// order of preference, and takes the first pair that leaves no misfit in the windows. They get
// their own fonts back before it returns.
QFont ChooseDialogFont(const std::vector<QWidget*>& windows, const QStringList& installed)
{
    // The layout's own font, then fonts of the same widths.
    const QStringList layoutFamilies = {QString::fromLatin1(forms::kDialogFontFace),
                                        QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                        QStringLiteral("Arimo"), QStringLiteral("Arial")};
    // Other sans serif families common on Linux desktops.
    QStringList others = {QStringLiteral("Nimbus Sans"), QStringLiteral("Nimbus Sans L"), QStringLiteral("FreeSans"),
                          QStringLiteral("Helvetica"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
    const QString standard = QApplication::font().family();
    if (!others.contains(standard, Qt::CaseInsensitive))
        others << standard;

    // The database names a family made by several foundries "Family [foundry]".
    QStringList families;
    for (const QString& name : installed)
        families << name.section(QStringLiteral(" ["), 0, 0);
    QStringList candidates;
    for (const QString& family : layoutFamilies + others)
        if (families.contains(family, Qt::CaseInsensitive) && !candidates.contains(family, Qt::CaseInsensitive))
            candidates << family;
    // Keeps the list from being empty, which candidates.front() below relies on.
    if (candidates.isEmpty())
        candidates << standard;

    std::vector<QFont> saved;
    for (QWidget* w : windows)
        saved.push_back(w->font());
    // The font is set on the windows themselves, because controls without a font of their own
    // inherit it and are measured with it.
    const auto allFit = [&](const QFont& font) {
        for (QWidget* w : windows) {
            w->setFont(font);
            if (!CaptionsThatDoNotFit(w).isEmpty())
                return false;
        }
        return true;
    };
    // Each family at the layout's size or half a point less (Arial's widths
    // are a pixel wider than the layout's on short labels), then smaller.
    std::vector<std::pair<QString, double>> tries;
    // Here the family counts for more than the size; in the next loop the size counts for more.
    // With families A and B the order is A 8, A 7.5, B 8, B 7.5, then A 7, B 7, A 6.5, B 6.5, A 6,
    // B 6.
    for (const QString& family : candidates)
        for (double size : {forms::kDialogFont.points, forms::kDialogFont.points - 0.5})
            tries.emplace_back(family, size);
    for (double size = 7.0; size >= 6.0; size -= 0.5)
        for (const QString& family : candidates)
            tries.emplace_back(family, size);
    QFont chosen;
    bool found = false;
    for (const auto& [family, size] : tries) {
        QFont font(family);
        font.setPointSizeF(size);
        if (allFit(font)) {
            chosen = font;
            found = true;
            break;
        }
    }
    if (!found) { // nothing fits: the layout's size at least
        chosen = QFont(candidates.front());
        chosen.setPointSizeF(forms::kDialogFont.points);
    }
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->setFont(saved[i]);
    return chosen;
}

QRect FrameCaptionRect(const QGroupBox* frame)
{
    const QStyleOptionGroupBox option = frameOption(frame);
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
}

QRect FrameBorderRect(const QGroupBox* frame)
{
    const QStyleOptionGroupBox option = frameOption(frame);
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, frame);
}

namespace {

// Draws a group box's caption on its top line, a few pixels in from the
// left, with the line broken behind it.
class FrameCaptionStyle : public QProxyStyle {
public:
    explicit FrameCaptionStyle(QStyle* base) : QProxyStyle(base) {}

    // Other controls, and frames without a caption, go to the base style. With a font 13 pixels
    // high and a text 40 wide, the caption takes x 6 to 49 and y 0 to 12, the frame line runs at y
    // 6, and the contents start at y 13, just under the caption.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box || box->text.isEmpty())
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QFontMetrics& fm = box->fontMetrics;
        const QRect caption(box->rect.left() + kCaptionLeft, box->rect.top(),
                            fm.horizontalAdvance(box->text) + 2 * kCaptionPadding, fm.height());
        QRect frame = box->rect;
        frame.setTop(caption.top() + fm.height() / 2);
        if (sub == SC_GroupBoxLabel)
            return caption;
        if (sub == SC_GroupBoxFrame)
            return frame;
        if (sub == SC_GroupBoxContents)
            return frame.adjusted(2, caption.height() - fm.height() / 2, -2, -2);
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box || box->text.isEmpty()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
        painter->save();
        // Clipping out the caption's rectangle is what breaks the line. The clip has to be lifted
        // again before the text is drawn, or it would hide the text.
        painter->setClipRegion(QRegion(box->rect).subtracted(QRegion(caption)));
        // An etched line of our own: styles draw their group box frame a
        // heading's height below the top of the rectangle they are given.
        qDrawShadeRect(painter, subControlRect(control, option, SC_GroupBoxFrame, widget), box->palette, true, 1, 0);
        painter->restore();
        drawItemText(painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                     box->state & State_Enabled, box->text, QPalette::WindowText);
    }

private:
    static constexpr int kCaptionLeft = 6;
    static constexpr int kCaptionPadding = 2;
};

} // namespace

// QProxyStyle takes ownership of its base, so it gets a fresh instance made from the application
// style's name; given the application's style itself, it would destroy that along with the frame.
QGroupBox* MakeFrame(QWidget* parent)
{
    auto* frame = new QGroupBox(parent);
    // A style of its own, owned by the frame; the controls inside keep the
    // application's.
    auto* style = new FrameCaptionStyle(QStyleFactory::create(QApplication::style()->name()));
    // setStyle does not take ownership, so the parent is what deletes the style.
    style->setParent(frame);
    frame->setStyle(style);
    return frame;
}

namespace {

forms::TurnPacer g_turns(std::chrono::milliseconds(5), 0, std::chrono::milliseconds(5));

} // namespace

const forms::TurnPacer& EventLoopTurns()
{
    return g_turns;
}

bool EventLoopTurnDue()
{
    return g_turns.due();
}

// Event handlers run inside processEvents, so callers must expect windows and their own state to
// have changed when this returns.
void YieldToEventLoop()
{
    const Clock::time_point start = Now();
    if (!g_turns.due(start))
        return;
    QCoreApplication::processEvents();
    g_turns.turned(start, Now());
}

void SetEventLoopInterval(std::chrono::microseconds interval)
{
    g_turns.setInterval(interval);
}

// The window needs its final size first, because the position is worked out from it. On an
// available area of 1920 by 1040 at the origin, a window of 400 by 300 goes to (759, 369), as
// QRect::center gives (959, 519). Without a screen it stays where it is.
void CentreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

WrapButton::WrapButton(QWidget* parent) : QPushButton(parent) {}

// The style draws the button with its text cleared, or the caption would appear twice; the caption
// is then drawn wrapped over the contents area.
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

void WrapButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which is masked out so that both keys act alike.
    // With Ctrl, Shift or Alt held the key goes to QPushButton.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace pilvane::ui
