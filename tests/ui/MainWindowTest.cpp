// Both windows as the layout table (Layout.h) has them, and how the program
// ends.
#include "Startup.h"
#include "Twips.h"
#include "UiTestSupport.h"

#include <QGroupBox>
#include <QTimer>

namespace pilvane::ui::test {
namespace {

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

QColor QtColour(const forms::Rgb& c)
{
    return QColor(c.red, c.green, c.blue);
}

// Every control of the layout stands in window as the layout has it: its
// place (in its frame, for one that stands in a frame), caption, state,
// colours and font (the window's, or its own size relative to the dialog
// font's); and Tab goes through those that take the focus in the layout's
// order.
template <class Id, std::size_t N, class Window>
void ExpectLaidOut(const Window& window, const forms::WindowLayout<Id, N>& layout)
{
    EXPECT_EQ(S(window.windowTitle()), layout.title);
    EXPECT_EQ(window.size(), Pixels(layout.client));
    for (const forms::ControlLayout<Id>& c : layout.controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = window.control(c.id);
        ASSERT_TRUE(w);
        EXPECT_EQ(S(w->objectName()), c.name);
        EXPECT_EQ(w->parentWidget(), c.container ? window.control(*c.container) : &window);
        EXPECT_EQ(w->geometry(), Pixels(c.at));
        if (forms::HasCaption(c.kind)) {
            EXPECT_EQ(S(Caption(w)), c.caption);
        }
        EXPECT_EQ(w->isEnabled(), c.enabled);
        EXPECT_EQ(w->focusPolicy() != Qt::NoFocus, c.takesFocus());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->wordWrap(), !c.oneLine);
        }
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(box->isReadOnly(), c.readOnly);
        }
        if (c.colours.background) {
            EXPECT_EQ(w->palette().color(QPalette::Base), QtColour(*c.colours.background));
            EXPECT_EQ(w->palette().color(QPalette::Window), QtColour(*c.colours.background));
        }
        if (c.colours.text) {
            EXPECT_EQ(w->palette().color(QPalette::Text), QtColour(*c.colours.text));
            EXPECT_EQ(w->palette().color(QPalette::WindowText), QtColour(*c.colours.text));
        }
        EXPECT_EQ(w->font().bold(), c.font.bold);
        EXPECT_DOUBLE_EQ(w->font().pointSizeF() * forms::kDialogFont.points / window.font().pointSizeF(),
                         c.font.points);
    }

    const std::vector<Id> tabOrder = layout.tabOrder();
    std::vector<QWidget*> order, chain;
    for (Id id : tabOrder)
        order.push_back(window.control(id));
    QWidget* w = order.front();
    do {
        if (std::find(order.begin(), order.end(), w) != order.end())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != order.front());
    EXPECT_EQ(chain, order);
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

    ExpectLaidOut(f, kMainWindow);
    EXPECT_EQ(f.Command11->parentWidget(), f.Frame2);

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

    // Focus on "Load List   File", the first in the layout's tab order.
    f.show();
    EXPECT_EQ(f.focusWidget(), f.Command5);
    EXPECT_EQ(f.focusWidget(), f.control(kMainWindow.tabOrder().front()));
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

    ExpectLaidOut(p, kProgressWindow);
    for (QLineEdit* box : {p.filenm, p.NDB, p.VOR, p.APT, p.NDBD, p.VORD, p.APTD})
        EXPECT_TRUE(box->isReadOnly());
    EXPECT_TRUE(p.Label4->font().bold());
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
