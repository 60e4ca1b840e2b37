// How the windows look and answer the keyboard: captions that fit in the
// font chosen, frame captions on the frame line, Enter on a focused button,
// and where the focus goes when Add Dir and Cancel are done.
#include "ClearTable.h"
#include "UiTestSupport.h"
#include "Widgets.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyleOptionButton>
#include <QTimer>

namespace pilvane::ui::test {
namespace {

namespace fs = std::filesystem;

const QStringList kLayoutFamilies = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo", "Arial"};

void PressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

class WindowUse : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        progress = std::make_unique<Form2>(form->logic(), dialog, form.get());
        progress->Timer1->stop();
    }

    std::unique_ptr<Form2> progress;
};

// On Windows the platform's dialog font is left as it is.
#ifndef _WIN32
TEST_F(WindowUse, EveryCaptionFitsItsControlInTheFontChosen)
{
    EXPECT_EQ(S(CaptionsThatDoNotFit(form.get()).join(" | ")), "");
    EXPECT_EQ(S(CaptionsThatDoNotFit(progress.get()).join(" | ")), "");
    // The status line follows the dialog font: bold, at the layout table's
    // size for the dialog font's.
    const forms::FontSize status = forms::kProgressWindow[forms::ProgressControl::Label4].font;
    EXPECT_EQ(S(progress->Label4->font().family()), S(QApplication::font().family()));
    EXPECT_DOUBLE_EQ(progress->Label4->font().pointSizeF(),
                     QApplication::font().pointSizeF() * status.points / forms::kDialogFont.points);
}

TEST_F(WindowUse, TheLayoutFontWhenInstalledElseAFallbackThatFits)
{
    std::vector<QWidget*> windows = {form.get(), progress.get()};
    const QStringList installed = QFontDatabase::families();
    QStringList others;
    for (const QString& family : installed)
        if (!kLayoutFamilies.contains(family, Qt::CaseInsensitive))
            others << family;

    for (const QStringList& families : {installed, others}) {
        const QFont chosen = ChooseDialogFont(windows, families);
        SCOPED_TRACE(S(chosen.family()) + " " + std::to_string(chosen.pointSizeF()));
        // Arial's widths are a pixel wider than the layout's on two labels,
        // so the size may come down by half a point, but not the family.
        if (families == installed && installed.contains("Liberation Sans", Qt::CaseInsensitive)) {
            EXPECT_EQ(S(chosen.family()), "Liberation Sans");
            EXPECT_GE(chosen.pointSizeF(), 7.5);
        }
        if (families == others) {
            EXPECT_FALSE(kLayoutFamilies.contains(chosen.family(), Qt::CaseInsensitive));
        }
        for (QWidget* w : windows) {
            const QFont before = w->font();
            w->setFont(chosen);
            EXPECT_EQ(S(CaptionsThatDoNotFit(w).join(" | ")), "");
            w->setFont(before);
        }
    }
}

#endif

TEST_F(WindowUse, FrameCaptionsSitOnTheFrameLineClearOfTheButtons)
{
    const struct {
        QGroupBox* frame;
        QPushButton* firstButton;
    } frames[] = {{form->Frame1, form->Command10}, {form->Frame2, form->Command11}};
    for (const auto& f : frames) {
        SCOPED_TRACE(S(f.frame->title()));
        const QRect caption = FrameCaptionRect(f.frame);
        const int line = FrameBorderRect(f.frame).top();
        EXPECT_LT(caption.top(), line);
        EXPECT_GT(caption.bottom(), line);
        EXPECT_GE(caption.left(), 0);
        EXPECT_LT(caption.right(), f.frame->width());
        const int buttonTop = f.frame->mapFrom(form.get(), f.firstButton->mapTo(form.get(), QPoint(0, 0))).y();
        EXPECT_GT(buttonTop, caption.bottom());
        // The line is drawn there, right of the caption and the buttons,
        // and nothing is drawn between it and the buttons.
        const QImage image = f.frame->grab().toImage();
        const int x = f.frame->width() - 6;
        const QColor background = f.frame->palette().color(QPalette::Window);
        EXPECT_NE(image.pixelColor(x, line), background);
        for (int y = line + 3; y < buttonTop; ++y)
            EXPECT_EQ(image.pixelColor(x, y), background) << y;
    }
}

TEST_F(WindowUse, EnterAndReturnPressTheFocusedButton)
{
    OpenFolder(data.path()); // Add Dir searches an empty folder
    // The commands end at once: No to each warning, every file dialog cancelled.
    for (Question q : {Question::ClearEntire, Question::ClearKeepIntersections, Question::ImportFmc})
        dialog.answer(q, false);
    dialog.fileNames.assign(4, std::nullopt);
    Form1& f = *form;
    for (QPushButton* b : {f.Command2, f.Command3, f.Command4, f.Command5, f.Command6, f.Command7, f.Command8,
                           f.Command9, f.Command10, f.Command11, f.Command1})
        for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(S(b->text()) + (key == Qt::Key_Return ? " Return" : " Enter"));
            b->setEnabled(true);
            int clicks = 0;
            const auto c = QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
            PressKey(b, key);
            QObject::disconnect(c);
            EXPECT_EQ(clicks, 1);
        }

    // The progress window's Exit takes the focus when the run has ended.
    Form2& p = *progress;
    p.show();
    p.runEnded();
    EXPECT_EQ(p.focusWidget(), p.Command1);
    PressKey(p.Command1, Qt::Key_Return);
    EXPECT_FALSE(p.isVisible());
}

