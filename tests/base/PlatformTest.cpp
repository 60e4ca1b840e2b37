#include "Platform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace pilvane {
namespace {

namespace fs = std::filesystem;

TEST(Platform, HiddenFilesAreNoPlainFiles)
{
    test::TempDir dir;
    test::WriteBytes(dir / "plain.bgl", "x");
    test::WriteBytes(dir / "hidden.bgl", "x");
    test::MakeHidden(dir / "hidden.bgl");
#ifndef _WIN32
    test::WriteBytes(dir / ".dot.bgl", "x");
    EXPECT_EQ(IsHidden(dir / ".dot.bgl"), true);
    EXPECT_FALSE(IsPlainFile(dir / ".dot.bgl"));
#endif
    fs::create_directory(dir / "folder");
    EXPECT_EQ(IsHidden(dir / "plain.bgl"), false);
    EXPECT_TRUE(IsPlainFile(dir / "plain.bgl"));
#ifdef _WIN32
    EXPECT_EQ(IsHidden(dir / "hidden.bgl"), true);
    EXPECT_FALSE(IsPlainFile(dir / "hidden.bgl"));
    EXPECT_EQ(IsHidden(dir / "missing.bgl"), std::nullopt);
#endif
    EXPECT_FALSE(IsPlainFile(dir / "folder"));
    EXPECT_FALSE(IsPlainFile(dir / "missing.bgl"));
}

TEST(Platform, NamesAreFoundInAnyLetterCaseExactSpellingFirst)
{
    test::TempDir dir;
    const auto regular = [](const fs::path& p) {
        std::error_code ec;
        return fs::is_regular_file(p, ec);
    };
    struct Case {
        const char* what;
        std::vector<std::string> files, folders;
        const char* found; // nullptr: nothing
        bool filesOnly = false;
    };
    const Case cases[] = {
        {"exact spelling", {"kvfdb.mdb"}, {}, "kvfdb.mdb"},
        {"other letter case", {"KVFDB.MDB"}, {}, "KVFDB.MDB"},
#ifndef _WIN32 // names that differ only in case
        {"exact spelling wins", {"KVFDB.MDB", "Kvfdb.mdb", "kvfdb.mdb"}, {}, "kvfdb.mdb"},
        {"else the first in name order", {"Kvfdb.mdb", "KVFDB.MDB"}, {}, "KVFDB.MDB"},
        {"a folder is passed over when only files count", {"KVFDB.MDB"}, {"kvfdb.mdb"}, "KVFDB.MDB", true},
#endif
        {"a folder counts unless told otherwise", {}, {"kvfdb.mdb"}, "kvfdb.mdb"},
        {"only a folder when files count", {}, {"KVFDB.mdb"}, nullptr, true},
        {"another name", {"kvfdb.mdb.bak", "kvfdb"}, {}, nullptr},
        {"empty folder", {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / c.what;
        fs::create_directory(folder);
        for (const std::string& f : c.files)
            test::WriteBytes(folder / f, "x");
        for (const std::string& f : c.folders)
            fs::create_directory(folder / f);
        const std::optional<fs::path> got =
            c.filesOnly ? FindNameNoCase(folder, "kvfdb.mdb", regular) : FindNameNoCase(folder, "kvfdb.mdb");
        ASSERT_EQ(got.has_value(), c.found != nullptr) << (got ? *got : fs::path());
        if (c.found) {
            EXPECT_EQ(got->filename().string(), c.found);
        }
    }
    EXPECT_EQ(FindNameNoCase(dir / "missing", "kvfdb.mdb"), std::nullopt);
}

TEST(Platform, PathsInFilesUseTheSystemCodePage)
{
    const std::string utf8 = "C:\\SC\xC3\x89NERY";
#ifdef _WIN32
    EXPECT_EQ(Utf8ToLocalBytes(utf8), "C:\\SC\xC9NERY");
    EXPECT_EQ(LocalBytesToUtf8("C:\\SC\xC9NERY"), utf8);
    EXPECT_EQ(Utf8ToLocalBytes("\xE6\x9D\xB1"), std::nullopt);
#else
    EXPECT_EQ(Utf8ToLocalBytes(utf8), utf8);
    EXPECT_EQ(LocalBytesToUtf8(utf8), utf8);
#endif
}

} // namespace
} // namespace pilvane
