// The layout of both windows, and how the program ends.
#include "Startup.h"
#include "Twips.h"
#include "UiTestSupport.h"

#include <QGroupBox>
#include <QTimer>

namespace pilvane::ui::test {
namespace {

struct Placed {
    const char* name;
    QWidget* widget;
    QRect twips;
    const char* caption; // nullptr: not checked
};

QString Caption(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return {};
}

void ExpectPlaced(const std::vector<Placed>& table)
{
    for (const Placed& p : table) {
        SCOPED_TRACE(p.name);
        const QRect& t = p.twips;
        EXPECT_EQ(p.widget->geometry(), TwipsRect(t.x(), t.y(), t.width(), t.height()));
        if (p.caption) {
            EXPECT_EQ(S(Caption(p.widget)), p.caption);
        }
    }
}

using MainWindow = UiTest;

TEST_F(MainWindow, OpensWithTheLayoutCaptionsAndStartState)
{
    Form1& f = *form;
    EXPECT_EQ(S(f.windowTitle()), "Pilvane 2.1");
    EXPECT_EQ(f.minimumSize(), QSize(602, 430));
    EXPECT_EQ(f.maximumSize(), QSize(602, 430));
    EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);

    ExpectPlaced({
        {"Label3", f.Label3, {150, 30, 8745, 270}, ""},
        {"Drive1", f.Drive1, {165, 570, 2940, 315}, nullptr},
        {"Dir1", f.Dir1, {165, 900, 2940, 2115}, nullptr},
        {"Command8", f.Command8, {180, 3030, 675, 285}, "Cancel"},
        {"Command7", f.Command7, {2355, 3045, 720, 375}, "Add Dir"},
        {"File1", f.File1, {150, 3495, 2955, 2235}, nullptr},
        {"Label1", f.Label1, {180, 5745, 2025, 660},
         "Double click to add or drag mouse over group and press the Add button."},
        {"Command3", f.Command3, {2340, 5775, 735, 375}, "Add File"},
        {"Label2", f.Label2, {3255, 375, 4980, 225}, "Double click to remove files from list."},
        {"List1", f.List1, {3240, 585, 5655, 3960}, nullptr},
        {"Command6", f.Command6, {3270, 4575, 510, 285}, "Clear"},
        {"Label5", f.Label5, {4380, 4650, 1035, 315}, "Exclude Filter:"},
        {"Text3", f.Text3, {5445, 4605, 945, 315}, ""},
        {"Label6", f.Label6, {6555, 4650, 1035, 315}, "Or:"},
        {"Text2", f.Text2, {6795, 4605, 930, 315}, ""},
        {"Command2", f.Command2, {8040, 4605, 855, 405}, "Scan"},
        {"Frame1", f.Frame1, {3285, 5010, 2550, 1215}, "Clear From Database"},
        {"Command10", f.Command10, {3585, 5325, 1965, 315}, "All Except Intersections"},
        {"Command9", f.Command9, {3585, 5760, 1965, 315}, "Entire Database"},
        {"Frame2", f.Frame2, {6000, 5010, 1935, 735}, "Use FMC Data"},
        {"Command11", f.Command11, {270, 270, 1440, 315}, "Add to Database"},
        {"Command5", f.Command5, {6330, 5865, 855, 495}, "Load List   File"},
        {"Command4", f.Command4, {7185, 5865, 855, 495}, "Save List  File"},
        {"Command1", f.Command1, {8040, 5865, 870, 495}, "Exit"},
    });
    EXPECT_EQ(f.Command11->parentWidget(), f.Frame2);

    // Colours of the status line and the list.
    for (QWidget* w : {static_cast<QWidget*>(f.Label3), static_cast<QWidget*>(f.List1)}) {
        const QPalette::ColorRole bg = w == f.List1 ? QPalette::Base : QPalette::Window;
        const QPalette::ColorRole fg = w == f.List1 ? QPalette::Text : QPalette::WindowText;
        EXPECT_EQ(w->palette().color(bg), QColor(192, 192, 192));
        EXPECT_EQ(w->palette().color(fg), QColor(0, 0, 128));
    }
    // Text2 covers Label6 where they overlap; Frame1 lies behind its buttons.
    const QObjectList& z = f.children();
    EXPECT_LT(z.indexOf(f.Label6), z.indexOf(f.Text2));
    EXPECT_LT(z.indexOf(f.Frame1), z.indexOf(f.Command10));
    EXPECT_LT(z.indexOf(f.Frame1), z.indexOf(f.Command9));

