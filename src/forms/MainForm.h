// The main window's logic: the file list and its browser, the exclude texts,
// and every command of the program. It drives a MainView and talks to the
// user through the conversation; it knows no toolkit.
#pragma once

#include "Clock.h"
#include "Conversation.h"
#include "FolderReader.h"
#include "Layout.h"
#include "MainView.h"
#include "NavaidWriter.h"
#include "ScanRun.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pilvane::forms {

inline constexpr const char* kStartupMessage =
    "Pilvane.exe needs to be in your Corvath 98 root directory for correct operation.";
inline constexpr const char* kNoFilesMessage = "No files selected.";
inline constexpr const char* kAddFileError = "Error adding file!";
inline constexpr const char* kAddDirCanceled = "Add Directory action canceled!";
// Said when files were left out because the list holds no more.
inline constexpr const char* kListFullMessage =
    "The list is full: it holds 32,767 files at most. The files beyond that were not added.";
// The first line of the box when Save List File fails; the second names the
// file and the reason.
inline constexpr const char* kSaveListError = "Error saving list file!";
inline constexpr const char* kCountSuffix = " file(s) added to list.";
inline constexpr const char* kLoadedSuffix = " files added to list.";
inline constexpr const char* kListFileFilter = "BGL List File (*.lst)";
// Load List File also takes the simulator's scenery library.
inline constexpr const char* kLoadListFilter = "BGL List File (*.lst);;Scenery library (scenery.cfg)";
inline constexpr const char* kBglPattern = "*.bgl";
inline constexpr int kMaxSubFolders = 32767;

class MainForm {
public:
    MainForm(MainView& view, Conversation& ui, std::filesystem::path programFolder);

    // The start-up check; false when the host database is missing (its
    // message has been shown and the window must not open).
    bool Form_Load();
    bool ended() const { return ending_; }
    // The browser's first folder: start (on the drive shown), else that
    // drive's root.
    void OpenStartFolder(const std::string& start);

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
    void FilesSearch(std::string FolderPath, const std::string& FilePattern);
    // A folder of the browser that could not be opened.
    void FolderUnreadable(const std::string& path, const std::string& reason);

    // Every entry of the list, in order.
    const std::vector<std::string>& listEntries() const { return entries_; }
    const std::filesystem::path& hostDatabasePath() const { return hostDb_; }
    const std::filesystem::path& programFolder() const { return programFolder_; }
    // The mount table that tells Add Dir which folders belong to the system.
    void setMountTable(std::string path) { mountTable_ = std::move(path); }
    // What the progress window scans.
    ScanRequest scanRequest() const;

    // Handed to the scan run by Scan.
    ScanCounters Counters;
    int16_t ScanFileTotal = 0;
    std::string ExcludeFilter1, ExcludeFilter2;

private:
    struct SearchRun {
        bool canceled = false;
        bool full = false;    // the list took no more: the search has said so and stops
        SystemFolders system; // read when the search starts
    };

    bool appendEntry(std::string entry);
    void loadSceneryLibrary(const std::filesystem::path& cfg);
    void showPending();
    void clearList();
    void writeCountMessage();
    void searchEnded();
    void EndProgram();

    MainView& view_;
    Conversation& ui_;
    std::filesystem::path programFolder_;
    std::filesystem::path hostDb_;
    bool ending_ = false;
    // Each Add Dir has its own cancel flag, so a search started while a
    // cancelled one is still unwinding cannot bring that one back to life.
    std::shared_ptr<SearchRun> search_;
    std::string mountTable_ = "/proc/self/mountinfo";
    std::map<std::string, std::string> driveFolders_; // the folder last open on each drive
    std::vector<std::string> entries_;
    // The entries from here on are not yet in List1. A list view lays out
    // all its rows after every insertion, so a folder search hands them over
    // a few times a second; every handler that reads or changes the list
    // shows them first.
    size_t shown_ = 0;
    Clock::time_point shownAt_;
};

} // namespace pilvane::forms
