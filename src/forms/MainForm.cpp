#include "MainForm.h"

#include "ClearTable.h"
#include "Find98.h"
#include "FmcImport.h"
#include "HostPaths.h"
#include "ListFile.h"
#include "Platform.h"
#include "SceneryLibrary.h"
#include "Text.h"

namespace pilvane::forms {

namespace fs = std::filesystem;

MainForm::MainForm(MainView& view, Conversation& ui, fs::path programFolder)
    : view_(view), ui_(ui), programFolder_(std::move(programFolder)), hostDb_(HostDatabasePath(programFolder_))
{
}

bool MainForm::Form_Load()
{
    const auto found = FindHostDatabase(programFolder_);
    if (!found) {
        ui_.message(kStartupMessage);
        return false;
    }
    hostDb_ = *found;
    return true;
}

void MainForm::OpenStartFolder(const std::string& start)
{
    const std::string drive = view_.drive();
    std::string error;
    if (!view_.openFolder(start, drive, error))
        view_.openFolder(drive, drive, error);
    Dir1_Change();
}

void MainForm::EndProgram()
{
    if (ending_)
        return;
    ending_ = true;
    view_.endProgram();
}

void MainForm::Form_Unload()
{
    EndProgram();
}

ScanRequest MainForm::scanRequest() const
{
    ScanRequest request;
    request.files = entries_;
    request.fileTotal = ScanFileTotal;
    request.filters = {ExcludeFilter1, ExcludeFilter2};
    request.databasePath = hostDb_;
    request.programFolder = programFolder_;
    return request;
}

bool MainForm::appendEntry(std::string entry)
{
    if (entries_.size() >= kMaxListEntries)
        return false;
    entries_.push_back(std::move(entry));
    return true;
}

void MainForm::showPending()
{
    if (shown_ < entries_.size()) {
        view_.appendListEntries(std::vector<std::string>(entries_.begin() + static_cast<std::ptrdiff_t>(shown_),
                                                         entries_.end()));
        shown_ = entries_.size();
    }
    shownAt_ = Now();
}

void MainForm::clearList()
{
    entries_.clear();
    shown_ = 0;
    view_.clearList();
}

void MainForm::writeCountMessage()
{
    showPending();
    view_.setStatusText(std::to_string(entries_.size()) + kCountSuffix);
}

// ---- Exit and Scan ----------------------------------------------------------

void MainForm::Command1_Click()
{
    EndProgram();
}

void MainForm::Command2_Click()
{
    showPending();
    if (entries_.empty()) {
        ui_.message(kNoFilesMessage);
        return;
    }
    Counters = ScanCounters{};
    ScanFileTotal = static_cast<int16_t>(entries_.size());
    ExcludeFilter1 = view_.excludeText1();
    ExcludeFilter2 = view_.excludeText2();
    view_.showProgressWindow();
}

// ---- the browser -----------------------------------------------------------

void MainForm::Drive1_Change()
{
    const std::string drive = view_.drive();
    const auto remembered = driveFolders_.find(drive);
    std::string error;
    if (remembered != driveFolders_.end() && view_.openFolder(remembered->second, drive, error))
        return;
    if (view_.openFolder(drive, drive, error))
        return;
    ui_.message("The drive " + drive + " cannot be read (" + error + ").");
    view_.revertDrive();
}

void MainForm::Dir1_Change()
{
    driveFolders_[view_.drive()] = view_.folder();
    std::string error;
    if (!view_.showFiles(view_.folder(), error))
        FolderUnreadable(view_.folder(), error);
}

void MainForm::FolderUnreadable(const std::string& path, const std::string& reason)
{
    ui_.message("The folder " + path + " cannot be read (" + reason + ").");
}

// ---- building the list -------------------------------------------------------

void MainForm::Command3_Click()
{
    // Dir1 gives a root with its separator, so root entries get two in a row.
    const std::string folder = view_.folder() + kPathSeparator;
    bool full = false;
    for (const std::string& name : view_.selectedFiles())
        if (!appendEntry(folder + name)) {
            full = true;
            break;
        }
    writeCountMessage();
    if (full)
        ui_.message(kListFullMessage);
}

void MainForm::File1_DblClick()
{
    const std::optional<std::string> name = view_.currentFile();
    if (!name)
        return;
    const bool added = appendEntry(view_.folder() + kPathSeparator + *name);
    writeCountMessage();
    if (!added)
        ui_.message(kListFullMessage);
}

void MainForm::List1_DblClick()
{
    showPending();
    const std::optional<size_t> row = view_.selectedListEntry();
    if (!row || *row >= entries_.size())
        return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*row));
    shown_ = entries_.size();
    view_.removeListEntry(*row);
    writeCountMessage();
}

