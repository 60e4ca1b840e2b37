// The main window: the file list and its browser, the exclude texts, and
// every command of the program.
#pragma once

#include "FolderReader.h"
#include "NavaidWriter.h"
#include "WindowDialog.h"

#include <QWidget>

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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

inline constexpr const char* kMainCaption = "Pilvane 2.1";
inline constexpr const char* kNoFilesMessage = "No files selected.";
inline constexpr const char* kAddFileError = "Error adding file!";
inline constexpr const char* kAddDirCanceled = "Add Directory action canceled!";
inline constexpr const char* kCountSuffix = " file(s) added to list.";
inline constexpr const char* kLoadedSuffix = " files added to list.";
inline constexpr const char* kListFileFilter = "BGL List File (*.lst)";
inline constexpr const char* kBglPattern = "*.bgl";
inline constexpr int kMaxSubFolders = 32767;

class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(WindowDialog& dialog, std::filesystem::path programFolder, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up check; false when the host database is missing (its
    // message has been shown and the window must not open).
    bool Form_Load();
    // What ending the program does; by default the event loop is left.
    void setEndAction(std::function<void()> action) { endAction_ = std::move(action); }
    bool ended() const { return ending_; }

    void Command1_Click(); // Exit
    void Command2_Click(); // Scan
    void Command3_Click(); // Add File
    void Command4_Click(); // Save List File
    void Command5_Click(); // Load List File
    void Command6_Click(); // Clear
    void Command7_Click(); // Add Dir
    void Command8_Click(); // Cancel
    void Command9_Click(); // Entire Database
    void Command10_Click(); // All Except Intersections
    void Command11_Click(); // Add to Database (FMC data)
    void Drive1_Change();
    void Dir1_Change();
    void File1_DblClick();
    void List1_DblClick();
    void Form_Unload();
    void FilesSearch(QString FolderPath, const QString& FilePattern);
    bool SearchCanceled() const;

    std::vector<std::string> listEntries() const; // UTF-8
    const std::filesystem::path& hostDatabasePath() const { return hostDb_; }
    const std::filesystem::path& programFolder() const { return programFolder_; }
    // The mount table that tells Add Dir which folders belong to the system.
    void setMountTable(const QString& path) { mountTable_ = path; }
    // The progress window while a scan runs.
    Form2* progressWindow() const { return progress_; }

    // Handed to the scan run by Scan.
    ScanCounters Counters;
    int16_t ScanFileTotal = 0;
    std::string ExcludeFilter1, ExcludeFilter2;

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

private:
    struct SearchRun {
        bool canceled = false;
        SystemFolders system; // read when the search starts
    };

    void buildWindow();
    void openStartFolder();
    bool appendEntry(const QString& entry);
    int listCount() const;
    void showPending();
    void clearList();
    void writeCountMessage();
    void EndProgram();

    WindowDialog& dialog_;
    std::filesystem::path programFolder_;
    std::filesystem::path hostDb_;
    std::function<void()> endAction_;
    bool ending_ = false;
    Form2* progress_ = nullptr;
    // Each Add Dir has its own cancel flag, so a search started while a
    // cancelled one is still unwinding cannot bring that one back to life.
    std::shared_ptr<SearchRun> search_;
    QString mountTable_ = QStringLiteral("/proc/self/mountinfo");
    std::map<QString, QString> driveFolders_; // the folder last open on each drive
    // Entries appended but not yet in List1. A list view lays out all its
    // rows after every insertion, so a folder search hands them over a few
    // times a second; every handler that reads or changes the list shows
    // them first.
    QStringList pending_;
    std::chrono::steady_clock::time_point shownAt_;
};

} // namespace pilvane::ui
