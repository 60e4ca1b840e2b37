// The two windows as they are drawn, once for every view and every view
// test: each control's place, caption, tab order, font and colours, the
// client size and the title. Places are in twips, 1440 to the inch (15 to a
// pixel at 96 dots per inch); a view turns them into its toolkit's units.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace pilvane::forms {

inline constexpr const char* kApplicationTitle = "Pilvane";
inline constexpr const char* kMainCaption = "Pilvane 2.1";
inline constexpr const char* kScanningStatus = "Scanning BGL files. This may take a moment...";

struct TwipsRect {
    int left, top, width, height;
    constexpr bool operator==(const TwipsRect&) const = default;
};

struct TwipsSize {
    int width, height;
};

struct Rgb {
    int red, green, blue;
    constexpr bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kGrey{192, 192, 192};
inline constexpr Rgb kNavy{0, 0, 128};

// A control's own colours; what is not set follows the platform.
struct Colours {
    std::optional<Rgb> background;
    std::optional<Rgb> text;
};

struct FontSize {
    double points;
    bool bold;
    constexpr bool operator==(const FontSize&) const = default;
};

// The font the windows were drawn in, the platform's dialog font of the
// time; a control of another size or weight keeps its family.
inline constexpr const char* kDialogFontFace = "MS Sans Serif";
inline constexpr FontSize kDialogFont{8.0, false};

enum class Kind { Label, Button, TextBox, ListBox, DriveList, FolderList, FileList, Frame };

// A list shows its contents, not a caption.
constexpr bool HasCaption(Kind kind)
{
    return kind == Kind::Label || kind == Kind::Button || kind == Kind::TextBox || kind == Kind::Frame;
}

template <class Id> struct ControlLayout {
    Id id;
    const char* name;
    Kind kind;
    const char* caption; // at opening
    TwipsRect at;        // in the client area, or in the container's
    int tab;             // position in the tab order, 0 first
    FontSize font = kDialogFont;
    Colours colours = {};
    bool enabled = true;   // at opening
    bool oneLine = false;  // a label whose text does not wrap
    bool readOnly = false; // a text box that only shows
    std::optional<Id> container = {};

    constexpr ControlLayout coloured(std::optional<Rgb> background, Rgb text) const
    {
        ControlLayout c = *this;
        c.colours = {background, text};
        return c;
    }
    constexpr ControlLayout inFont(FontSize size) const
    {
        ControlLayout c = *this;
        c.font = size;
        return c;
    }
    constexpr ControlLayout disabled() const
    {
        ControlLayout c = *this;
        c.enabled = false;
        return c;
    }
    constexpr ControlLayout onOneLine() const
    {
        ControlLayout c = *this;
        c.oneLine = true;
        return c;
    }
    constexpr ControlLayout showingOnly() const
    {
        ControlLayout c = *this;
        c.readOnly = true;
        return c;
    }
    constexpr ControlLayout inside(Id frame) const
    {
        ControlLayout c = *this;
        c.container = frame;
        return c;
    }

    // Labels and frames pass the focus on; a text box that only shows takes none.
    constexpr bool takesFocus() const
    {
        return kind != Kind::Label && kind != Kind::Frame && !(kind == Kind::TextBox && readOnly);
    }
};

// The controls stand in the order of their ids, which is also the order the
// layout was drawn in: where two overlap, the later one lies on top.
template <class Id, std::size_t N> struct WindowLayout {
    const char* title;
    TwipsSize client;
    std::array<ControlLayout<Id>, N> controls;

    constexpr const ControlLayout<Id>& operator[](Id id) const { return controls[static_cast<std::size_t>(id)]; }

    // The control's place in the client area, also when it stands in a frame.
    constexpr TwipsRect inWindow(Id id) const
    {
        TwipsRect r = (*this)[id].at;
        if (const std::optional<Id> frame = (*this)[id].container) {
            r.left += (*this)[*frame].at.left;
            r.top += (*this)[*frame].at.top;
        }
        return r;
    }

    // The controls that take the focus, in tab order.
    std::vector<Id> tabOrder() const
    {
        std::vector<const ControlLayout<Id>*> focusable;
        for (const ControlLayout<Id>& c : controls)
            if (c.takesFocus())
                focusable.push_back(&c);
        std::vector<Id> order;
        for (int tab = 0; order.size() < focusable.size(); ++tab)
            for (const ControlLayout<Id>* c : focusable)
                if (c->tab == tab)
                    order.push_back(c->id);
        return order;
    }

    constexpr bool idsInOrder() const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (static_cast<std::size_t>(controls[i].id) != i)
                return false;
        return true;
    }
};

// ---- the main window --------------------------------------------------------

enum class MainControl {
    Label3,
    Drive1,
    Dir1,
    Command8,
    Command7,
    File1,
    Label1,
    Command3,
    Label2,
    List1,
    Command6,
    Label5,
    Text3,
    Label6,
    Text2,
    Command2,
    Frame1,
    Command10,
    Command9,
    Frame2,
    Command11,
    Command5,
    Command4,
    Command1
};

using MainControlLayout = ControlLayout<MainControl>;