void MainForm::Command6_Click()
{
    clearList();
    view_.setStatusText("");
}

void MainForm::searchEnded()
{
    // Disabling the focused Cancel would hand the focus on in tab order, to
    // "Entire Database"; a stray Space must not land there.
    const bool cancelHadFocus = view_.controlHasFocus(Control::Cancel);
    view_.enableControl(Control::Cancel, false);
    view_.enableControl(Control::AddDir, true);
    if (cancelHadFocus)
        view_.focusControl(Control::AddDir);
}

void MainForm::Command7_Click()
{
    view_.enableControl(Control::Cancel, true);
    view_.enableControl(Control::AddDir, false);
    const auto outer = search_;
    search_ = std::make_shared<SearchRun>();
    search_->system = SystemFolders::Read(mountTable_);
    FilesSearch(view_.folder(), kBglPattern);
    search_ = outer;
    if (ending_)
        return;
    writeCountMessage();
    searchEnded();
}

void MainForm::Command8_Click()
{
    if (search_)
        search_->canceled = true;
    searchEnded();
    ui_.message(kAddDirCanceled);
    clearList();
    view_.setStatusText("");
}

void MainForm::FilesSearch(std::string FolderPath, const std::string& FilePattern)
{
    const std::shared_ptr<SearchRun> run = search_;
    if (!FolderPath.ends_with(kPathSeparator))
        FolderPath += kPathSeparator;
    view_.setStatusText(FolderPath);
    ui_.yield();
    if (ending_)
        return;

    std::vector<std::string> subFolders;
    std::vector<std::string> files;
    const NamePattern pattern(FilePattern);
    bool failed = false;
    std::string error;
    FolderReader reader;
    if (reader.open(FolderPath, error)) {
        FolderEntry entry;
        while (reader.next(entry, error)) {
            // The kernel's own trees are system folders: listing them fails
            // by the hundred and finds no scenery.
            if (entry.hidden || (entry.folder && run && run->system.contains(FolderPath + entry.name)))
                continue;
            ui_.yield();
            if (ending_)
                return;
            // Linked folders are not entered: a link back up the tree would
            // never end.
            if (entry.folder && !entry.link) {
                if (subFolders.size() >= static_cast<size_t>(kMaxSubFolders)) {
                    failed = true;
                    break;
                }
                subFolders.push_back(std::move(entry.name));
            } else if (entry.file && pattern.matches(entry.name)) {
                files.push_back(std::move(entry.name));
            }
        }
    }
    // In the order Windows lists a folder (by name), whatever order this
    // file system keeps: which copy of a navaid the table keeps must not
    // hang on the platform.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return FileNameLess(a, b); });
    std::sort(subFolders.begin(), subFolders.end(),
              [](const std::string& a, const std::string& b) { return FileNameLess(a, b); });
    for (std::string& sub : subFolders)
        sub = FolderPath + sub + kPathSeparator;
    failed = failed || !error.empty();
    bool full = false;
    if (!failed)
        for (const std::string& name : files)
            if (!appendEntry(FolderPath + name)) {
                full = true;
                break;
            }
    if (failed || full || Now() - shownAt_ >= std::chrono::milliseconds(100))
        showPending();
    if (full) {
        // Said once: every folder after this one would fail the same way.
        if (run)
            run->full = true;
        if (!(run && run->canceled))
            ui_.message(kListFullMessage);
        return;
    }
    if (failed) {
        // A Cancel clicked after the last box has been let in by the turn at
        // the top of this folder: no more boxes then.
        if (!(run && run->canceled))
            ui_.message(kAddFileError);
        return;
    }
    for (const std::string& sub : subFolders) {
        if (ending_ || (run && (run->canceled || run->full)))
            break;
        FilesSearch(sub, FilePattern);
    }
}

