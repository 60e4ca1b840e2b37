// The main window over Win32 controls: the file list and its browser, the
// exclude texts, and a button for every command. Its logic decides what each
// event does; the window forwards the events and draws the state.
#pragma once

#include "Browser.h"
#include "Controls.h"
#include "Layout.h"
#include "MainForm.h"
#include "MainView.h"
#include "Win32Conversation.h"
#include "Window.h"

#include <windows.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pilvane::win32 {

class Form2;

class Form1 : public Window, public forms::MainView {
public:
    Form1(Win32Conversation& ui, std::filesystem::path programFolder);
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    forms::MainForm& logic() { return logic_; }
    // Shows the window with the first button focused.
    void show(int showCommand);
    // What ending the program does; by default the window hides and the
    // message loop is asked to end.
    void setEndAction(std::function<void()> action) { endAction_ = std::move(action); }
    // The progress window while a scan runs.
    Form2* progressWindow() const { return progress_; }
    // The window of a control of the layout.
    HWND control(forms::MainControl id) const { return controls_[static_cast<size_t>(id)]; }

    // MainView
    void setStatusText(const std::string& text) override;
    std::string drive() const override;
    void revertDrive() override;
    std::string folder() const override;
    bool openFolder(const std::string& path, const std::string& root, std::string& error) override;
    bool showFiles(const std::string& folder, std::string& error) override;
    std::vector<std::string> selectedFiles() const override;
    std::optional<std::string> currentFile() const override;
    void appendListEntries(const std::vector<std::string>& entries) override;
    void removeListEntry(size_t row) override;
    void clearList() override;
    std::optional<size_t> selectedListEntry() const override;
    std::string excludeText1() const override;
    std::string excludeText2() const override;
    void enableControl(forms::Control control, bool enabled) override;
    bool controlHasFocus(forms::Control control) const override;
    void focusControl(forms::Control control) override;
    void showProgressWindow() override;
    void endProgram() override;

    HWND Label1 = nullptr, Label2 = nullptr, Label3 = nullptr, Label5 = nullptr, Label6 = nullptr;
    HWND Drive1 = nullptr, Dir1 = nullptr, File1 = nullptr, List1 = nullptr;
    HWND Text2 = nullptr, Text3 = nullptr, Frame1 = nullptr, Frame2 = nullptr;
    HWND Command1 = nullptr, Command2 = nullptr, Command3 = nullptr, Command4 = nullptr, Command5 = nullptr,
         Command6 = nullptr, Command7 = nullptr, Command8 = nullptr, Command9 = nullptr, Command10 = nullptr,
         Command11 = nullptr;

private:
    static LRESULT CALLBACK FolderKeys(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self);
    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void buildWindow();
    void openStartFolder();
    void command(int id, int code, HWND from);
    void openFolderRow(int row);
    HWND button(forms::Control control) const;

    Win32Conversation& ui_;
    forms::MainForm logic_;
    DriveList drives_;
    FolderList folders_;
    std::function<void()> endAction_;
    Form2* progress_ = nullptr;
    HWND lastFocus_ = nullptr;
    std::array<HWND, forms::kMainWindow.controls.size()> controls_{};
    ControlColours colours_;
};

} // namespace pilvane::win32
