// The Scan command through the real progress window: fixture BGL files into
// a real host database, with the counters, status texts, messages and the
// Exit button checked as the user would see them.
#include "BglWriter.h"
#include "UiTestSupport.h"

#include <QTimer>

#include <algorithm>

namespace pilvane::ui::test {
namespace {

namespace fs = std::filesystem;
using pilvane::test::BglContent;
using pilvane::test::BuildBgl;
using pilvane::test::Content;
using pilvane::test::Ndb;
using pilvane::test::Vor;
using pilvane::test::Airport;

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

    fs::path WriteBgl(const std::string& name, const BglContent& content)
    {
        const fs::path path = data / name;
        BuildBgl(content).save(path);
        return path;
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

TEST_F(ScanCommand, ScansTheListShowsCountersAndStartsAfreshEachTime)
{
    const auto a = WriteBgl("a.bgl", Content({Ndb("AB", "ALPHA", 60.1, 24.9), Ndb("CD", "CHARLIE", 61.2, 25.1)}));
    const auto b = WriteBgl("b.bgl", Content({}, {Vor("HEL", "HELSINKI", 60.3, 24.95)},
                                             {Airport("HELSINKI MALMI", 60.25, 25.04),
                                              Airport("TAMPERE PIRKKALA", 61.41, 23.60)}));
    const auto c = WriteBgl("c.bgl", Content({Ndb("AB", "ALPHA", 60.1, 24.9)}));
    SetList({PathToUtf8(a), PathToUtf8(b), PathToUtf8(c)});
    form->Text3->setText(QStringLiteral("malmi"));

    Scan();

    // Pirkkala added, Malmi left out by the exclude text, ALPHA twice.
    ASSERT_EQ(Messages(), std::vector<std::string>{kScanCompleteMessage});
    const Seen& done = seen.back();
    EXPECT_TRUE(done.exitEnabled);
    EXPECT_EQ(done.status, kScanCompleteStatus);
    EXPECT_EQ(done.fileName, "");
    EXPECT_EQ(done.boxes, (std::array<std::string, 6>{"2", "1", "1", "1", "0", "0"}));
    EXPECT_EQ(form->logic().Counters, (ScanCounters{2, 1, 1, 1, 0, 0}));
    EXPECT_EQ(form->logic().ScanFileTotal, 3);
    EXPECT_EQ(pilvane::test::CountRows(program / "KVFDB.MDB"), 4);
    EXPECT_EQ(statuses.front(), kScanningStatus);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "0 of 3 files scanned."), statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "1 of 3 files scanned."), statuses.end());
    EXPECT_FALSE(exitDuringRun);
    EXPECT_EQ(Status(), "");          // Scan leaves the status line alone
    EXPECT_EQ(form->List1->count(), 3); // and the list

    // Again with the exclude text cleared and two files: counters from 0,
    // the filter re-read, the total re-taken.
    form->Text3->clear();
    SetList({PathToUtf8(b), PathToUtf8(c)});
    Scan();
    ASSERT_EQ(Messages(), std::vector<std::string>{kScanCompleteMessage});
    EXPECT_EQ(seen.back().boxes, (std::array<std::string, 6>{"0", "0", "1", "1", "1", "1"}));
    EXPECT_EQ(form->logic().ScanFileTotal, 2);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "0 of 2 files scanned."), statuses.end());
    EXPECT_EQ(pilvane::test::CountRows(program / "KVFDB.MDB"), 5);
}

TEST_F(ScanCommand, MissingFileEndsTheRunWithItsMessageThenExit)
{
    const auto a = WriteBgl("a.bgl", Content({Ndb("AB", "ALPHA", 60.1, 24.9)}));
    const std::string missing = PathToUtf8(data / "gone.bgl");
    SetList({PathToUtf8(a), missing, PathToUtf8(a)});

    Scan();

    ASSERT_EQ(Messages(), std::vector<std::string>{kScanMissingFileMessage});
    const Seen& s = seen.back();
    EXPECT_FALSE(s.exitEnabled); // enabled once the message has been dismissed
    EXPECT_EQ(s.fileName, missing);
    EXPECT_EQ(s.status, "0 of 3 files scanned."); // the progress text of the file before
    EXPECT_EQ(s.boxes, (std::array<std::string, 6>{"1", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(pilvane::test::CountRows(program / "KVFDB.MDB"), 1);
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
        list.push_back(PathToUtf8(WriteBgl(name + ".bgl", Content({Ndb("N", name.c_str(), 60.0 + i * 0.01, 24.9)}))));
    }
    BglContent bad = Content({Ndb("OK", "GOOD", 61.0, 25.0), Ndb("BD", "BAD", 61.5, 25.5)});
    bad.ndbs[1].freq[0] = 0x3A; // a frequency digit above 9
    list[25] = PathToUtf8(WriteBgl("bad.bgl", bad));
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

#ifndef _WIN32
TEST_F(ScanCommand, ListFileEntryReachesTheScanAsTheBytesOfTheFile)
{
    // A Latin-1 file name, which is no UTF-8.
    const auto file = WriteBgl("caf\xe9.bgl", Content({Ndb("AB", "ALPHA", 60.1, 24.9)}));
    pilvane::test::WriteBytes(data / "list.lst", file.native() + "\r\n");
    dialog.fileNames = {PathToUtf8(data / "list.lst")};
    form->Command5->click();
    ASSERT_EQ(form->List1->count(), 1);

    Scan();

    EXPECT_EQ(Messages(), std::vector<std::string>{kScanCompleteMessage});
    EXPECT_EQ(pilvane::test::CountRows(program / "KVFDB.MDB"), 1);
}
#endif

TEST_F(ScanCommand, EmptyListOpensNoProgressWindow)
{
    form->Text3->setText(QStringLiteral("x"));
    form->Text2->setText(QStringLiteral("y"));
    bool opened = false;
    dialog.onMessage = [&](const std::string&) { opened = opened || form->progressWindow(); };

    form->Command2->click();

    EXPECT_EQ(dialog.log, std::vector<std::string>{std::string("message:") + kNoFilesMessage});
    EXPECT_FALSE(opened);
    EXPECT_EQ(pilvane::test::CountRows(program / "KVFDB.MDB"), 0);
}

} // namespace
} // namespace pilvane::ui::test
