// The Scan command through the real progress window: fixture BGL files into
// a real host database, with the counters, status texts, messages and the
// Exit button checked as the user would see them.
#include "BglWriter.h"
#include "UiTestSupport.h"

#include <QTimer>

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
