// The main window as its form logic sees it: the controls' contents, state
// and focus. A front end draws it; the tests fake it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pilvane::forms {

// The buttons whose state or focus the logic sets.
enum class Control {
    AddDir,   // Command7
    Cancel,   // Command8
    SaveList, // Command4
    LoadList, // Command5
};

class MainView {
public:
    virtual ~MainView() = default;

    // Label3, the line at the top of the window.
    virtual void setStatusText(const std::string& text) = 0;

    // Drive1: the drive shown, and going back to the one shown before.
    virtual std::string drive() const = 0;
    virtual void revertDrive() = 0;
    // Dir1: the open folder; opening one below root (the drive) fails, with
    // the reason, when it cannot be read, and the list then stays as it was.
    virtual std::string folder() const = 0;
    virtual bool openFolder(const std::string& path, const std::string& root, std::string& error) = 0;
    // File1: shows a folder's BGL files; the names selected, and the one
    // under the cursor.
    virtual bool showFiles(const std::string& folder, std::string& error) = 0;
    virtual std::vector<std::string> selectedFiles() const = 0;
    virtual std::optional<std::string> currentFile() const = 0;

    // List1: entries appended at its end, one removed, all removed; the
    // selected row. Entries are the bytes the scan reads (UTF-8 unless a
    // list file held other bytes).
    virtual void appendListEntries(const std::vector<std::string>& entries) = 0;
    virtual void removeListEntry(size_t row) = 0;
    virtual void clearList() = 0;
    virtual std::optional<size_t> selectedListEntry() const = 0;

    // Text3 and Text2, the two exclude texts.
    virtual std::string excludeText1() const = 0;
    virtual std::string excludeText2() const = 0;

    virtual void enableControl(Control control, bool enabled) = 0;
    virtual bool controlHasFocus(Control control) const = 0;
    virtual void focusControl(Control control) = 0;

    // Opens the progress window and returns when it has been closed.
    virtual void showProgressWindow() = 0;
    // Closes the window and ends the program.
    virtual void endProgram() = 0;
};

// The progress window as its form logic sees it.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // Timer1: one tick after interval, until stopped.
    virtual void startTimer(int intervalMs) = 0;
    virtual void stopTimer() = 0;
    virtual void closeWindow() = 0;
};

} // namespace pilvane::forms
