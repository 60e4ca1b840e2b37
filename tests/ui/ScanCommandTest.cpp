// The Scan command through the real progress window: fixture BGL files into
// a real host database, with the counters, status texts, messages and the
// Exit button checked as the user would see them. What the run counts and
// says is the form logic's, tested there.
#include "BglWriter.h"
#include "UiTestSupport.h"

#include <QTimer>

#include <algorithm>

namespace pilvane::ui::test {
namespace {

// What the progress window showed when a message box was up.
struct Seen {
    std::string message, status, fileName;
    bool exitEnabled = false;
    std::array<std::string, 6> boxes; // NDB VOR APT NDBD VORD APTD
};

class ScanCommand : public UiTest {
protected:
    void SetUp() override
    {
        // The database spelled in capitals: the run must open that file.
        pilvane::test::MakeHostDb(program.path() / "KVFDB.MDB");
        form = std::make_unique<Form1>(dialog, program.path());
        form->setEndAction([this] { ++endings; });
        ASSERT_TRUE(form->logic().Form_Load());
        ASSERT_EQ(form->logic().hostDatabasePath(), program / "KVFDB.MDB");

        dialog.onMessage = [this](const std::string& text) {
            Form2* p = form->progressWindow();
            if (!p)
                return;
            Seen s{text, S(p->Label4->text()), S(p->filenm->text()), p->Command1->isEnabled(), {}};
            QLineEdit* boxes[] = {p->NDB, p->VOR, p->APT, p->NDBD, p->VORD, p->APTD};
            for (int i = 0; i < 6; ++i)
                s.boxes[i] = S(boxes[i]->text());
            seen.push_back(s);
        };
        dialog.onYield = [this] {
            Form2* p = form->progressWindow();
            if (!p)
                return;
            const std::string status = S(p->Label4->text());
            if (statuses.empty() || statuses.back() != status)
                statuses.push_back(status);
            // The close keystroke does nothing while the run lasts.
            p->close();
            exitDuringRun = exitDuringRun || p->Command1->isEnabled() || !p->isVisible();
        };
    }

    std::string WriteBgl(const std::string& name, const pilvane::test::BglContent& content)
    {
        return pilvane::test::SaveBgl(data / name, content);
    }

    void SetList(const std::vector<std::string>& entries)
    {
        form->logic().Command6_Click();
        AddEntries(entries);
    }

    // Scan, and press Exit as soon as it can be pressed.
    void Scan()
    {
        seen.clear();
        statuses.clear();
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [this] {
            if (Form2* p = form->progressWindow(); p && p->Command1->isEnabled())
                p->Command1->click();
        });
        user.start(10);
        form->Command2->click();
        EXPECT_EQ(form->progressWindow(), nullptr);
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const Seen& s : seen)
            out.push_back(s.message);
        return out;
    }

    std::vector<Seen> seen;
    std::vector<std::string> statuses;
    bool exitDuringRun = false;
};

// Each counter in its own box, the status line and the file name drawn, and
// Exit enabled only once the run has ended.
TEST_F(ScanCommand, DrawsEachCounterInItsBoxAndEnablesExitAtTheEnd)
{
    const std::vector<pilvane::test::BglContent> scenery = pilvane::test::SixCountsScenery();
    const std::vector<std::string> list = {WriteBgl("a.bgl", scenery[0]), WriteBgl("b.bgl", scenery[1])};
    SetList(list);

    Scan();

    ASSERT_EQ(Messages(), std::vector<std::string>{kScanCompleteMessage});
    const Seen& done = seen.back();
    EXPECT_TRUE(done.exitEnabled);
    EXPECT_EQ(done.status, kScanCompleteStatus);
    EXPECT_EQ(done.fileName, "");
    EXPECT_EQ(done.boxes, (std::array<std::string, 6>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(statuses.front(), kScanningStatus);
    EXPECT_FALSE(exitDuringRun);
    EXPECT_EQ(pilvane::test::CountRows(program / "KVFDB.MDB"), 6);
}

// The files after the one being written are read ahead meanwhile; what the
// window shows stays the file whose rows are written, a damaged file stops
// the run at its own name and counts, and neither Cancel nor the close
// keystroke ends the run early.
TEST_F(ScanCommand, DamagedFileAmongManyStopsTheRunAtItsNameWhileTheUserPressesCancel)
{
    std::vector<std::string> list;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i);
        list.push_back(WriteBgl(name + ".bgl", pilvane::test::Content({pilvane::test::Ndb("N", name.c_str(), 60.0 + i * 0.01, 24.9)})));
    }
    pilvane::test::BglContent bad = pilvane::test::Content({pilvane::test::Ndb("OK", "GOOD", 61.0, 25.0), pilvane::test::Ndb("BD", "BAD", 61.5, 25.5)});
    bad.ndbs[1].freq[0] = 0x3A; // a frequency digit above 9
    list[25] = WriteBgl("bad.bgl", bad);
    SetList(list);
    std::vector<std::string> shownFiles;
    const auto yieldAsBefore = dialog.onYield;
    dialog.onYield = [&] {
        yieldAsBefore();
        Form2* p = form->progressWindow();
        const std::string shown = p ? S(p->filenm->text()) : std::string();
        if (!shown.empty() && (shownFiles.empty() || shownFiles.back() != shown))
            shownFiles.push_back(shown);
        form->Command8->click();
    };

    Scan();

    ASSERT_EQ(Messages(), std::vector<std::string>{kScanErrorMessage});
    const Seen& s = seen.back();
    EXPECT_EQ(s.fileName, list[25]);
    EXPECT_EQ(s.status, "25 of 40 files scanned.");
    EXPECT_EQ(s.boxes, (std::array<std::string, 6>{"26", "0", "0", "0", "0", "0"}));
    EXPECT_FALSE(exitDuringRun);
    EXPECT_EQ(pilvane::test::CountRows(program / "KVFDB.MDB"), 26);
    // The window named the files in list order, none past the damaged one.
    for (const std::string& shown : shownFiles) {
        const auto at = std::find(list.begin(), list.end(), shown);
        ASSERT_NE(at, list.end()) << shown;
        EXPECT_LE(at - list.begin(), 25);
    }
    EXPECT_TRUE(std::is_sorted(shownFiles.begin(), shownFiles.end(), [&](const std::string& x, const std::string& y) {
        return std::find(list.begin(), list.end(), x) < std::find(list.begin(), list.end(), y);
    }));
}

} // namespace
} // namespace pilvane::ui::test