// The tab numbers are those the window was first drawn with, gaps and all.
inline constexpr WindowLayout<MainControl, 24> kMainWindow{
    kMainCaption,
    {9030, 6450},
    {{
        MainControlLayout{MainControl::Label3, "Label3", Kind::Label, "", {150, 30, 8745, 270}, 12}
            .coloured(kGrey, kNavy)
            .onOneLine(),
        {MainControl::Drive1, "Drive1", Kind::DriveList, "", {165, 570, 2940, 315}, 1},
        {MainControl::Dir1, "Dir1", Kind::FolderList, "", {165, 900, 2940, 2115}, 2},
        MainControlLayout{MainControl::Command8, "Command8", Kind::Button, "Cancel", {180, 3030, 675, 285}, 16}
            .disabled(),
        {MainControl::Command7, "Command7", Kind::Button, "Add Dir", {2355, 3045, 720, 375}, 15},
        {MainControl::File1, "File1", Kind::FileList, "", {150, 3495, 2955, 2235}, 3},
        {MainControl::Label1,
         "Label1",
         Kind::Label,
         "Double click to add or drag mouse over group and press the Add button.",
         {180, 5745, 2025, 660},
         8},
        {MainControl::Command3, "Command3", Kind::Button, "Add File", {2340, 5775, 735, 375}, 4},
        {MainControl::Label2,
         "Label2",
         Kind::Label,
         "Double click to remove files from list.",
         {3255, 375, 4980, 225},
         10},
        MainControlLayout{MainControl::List1, "List1", Kind::ListBox, "", {3240, 585, 5655, 3960}, 5}.coloured(kGrey,
                                                                                                               kNavy),
        {MainControl::Command6, "Command6", Kind::Button, "Clear", {3270, 4575, 510, 285}, 14},
        MainControlLayout{MainControl::Label5, "Label5", Kind::Label, "Exclude Filter:", {4380, 4650, 1035, 315}, 24}
            .onOneLine(),
        {MainControl::Text3, "Text3", Kind::TextBox, "", {5445, 4605, 945, 315}, 23},
        // Text2, drawn after it, covers it where they overlap.
        {MainControl::Label6, "Label6", Kind::Label, "Or:", {6555, 4650, 1035, 315}, 25},
        {MainControl::Text2, "Text2", Kind::TextBox, "", {6795, 4605, 930, 315}, 22},
        {MainControl::Command2, "Command2", Kind::Button, "Scan", {8040, 4605, 855, 405}, 6},
        {MainControl::Frame1, "Frame1", Kind::Frame, "Clear From Database", {3285, 5010, 2550, 1215}, 17},
        {MainControl::Command10, "Command10", Kind::Button, "All Except Intersections", {3585, 5325, 1965, 315}, 19},
        {MainControl::Command9, "Command9", Kind::Button, "Entire Database", {3585, 5760, 1965, 315}, 18},
        {MainControl::Frame2, "Frame2", Kind::Frame, "Use FMC Data", {6000, 5010, 1935, 735}, 26},
        MainControlLayout{
            MainControl::Command11, "Command11", Kind::Button, "Add to Database", {270, 270, 1440, 315}, 27}
            .inside(MainControl::Frame2),
        // Three blanks before "File" here, two on Save.
        {MainControl::Command5, "Command5", Kind::Button, "Load List   File", {6330, 5865, 855, 495}, 0},
        {MainControl::Command4, "Command4", Kind::Button, "Save List  File", {7185, 5865, 855, 495}, 7},
        {MainControl::Command1, "Command1", Kind::Button, "Exit", {8040, 5865, 870, 495}, 9},
    }},
};
static_assert(kMainWindow.idsInOrder());

// ---- the progress window ----------------------------------------------------

enum class ProgressControl {
    filenm,
    Label7,
    Label8,
    Label9,
    Label5,
    Label6,
    NDB,
    VOR,
    APT,
    NDBD,
    VORD,
    APTD,
    Label4,
    Command1
};

using ProgressControlLayout = ControlLayout<ProgressControl>;

inline constexpr ProgressControlLayout ShownBox(ProgressControl id, const char* name, TwipsRect at, int tab)
{
    return ProgressControlLayout{id, name, Kind::TextBox, "", at, tab}.coloured(kGrey, kNavy).showingOnly();
}

// Only Exit takes the focus; it comes first.
inline constexpr WindowLayout<ProgressControl, 14> kProgressWindow{
    kApplicationTitle,
    {7290, 2730},
    {{
        ShownBox(ProgressControl::filenm, "filenm", {165, 255, 6960, 285}, 1),
        {ProgressControl::Label7, "Label7", Kind::Label, "NDB", {2730, 1050, 600, 210}, 2},
        {ProgressControl::Label8, "Label8", Kind::Label, "VOR", {3450, 1065, 450, 180}, 3},
        {ProgressControl::Label9, "Label9", Kind::Label, "Airport", {4170, 1065, 480, 240}, 4},
        {ProgressControl::Label5, "Label5", Kind::Label, "Added", {1770, 1350, 630, 195}, 5},
        {ProgressControl::Label6, "Label6", Kind::Label, "Duplicate", {1755, 1725, 840, 195}, 6},
        ShownBox(ProgressControl::NDB, "NDB", {2565, 1305, 645, 285}, 7),
        ShownBox(ProgressControl::VOR, "VOR", {3345, 1305, 630, 285}, 8),
        ShownBox(ProgressControl::APT, "APT", {4095, 1305, 645, 285}, 9),
        ShownBox(ProgressControl::NDBD, "NDBD", {2565, 1680, 645, 285}, 10),
        ShownBox(ProgressControl::VORD, "VORD", {3345, 1680, 630, 285}, 11),
        ShownBox(ProgressControl::APTD, "APTD", {4095, 1680, 645, 285}, 12),
        ProgressControlLayout{
            ProgressControl::Label4, "Label4", Kind::Label, kScanningStatus, {225, 2205, 4995, 300}, 13}
            .coloured(std::nullopt, kNavy)
            .inFont({9.75, true})
            .onOneLine(),
        ProgressControlLayout{ProgressControl::Command1, "Command1", Kind::Button, "Exit", {6180, 2040, 825, 480}, 0}
            .disabled(),
    }},
};
static_assert(kProgressWindow.idsInOrder());

} // namespace pilvane::forms
