// The two windows as plain state, for the form logic's tests: no toolkit.
// The browser reads the disk as the real one does, so its errors are real.
// Users of this header link pilvane_forms.
#pragma once

#include "FolderReader.h"
#include "MainForm.h"
#include "MainView.h"
#include "ProgressForm.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pilvane::test {

class FakeMainView : public forms::MainView {
public:
    using Control = forms::Control;

    // Label3
    void setStatusText(const std::string& text) override { status = text; }

    // Drive1
    std::string drive() const override { return currentDrive; }
    void revertDrive() override { currentDrive = previousDrive; }
    // The user picks a drive; the test then runs Drive1_Change.
    void selectDrive(std::string root)
    {
        previousDrive = currentDrive;
        currentDrive = std::move(root);
    }

    // Dir1: a folder that cannot be listed is not opened. Opening another
    // folder runs onFolderChanged, as the real list signals Dir1_Change.
    std::string folder() const override { return openFolderPath; }
    bool openFolder(const std::string& path, const std::string& root, std::string& error) override
    {
        std::vector<std::string> names;
        if (!forms::ListSubFolders(path, names, error))
            return false;
        subFolders = std::move(names);
        folderRoot = root;
        const bool changed = path != openFolderPath;
        openFolderPath = path;
        if (changed && onFolderChanged)
            onFolderChanged();
        return true;
    }

    // File1
    bool showFiles(const std::string& folderPath, std::string& error) override
    {
        files.clear();
        selectedFileRows.clear();
        currentFileRow.reset();
        return forms::ListFiles(folderPath, forms::NamePattern(forms::kBglPattern), files, error);
    }
    std::vector<std::string> selectedFiles() const override
    {
        std::vector<std::string> names;
        for (size_t row : selectedFileRows) // a set: File1's order
            names.push_back(files.at(row));
        return names;
    }
    std::optional<std::string> currentFile() const override
    {
        if (!currentFileRow)
            return std::nullopt;
        return files.at(*currentFileRow);
    }

    // List1
    void appendListEntries(const std::vector<std::string>& entries) override
    {
        rows.insert(rows.end(), entries.begin(), entries.end());
        ++appendCalls;
    }
    void removeListEntry(size_t row) override
    {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row));
        selectedRow.reset();
    }
    void clearList() override
    {
        rows.clear();
        selectedRow.reset();
    }
    std::optional<size_t> selectedListEntry() const override { return selectedRow; }

    // Text3 and Text2
    std::string excludeText1() const override { return exclude1; }
    std::string excludeText2() const override { return exclude2; }

    // Disabling the focused button hands the focus on to another control
    // (nullopt), as a window does.
    void enableControl(Control control, bool on) override
    {
        enabled[control] = on;
        if (!on && focus == control)
            focus.reset();
    }
    bool controlHasFocus(Control control) const override { return focus == control; }
    void focusControl(Control control) override { focus = control; }

    void showProgressWindow() override
    {
        ++progressWindows;
        if (onShowProgressWindow)
            onShowProgressWindow();
    }
    void endProgram() override { ++endings; }

    std::string status;
    std::string currentDrive, previousDrive;
    std::string openFolderPath, folderRoot;
    std::vector<std::string> subFolders;
    std::vector<std::string> files;
    std::set<size_t> selectedFileRows;
    std::optional<size_t> currentFileRow;
    std::vector<std::string> rows;
    std::optional<size_t> selectedRow;
    int appendCalls = 0;
    std::string exclude1, exclude2;
    std::map<Control, bool> enabled{{Control::AddDir, true}, {Control::Cancel, false}};
    std::optional<Control> focus; // nullopt: some other control
    int progressWindows = 0;
    int endings = 0;
    std::function<void()> onFolderChanged;
    std::function<void()> onShowProgressWindow;
};

class FakeProgressView : public forms::ProgressView {
public:
    void startTimer(int intervalMs) override
    {
        timerRunning = true;
        interval = intervalMs;
        log.push_back("start:" + std::to_string(intervalMs));
    }
    void stopTimer() override
    {
        timerRunning = false;
        log.push_back("stop");
    }
    void closeWindow() override
    {
        closed = true;
        log.push_back("close");
    }

    bool timerRunning = false;
    int interval = 0;
    bool closed = false;
    std::vector<std::string> log;
};

// The progress window's life as the real one lives it: loaded, its timer's
// ticks while the timer runs (a few at most), then Exit. afterTicks runs
// before Exit is pressed.
inline void RunProgressWindow(FakeProgressView& view, forms::ProgressForm& form,
                              const std::function<void()>& afterTicks = {})
{
    form.Form_Load();
    for (int tick = 0; tick < 3 && view.timerRunning; ++tick)
        form.Timer1_Timer();
    if (afterTicks)
        afterTicks();
    form.Command1_Click();
}

} // namespace pilvane::test
