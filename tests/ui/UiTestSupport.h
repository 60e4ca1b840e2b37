// The main window over a temporary program folder, with a scripted dialog.
#pragma once

#include "Browser.h"
#include "FolderReader.h"
#include "Form1.h"
#include "Form2.h"
#include "ScriptedWindowDialog.h"
#include "Platform.h"
#include "ListFile.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pilvane::ui::test {

using pilvane::test::TempDir;

inline QString Q(const std::filesystem::path& p)
{
    return FromPath(p);
}

inline std::string S(const QString& s)
{
    return s.toStdString();
}

inline std::vector<std::string> Entries(const Form1& form)
{
    return form.listEntries();
}

inline void Touch(const std::filesystem::path& path, const std::string& bytes = "x")
{
    std::filesystem::create_directories(path.parent_path());
    pilvane::test::WriteBytes(path, bytes);
}

class UiTest : public ::testing::Test {
protected:
    // A program folder holding the host database, and the main window over it.
    void SetUp() override
    {
        pilvane::test::MakeHostDb(program.path() / "kvfdb.mdb");
        form = std::make_unique<Form1>(dialog, program.path());
        form->setEndAction([this] { ++endings; });
        ASSERT_TRUE(form->Form_Load());
    }

    // Opens a folder in Dir1 as a double-click would.
    void OpenFolder(const std::filesystem::path& folder)
    {
        QString error;
        ASSERT_TRUE(form->Dir1->setPath(Q(folder), error)) << S(error);
    }

    QString Sep() const { return QString(Separator()); }
    std::string Status() const { return S(form->Label3->text()); }

    TempDir program;
    TempDir data;
    ScriptedWindowDialog dialog;
    std::unique_ptr<Form1> form;
    int endings = 0;
};

} // namespace pilvane::ui::test