// The style draws the focus frame only once the window has seen a focus
// change by the keyboard; Enter already works before Tab is pressed, so the
// frame must show from the start.
bool DrawsFocusFrame(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    return button->window()->focusWidget() == button && (option.state & QStyle::State_KeyboardFocusChange);
}

TEST_F(WindowUse, TheFocusedButtonShowsItsFocusFrameBeforeAnyTab)
{
    form->show();
    EXPECT_TRUE(DrawsFocusFrame(form->Command5)) << "Load List File at the start";
    form->hide();

    Form2& p = *progress;
    p.show();
    p.runEnded();
    EXPECT_TRUE(DrawsFocusFrame(p.Command1)) << "Exit once the run has ended";
    p.hide();
}

// The window manager cuts a title that does not fit beside the title bar's
// icon and its three buttons to "...": a short box is as wide as its title
// needs, in the bold font of title bars.
TEST_F(WindowUse, ShortMessageBoxesShowTheirTitleWhole)
{
    for (const char* text : {kNoFilesMessage, kAddFileError, kClearDoneMessage}) {
        SCOPED_TRACE(text);
        QString title;
        int width = 0, needed = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            QFont font = QApplication::font("QMdiSubWindowTitleBar");
            font.setBold(true);
            const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
            title = box->windowTitle();
            needed = QFontMetrics(font).horizontalAdvance(title) + 4 * bar;
            width = box->width();
            box->accept();
        });
        dialog.QtConversation::message(text);
        EXPECT_EQ(S(title), "Pilvane");
        EXPECT_GE(width, needed);
    }
}

// Entries are bytes: each row shows its entry on one line, a control
// character as its picture and a byte that is not UTF-8 as U+FFFD, while the
// list keeps the bytes themselves.
TEST_F(WindowUse, ListShowsEachEntryOnOneLineAndKeepsItsBytes)
{
    AddEntries({"/FS/plain.bgl"});
    form->show();
    const int oneLine = form->List1->sizeHintForRow(0);
    form->logic().Command6_Click();

    const struct {
        const char* entry;
        const char* shown;
    } cases[] = {
        {"/FS/two\nlines\n.bgl", "/FS/two\xe2\x90\x8alines\xe2\x90\x8a.bgl"},
        {"/FS/plain.bgl", "/FS/plain.bgl"},
        {"/FS/tab\there.bgl", "/FS/tab\xe2\x90\x89here.bgl"},
        {"/FS/caf\xe9.bgl", "/FS/caf\xef\xbf\xbd.bgl"},
    };
    std::vector<std::string> entries;
    for (const auto& c : cases)
        entries.push_back(c.entry);
    AddEntries(entries);

    ASSERT_EQ(form->List1->count(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < form->List1->count(); ++row) {
        SCOPED_TRACE(row);
        const QListWidgetItem* item = form->List1->item(row);
        EXPECT_EQ(S(item->text()), cases[row].shown);
        EXPECT_EQ(form->List1->sizeHintForRow(row), oneLine);
    }
    EXPECT_EQ(Entries(*form), entries);
    form->hide();
}

// A file name is bytes too: File1 shows it on one line, and Add File and a
// double-click add the name itself, not the text shown.
TEST_F(WindowUse, FileNamesShowOnOneLineAndAddAsTheyAre)
{
    const std::string name = "two\nlines\xe9.bgl";
    Touch(data / name);
    OpenFolder(data.path());

    ASSERT_EQ(form->File1->count(), 1);
    EXPECT_EQ(S(form->File1->item(0)->text()), "two\xe2\x90\x8alines\xef\xbf\xbd.bgl");
    form->File1->setCurrentRow(0);
    form->File1->item(0)->setSelected(true);
    form->Command3->click();
    form->logic().File1_DblClick();

    const std::string path = PathToUtf8(data / name);
    EXPECT_EQ(Entries(*form), (std::vector<std::string>{path, path}));
}

struct FocusCase {
    const char* name;
    bool cancel;
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddDirFocus : public UiTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(AddDirFocus, GoesBackToAddDirNotToTheNextButton)
{
    Touch(data / "A" / "B" / "b.bgl");
    OpenFolder(data / "A");
    form->show();
    form->Command7->setFocus();
    QWidget* duringSearch = nullptr;
    QWidget* afterCancel = nullptr;
    dialog.onYield = [&] {
        if (duringSearch)
            return;
        duringSearch = form->focusWidget();
        if (GetParam().cancel) {
            PressKey(form->Command8, Qt::Key_Space);
            afterCancel = form->focusWidget();
        }
    };

    PressKey(form->Command7, Qt::Key_Space);

    EXPECT_EQ(duringSearch, form->Command8); // Cancel is next in the tab order
    if (GetParam().cancel) {
        EXPECT_EQ(dialog.messages(), std::vector<std::string>{kAddDirCanceled});
        EXPECT_EQ(afterCancel, form->Command7);
    }
    EXPECT_EQ(form->focusWidget(), form->Command7);
    // A stray Space presses Add Dir again, not "Entire Database".
    dialog.onYield = nullptr;
    PressKey(form->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(std::count(dialog.log.begin(), dialog.log.end(), "message:" + std::string(kAddDirCanceled)),
              GetParam().cancel ? 1 : 0);
    for (const std::string& line : dialog.log)
        EXPECT_EQ(line.rfind("question:", 0), std::string::npos) << line;
    form->hide();
}

INSTANTIATE_TEST_SUITE_P(Cases, AddDirFocus,
                         ::testing::Values(FocusCase{"searchEnds", false}, FocusCase{"cancel", true}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace pilvane::ui::test