    // Start state.
    EXPECT_EQ(f.List1->count(), 0);
    EXPECT_FALSE(f.Command8->isEnabled());
    for (QPushButton* b : {f.Command1, f.Command2, f.Command3, f.Command4, f.Command5, f.Command6, f.Command7,
                           f.Command9, f.Command10, f.Command11})
        EXPECT_TRUE(b->isEnabled()) << S(b->text());
    EXPECT_EQ(f.List1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(f.File1->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(S(f.Dir1->path()), S(NativePath(QDir::currentPath())));

    // Focus on "Load List   File", then the tab order of the layout.
    f.show();
    EXPECT_EQ(f.focusWidget(), f.Command5);
    const std::vector<QWidget*> order = {f.Command5, f.Drive1,   f.Dir1,     f.File1,     f.Command3, f.List1,
                                         f.Command2, f.Command4, f.Command1, f.Command6,  f.Command7, f.Command8,
                                         f.Command9, f.Command10, f.Text2,   f.Text3,     f.Command11};
    std::vector<QWidget*> chain;
    QWidget* w = f.Command5;
    do {
        if (std::find(order.begin(), order.end(), w) != order.end())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != f.Command5);
    EXPECT_EQ(chain, order);
    f.hide();
}

TEST_F(MainWindow, ExitAndClosingEndTheProgramWithoutAQuestion)
{
    AddEntries({"unsaved.bgl"});
    form->Command1->click();
    EXPECT_EQ(endings, 1);
    EXPECT_TRUE(form->logic().ended());

    // A second window, closed with its close box.
    ScriptedQtConversation other;
    Form1 second(other, program.path());
    int secondEnded = 0;
    second.setEndAction([&] { ++secondEnded; });
    second.show();
    second.close();
    EXPECT_EQ(secondEnded, 1);
    EXPECT_TRUE(other.log.empty());
    EXPECT_TRUE(dialog.log.empty());
}

TEST_F(MainWindow, ProgressWindowLayoutAndStartState)
{
    Form2 p(form->logic(), dialog, form.get());
    EXPECT_EQ(S(p.windowTitle()), "Pilvane");
    EXPECT_EQ(p.minimumSize(), QSize(486, 182));
    EXPECT_EQ(p.maximumSize(), QSize(486, 182));
    EXPECT_FALSE(p.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(p.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(p.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(p.isModal());

    ExpectPlaced({
        {"filenm", p.filenm, {165, 255, 6960, 285}, ""},
        {"Label7", p.Label7, {2730, 1050, 600, 210}, "NDB"},
        {"Label8", p.Label8, {3450, 1065, 450, 180}, "VOR"},
        {"Label9", p.Label9, {4170, 1065, 480, 240}, "Airport"},
        {"Label5", p.Label5, {1770, 1350, 630, 195}, "Added"},
        {"Label6", p.Label6, {1755, 1725, 840, 195}, "Duplicate"},
        {"NDB", p.NDB, {2565, 1305, 645, 285}, ""},
        {"VOR", p.VOR, {3345, 1305, 630, 285}, ""},
        {"APT", p.APT, {4095, 1305, 645, 285}, ""},
        {"NDBD", p.NDBD, {2565, 1680, 645, 285}, ""},
        {"VORD", p.VORD, {3345, 1680, 630, 285}, ""},
        {"APTD", p.APTD, {4095, 1680, 645, 285}, ""},
        {"Label4", p.Label4, {225, 2205, 4995, 300}, "Scanning BGL files. This may take a moment..."},
        {"Command1", p.Command1, {6180, 2040, 825, 480}, "Exit"},
    });
    for (QLineEdit* box : {p.filenm, p.NDB, p.VOR, p.APT, p.NDBD, p.VORD, p.APTD}) {
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(192, 192, 192));
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0, 0, 128));
    }
    EXPECT_EQ(p.Label4->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_TRUE(p.Label4->font().bold());
    // 9.75 points where the dialog font has 8.
    EXPECT_DOUBLE_EQ(p.Label4->font().pointSizeF() * 8 / p.font().pointSizeF(), 9.75);
    EXPECT_FALSE(p.Command1->isEnabled());
    EXPECT_TRUE(p.Timer1->isActive());
    EXPECT_EQ(p.Timer1->interval(), 500);

    // Neither the close keystroke nor Escape closes it.
    p.show();
    p.close();
    p.reject();
    EXPECT_TRUE(p.isVisible());
    p.Timer1->stop();
    p.Command1->setEnabled(true);
    p.Command1->click();
    EXPECT_FALSE(p.isVisible());
}

} // namespace
} // namespace pilvane::ui::test