// ---- list files --------------------------------------------------------------

// A file dialog's own question (replace the file?) can leave no control
// with the focus once the dialog closes, and Enter, Space and Tab would do
// nothing: the button that opened it takes the focus back, in both commands.
void MainForm::Command4_Click()
{
    const auto name = ui_.chooseFile(FileChoice::Save, kListFileFilter);
    view_.focusControl(Control::SaveList);
    if (!name)
        return; // cancelled: nothing to say
    const fs::path path = PathFromUtf8(*name);
    std::error_code ec;
    const bool existed = fs::is_regular_file(path, ec);
    std::string error;
    if (WriteListFile(path, entries_, error))
        return;
    ui_.message(std::string(kSaveListError) + "\n" + ShortenForMessage(*name) + ": " + error + "." +
                (existed ? " The old file is unchanged." : ""));
}

void MainForm::Command5_Click()
{
    clearList();
    const auto name = ui_.chooseFile(FileChoice::Open, kLoadListFilter);
    view_.focusControl(Control::LoadList);
    if (!name)
        return;
    if (IsSceneryLibraryName(PathFromUtf8(*name))) {
        loadSceneryLibrary(PathFromUtf8(*name));
        return;
    }
    ListFileResult read = ReadListFile(PathFromUtf8(*name));
    entries_ = std::move(read.entries);
    showPending();
    // The count is of what the list now holds, also when the file gave
    // only part of it; a file that gave nothing leaves the line alone.
    if (read.ok || !entries_.empty())
        view_.setStatusText(std::to_string(entries_.size()) + kLoadedSuffix);
    if (read.full)
        ui_.message(kListFullMessage);
    else if (read.longLine != 0)
        ui_.message(kListLineTooLong); // a wrong file, not a read failure: say so once
}

// The files the simulator loads, highest layer first; what was left out is
// told once, after the list is filled.
void MainForm::loadSceneryLibrary(const fs::path& cfg)
{
    const SceneryLibraryLocation location = SceneryLibraryAt(cfg);
    SceneryLibrary library = ReadSceneryLibrary(cfg, WindowsPathsFor(cfg), location.simFolder);
    // A file that is no library, or cannot be read, says why; a library
    // that names more files than the list holds fills the list.
    if (!library.ok && !library.full) {
        ui_.failure(kSceneryLibraryUnreadable, ShortenForMessage(PathToUtf8(cfg)) + ": " + library.error);
        return;
    }
    entries_ = std::move(library.files);
    showPending();
    view_.setStatusText(std::to_string(entries_.size()) + kLoadedSuffix);
    if (library.full)
        ui_.message(kListFullMessage);
    if (!library.notes.empty())
        ui_.message(SceneryNotesText(library.notes));
}

// ---- database commands ---------------------------------------------------------

void MainForm::Command9_Click()
{
    ClearNavaidTable(ui_, hostDb_, ClearMode::Entire);
}

void MainForm::Command10_Click()
{
    ClearNavaidTable(ui_, hostDb_, ClearMode::KeepIntersections);
}

void MainForm::Command11_Click()
{
    ImportFmcData(ui_, hostDb_);
}

} // namespace pilvane::forms
