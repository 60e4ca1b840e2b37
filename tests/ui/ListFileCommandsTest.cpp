// Save List File and Load List File through the scripted file dialogs.
#include "UiTestSupport.h"

namespace pilvane::ui::test {
namespace {

namespace fs = std::filesystem;
using pilvane::test::ReadBytes;
using pilvane::test::WriteBytes;

const std::string kFilter = std::string(kListFileFilter);
const std::string kOpenFilter = std::string(kLoadListFilter);

struct RoundTrip {
    const char* name;
    std::vector<std::string> entries;
    std::string bytes;
};

void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

class ListFileRoundTrip : public UiTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ListFileRoundTrip, SavesByteForByteAndLoadsTheSameEntries)
{
    const RoundTrip& c = GetParam();
    AddEntries(c.entries);
    form->Label3->setText(QStringLiteral("as before"));
    const fs::path file = data / "list.lst";
    WriteBytes(file, "old content that must go");

    dialog.fileNames = {PathToUtf8(file)};
    form->Command4->click();
    EXPECT_EQ(ReadBytes(file), c.bytes);
    EXPECT_EQ(Entries(*form), c.entries); // Save changes neither the list
    EXPECT_EQ(Status(), "as before");     // nor the status line

    form->Command6->click();
    dialog.fileNames = {PathToUtf8(file)};
    form->Command5->click();
    EXPECT_EQ(Entries(*form), c.entries);
    EXPECT_EQ(Status(), std::to_string(c.entries.size()) + " files added to list.");
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"save:" + kFilter, "open:" + kOpenFilter}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListFileRoundTrip,
    ::testing::Values(
        RoundTrip{"empty", {}, ""},
        RoundTrip{"twoPaths",
                  {"C:\\FS98\\SCENERY\\WORLD.BGL", "D:\\ADDON\\CITY.BGL"},
                  "C:\\FS98\\SCENERY\\WORLD.BGL\r\nD:\\ADDON\\CITY.BGL\r\n"},
        RoundTrip{"rootDuplicatesBlanksAndAccents",
                  {"//ROOT.BGL", "/s/a.bgl", "/s/a.bgl", " /s/with blank.bgl ", "/s/\xC3\xA5lesund.bgl"},
                  "//ROOT.BGL\r\n/s/a.bgl\r\n/s/a.bgl\r\n /s/with blank.bgl \r\n/s/\xC3\xA5lesund.bgl\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

struct LoadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> entries;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadRules : public UiTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadRules, ReplacesTheListWithTheLinesAsTheyStand)
{
    const LoadCase& c = GetParam();
    for (int i = 0; i < 10; ++i)
        AddEntries({"old " + std::to_string(i)});
    const fs::path file = data / "in.lst";
    WriteBytes(file, c.bytes);
    dialog.fileNames = {PathToUtf8(file)};

    form->Command5->click();

    EXPECT_EQ(Entries(*form), c.entries);
    EXPECT_EQ(Status(), std::to_string(c.entries.size()) + " files added to list.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRules,
    ::testing::Values(LoadCase{"threeLines", "a.bgl\r\nb.bgl\r\nc.bgl\r\n", {"a.bgl", "b.bgl", "c.bgl"}},
                      LoadCase{"lastLineWithoutEnd", "a\r\nb", {"a", "b"}},
                      LoadCase{"emptyLineInTheMiddle", "a\r\n\r\nb\r\n", {"a", "", "b"}},
                      LoadCase{"lineFeedsOnly", "a\nb\nc\n", {"a\nb\nc\n"}},
                      LoadCase{"loneCarriageReturns", "a\rb\r", {"a", "b"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Paths on Linux are bytes: a list file's lines must come back as the very
// bytes they were, UTF-8 or not.
class ListFileBytes : public UiTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ListFileBytes, LoadThenSaveKeepsEveryByte)
{
    const LoadCase& c = GetParam();
    WriteBytes(data / "in.lst", c.bytes);
    dialog.fileNames = {PathToUtf8(data / "in.lst"), PathToUtf8(data / "out.lst")};

    form->Command5->click();
    EXPECT_EQ(Entries(*form), c.entries);
    form->Command4->click();

    EXPECT_EQ(ReadBytes(data / "out.lst"), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListFileBytes,
    ::testing::Values(LoadCase{"latin1", "/s/caf\xe9.bgl\r\n", {"/s/caf\xe9.bgl"}},
                      LoadCase{"loneContinuationAndTruncatedSequence", "/s/\x80x.bgl\r\n/s/\xc3.bgl\r\n",
                               {"/s/\x80x.bgl", "/s/\xc3.bgl"}},
                      LoadCase{"overlongSlash", "/s/a\xc0\xaf" "b.bgl\r\n", {"/s/a\xc0\xaf" "b.bgl"}},
                      LoadCase{"lineFeedsInAName", "/s/a\nb\n.bgl\r\n", {"/s/a\nb\n.bgl"}},
                      LoadCase{"utf8BesideLatin1", "/s/\xc3\xa5.bgl\r\n/s/\xe5.bgl\r\n", {"/s/\xc3\xa5.bgl", "/s/\xe5.bgl"}}),
    [](const auto& p) { return std::string(p.param.name); });

using ListFileDialogs = UiTest;

TEST_F(ListFileDialogs, CancelAndUnreadableFilesEndQuietly)
{
    AddEntries({"kept.bgl"});
    form->Label3->setText(QStringLiteral("status"));

    // Save cancelled: nothing written, nothing changed.
    form->Command4->click();
    EXPECT_EQ(Entries(*form), std::vector<std::string>{"kept.bgl"});

    // Load cancelled: the list is already empty, the status line unchanged.
    form->Command5->click();
    EXPECT_EQ(form->List1->count(), 0);
    EXPECT_EQ(Status(), "status");

    // A file that cannot be read, and a save into a missing folder.
    dialog.fileNames = {PathToUtf8(data / "missing.lst"), PathToUtf8(data / "no" / "such.lst")};
    form->Command5->click();
    AddEntries({"x"});
    form->Command4->click();
    EXPECT_EQ(Status(), "status");
    EXPECT_FALSE(fs::exists(data / "no"));
    EXPECT_TRUE(dialog.messages().empty());
    EXPECT_EQ(dialog.log.size(), 4u);
}

TEST_F(ListFileDialogs, LoadStopsAtTheListLimitWithoutAStatus)
{
    std::string bytes;
    for (size_t i = 0; i < kMaxListEntries + 5; ++i)
        bytes += "f" + std::to_string(i) + "\r\n";
    WriteBytes(data / "big.lst", bytes);
    form->Label3->setText(QStringLiteral("status"));
    dialog.fileNames = {PathToUtf8(data / "big.lst")};

    form->Command5->click();

    EXPECT_EQ(static_cast<size_t>(form->List1->count()), kMaxListEntries);
    EXPECT_EQ(Entries(*form).back(), "f" + std::to_string(kMaxListEntries - 1));
    EXPECT_EQ(Status(), "status");
}

} // namespace
} // namespace pilvane::ui::test
