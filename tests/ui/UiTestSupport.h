// The main window over a temporary program folder, with a scripted dialog.
#pragma once

#include "Browser.h"
#include "Form1.h"
#include "Form2.h"
#include "ScriptedQtConversation.h"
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

using namespace pilvane::forms;

using pilvane::test::TempDir;

inline QString Q(const std::filesystem::path& p)
{
    return QString::fromStdString(PathToUtf8(p));
}

inline std::string S(const QString& s)
{
    return s.toStdString();
}

inline std::vector<std::string> Entries(const Form1& form)
{
    return form.logic().listEntries();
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
        ASSERT_TRUE(form->logic().Form_Load());
    }

    // Opens a folder in Dir1 as a double-click would.
    void OpenFolder(const std::filesystem::path& folder)
    {
        QString error;
        ASSERT_TRUE(form->Dir1->setPath(Q(folder), error)) << S(error);
    }

    QString Sep() const { return QString(Separator()); }
    // Entries appended to the list through a list file, leaving the status
    // line and the log as they were.
    void AddEntries(const std::vector<std::string>& entries)
    {
        std::vector<std::string> all = Entries(*form);
        all.insert(all.end(), entries.begin(), entries.end());
        std::string error;
        const std::filesystem::path file = seeds / "seed.lst";
        ASSERT_TRUE(WriteListFile(file, all, error)) << error;
        const QString status = form->Label3->text();
        const size_t logged = dialog.log.size();
        dialog.fileNames.push_front(PathToUtf8(file));
        form->logic().Command5_Click();
        dialog.log.resize(logged);
        form->Label3->setText(status);
    }
    std::string Status() const { return S(form->Label3->text()); }

    TempDir program;
    TempDir data;
    TempDir seeds;
    ScriptedQtConversation dialog;
    std::unique_ptr<Form1> form;
    int endings = 0;
};

} // namespace pilvane::ui::test
