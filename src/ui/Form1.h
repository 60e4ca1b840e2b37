// The main window: the file list and its browser, the exclude texts, and a
// button for every command. Its logic decides what each event does; the
// window forwards the events and draws the state.
#pragma once

#include "Layout.h"
#include "MainForm.h"
#include "MainView.h"
#include "QtConversation.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pilvane::ui {

class DriveList;
class FileList;
class FolderList;
class Form2;

class Form1 : public QWidget, public forms::MainView {
    Q_OBJECT
public:
    Form1(QtConversation& ui, std::filesystem::path programFolder, QWidget* parent = nullptr);
    ~Form1() override;

    forms::MainForm& logic() { return logic_; }
    const forms::MainForm& logic() const { return logic_; }
    // What ending the program does; by default the event loop is left.
    void setEndAction(std::function<void()> action) { endAction_ = std::move(action); }
    // The progress window while a scan runs.
    Form2* progressWindow() const { return progress_; }
    // The widget of a control of the layout.
    QWidget* control(forms::MainControl id) const { return controls_[static_cast<size_t>(id)]; }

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

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QListWidget* List1 = nullptr;
    QLineEdit *Text2 = nullptr, *Text3 = nullptr;
    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr,
                *Command5 = nullptr, *Command6 = nullptr, *Command7 = nullptr, *Command8 = nullptr,
                *Command9 = nullptr, *Command10 = nullptr, *Command11 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    QWidget* makeControl(forms::MainControl id, QWidget* parent);
    void openStartFolder();
    QPushButton* button(forms::Control control) const;

    QtConversation& ui_;
    forms::MainForm logic_;
    std::function<void()> endAction_;
    Form2* progress_ = nullptr;
    std::array<QWidget*, forms::kMainWindow.controls.size()> controls_{};
};

} // namespace pilvane::ui
