// The main window's logic over a fake view and a temporary program folder
// holding the host database, with every question scripted.
#pragma once

#include "FakeViews.h"
#include "ListFile.h"
#include "Platform.h"
#include "ScriptedConversation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pilvane::forms::test {

using pilvane::test::FakeMainView;
using pilvane::test::FakeProgressView;
using pilvane::test::ScriptedConversation;
using pilvane::test::TempDir;

inline void Touch(const std::filesystem::path& path, const std::string& bytes = "x")
{
    std::filesystem::create_directories(path.parent_path());
    pilvane::test::WriteBytes(path, bytes);
}

inline std::string U(const std::filesystem::path& path)
{
    return PathToUtf8(path);
}

class FormTest : public ::testing::Test {
protected:
    FormTest()
    {
        pilvane::test::MakeHostDb(program / "kvfdb.mdb");
        view.onFolderChanged = [this] { form.Dir1_Change(); };
    }

    void SetUp() override { ASSERT_TRUE(form.Form_Load()); }

    // Opens a folder in Dir1 as a double-click would.
    void OpenFolder(const std::filesystem::path& folder)
    {
        std::string error;
        ASSERT_TRUE(view.openFolder(U(folder), view.drive(), error)) << error;
    }

    // Replaces the list through Load List File, leaving the status line and
    // the log as they were.
    void SetList(const std::vector<std::string>& entries)
    {
        std::string error;
        const std::filesystem::path file = seeds / "seed.lst";
        ASSERT_TRUE(WriteListFile(file, entries, error)) << error;
        const std::string status = view.status;
        const size_t logged = ui.log.size();
        ui.fileNames.push_front(U(file));
        form.Command5_Click();
        ui.log.resize(logged);
        view.status = status;
    }

    // The list as the logic holds it is the list the window shows.
    void ExpectShown() const { EXPECT_EQ(view.rows, form.listEntries()); }

    TempDir program;
    TempDir data;
    TempDir seeds;
    ScriptedConversation ui;
    FakeMainView view;
    MainForm form{view, ui, program.path()};
};

} // namespace pilvane::forms::test
