#include "Form1.h"

#include "Browser.h"
#include "ClearTable.h"
#include "FmcImport.h"
#include "FolderReader.h"
#include "Form2.h"
#include "ListFile.h"
#include "Platform.h"
#include "Startup.h"
#include "Twips.h"
#include "Widgets.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace pilvane::ui {

namespace {

const QColor kGrey(192, 192, 192);
const QColor kNavy(0, 0, 128);
constexpr int kEntryBytesRole = Qt::UserRole;

QPushButton* makeButton(QWidget* parent, const char* caption, const QRect& geometry)
{
    auto* button = new WrapButton(caption, parent);
    button->setGeometry(geometry);
    return button;
}

} // namespace

Form1::Form1(WindowDialog& dialog, std::filesystem::path programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dialog_(dialog), programFolder_(std::move(programFolder)), hostDb_(HostDatabasePath(programFolder_))
{
    buildWindow();
    openStartFolder();
}

Form1::~Form1() = default;

void Form1::buildWindow()
{
    setWindowTitle(QString::fromLatin1(kMainCaption));
    setFixedSize(Px(9030), Px(6450));

    Label3 = MakeLabel(this, "", TwipsRect(150, 30, 8745, 270));
    Label3->setWordWrap(false);
    SetColors(Label3, kGrey, kNavy);

    Drive1 = new DriveList(this);
    Drive1->setGeometry(TwipsRect(165, 570, 2940, 315));
    Dir1 = new FolderList(this);
    Dir1->setGeometry(TwipsRect(165, 900, 2940, 2115));
    Command8 = makeButton(this, "Cancel", TwipsRect(180, 3030, 675, 285));
    Command8->setEnabled(false);
    Command7 = makeButton(this, "Add Dir", TwipsRect(2355, 3045, 720, 375));
    File1 = new FileList(this);
    File1->setGeometry(TwipsRect(150, 3495, 2955, 2235));
    File1->setPattern(QString::fromLatin1(kBglPattern));
    Label1 = MakeLabel(this, "Double click to add or drag mouse over group and press the Add button.",
                       TwipsRect(180, 5745, 2025, 660));
    Command3 = makeButton(this, "Add File", TwipsRect(2340, 5775, 735, 375));

    Label2 = MakeLabel(this, "Double click to remove files from list.", TwipsRect(3255, 375, 4980, 225));
    List1 = new QListWidget(this);
    List1->setGeometry(TwipsRect(3240, 585, 5655, 3960));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSortingEnabled(false);
    List1->setUniformItemSizes(true);
    SetColors(List1, kGrey, kNavy);
    Command6 = makeButton(this, "Clear", TwipsRect(3270, 4575, 510, 285));

    Label5 = MakeLabel(this, "Exclude Filter:", TwipsRect(4380, 4650, 1035, 315));
    Label5->setWordWrap(false);
    Text3 = new QLineEdit(this);
    Text3->setGeometry(TwipsRect(5445, 4605, 945, 315));
    // Made before Text2, so Text2 covers it where they overlap.
    Label6 = MakeLabel(this, "Or:", TwipsRect(6555, 4650, 1035, 315));
    Text2 = new QLineEdit(this);
    Text2->setGeometry(TwipsRect(6795, 4605, 930, 315));
    Command2 = makeButton(this, "Scan", TwipsRect(8040, 4605, 855, 405));

    Frame1 = MakeFrame(this, "Clear From Database", TwipsRect(3285, 5010, 2550, 1215));
    Command10 = makeButton(this, "All Except Intersections", TwipsRect(3585, 5325, 1965, 315));
    Command9 = makeButton(this, "Entire Database", TwipsRect(3585, 5760, 1965, 315));
    Frame2 = MakeFrame(this, "Use FMC Data", TwipsRect(6000, 5010, 1935, 735));
    Command11 = makeButton(Frame2, "Add to Database", TwipsRect(270, 270, 1440, 315));

    Command5 = makeButton(this, "Load List   File", TwipsRect(6330, 5865, 855, 495));
    Command4 = makeButton(this, "Save List  File", TwipsRect(7185, 5865, 855, 495));
    Command1 = makeButton(this, "Exit", TwipsRect(8040, 5865, 870, 495));

    Frame1->lower();

    QWidget* order[] = {Command5, Drive1,   Dir1,     File1,    Command3, List1,     Command2, Command4, Command1,
                        Command6, Command7, Command8, Command9, Command10, Text2,    Text3,    Command11};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    Command5->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &Form1::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &Form1::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &Form1::Command10_Click);
    connect(Command11, &QPushButton::clicked, this, &Form1::Command11_Click);
    connect(Drive1, &DriveList::driveChanged, this, &Form1::Drive1_Change);
    connect(Dir1, &FolderList::pathChanged, this, &Form1::Dir1_Change);
    connect(Dir1, &FolderList::unreadable, this, [this](const QString& path, const QString& reason) {
        dialog_.message(("The folder " + path + " cannot be read (" + reason + ").").toStdString());
    });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { File1_DblClick(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { List1_DblClick(); });

    CentreOnScreen(this);
}

// The browser opens on the process's working folder and its drive.
void Form1::openStartFolder()
{
    Drive1->setDrives(DriveList::MountedDrives());
    const QString start = NativePath(QDir::currentPath());
    Drive1->showDriveOf(start);
    QString error;
    if (!Dir1->setPath(start, Drive1->drive(), error))
        Dir1->setPath(Drive1->drive(), Drive1->drive(), error);
    Dir1_Change();
}

bool Form1::Form_Load()
{
    const auto found = FindHostDatabase(programFolder_);
    if (!found) {
        dialog_.message(kStartupMessage);
        return false;
    }
    hostDb_ = *found;
    return true;
}

void Form1::EndProgram()
{
    if (ending_)
        return;
    ending_ = true;
    if (endAction_) {
        endAction_();
        return;
    }
    hide();
    QCoreApplication::exit(0);
}

void Form1::Form_Unload()
{
    EndProgram();
}

void Form1::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

std::vector<std::string> Form1::listEntries() const
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(List1->count()));
    for (int i = 0; i < List1->count(); ++i) {
        // An entry read from a list file keeps the file's bytes, which need
        // not be UTF-8; the text shown may have lost some of them.
        const QVariant bytes = List1->item(i)->data(kEntryBytesRole);
        entries.push_back(bytes.isValid() ? bytes.toByteArray().toStdString() : List1->item(i)->text().toStdString());
    }
    for (const QString& entry : pending_)
        entries.push_back(entry.toStdString());
    return entries;
}

int Form1::listCount() const
{
    return List1->count() + static_cast<int>(pending_.size());
}

bool Form1::appendEntry(const QString& entry)
{
    if (static_cast<size_t>(listCount()) >= kMaxListEntries)
        return false;
    pending_ << entry;
    return true;
}

void Form1::showPending()
{
    if (!pending_.isEmpty()) {
        List1->addItems(pending_);
        pending_.clear();
    }
    shownAt_ = std::chrono::steady_clock::now();
}

void Form1::clearList()
{
    pending_.clear();
    List1->clear();
}

void Form1::writeCountMessage()
{
    showPending();
    Label3->setText(QString::number(List1->count()) + QString::fromLatin1(kCountSuffix));
}

// ---- Exit and Scan ----------------------------------------------------------

void Form1::Command1_Click()
{
    EndProgram();
}

void Form1::Command2_Click()
{
    showPending();
    if (List1->count() == 0) {
        dialog_.message(kNoFilesMessage);
        return;
    }
    Counters = ScanCounters{};
    ScanFileTotal = static_cast<int16_t>(List1->count());
    ExcludeFilter1 = Text3->text().toStdString();
    ExcludeFilter2 = Text2->text().toStdString();
    Form2 progress(*this, dialog_, this);
    progress_ = &progress;
    progress.exec();
    progress_ = nullptr;
}

// ---- the browser -----------------------------------------------------------

void Form1::Drive1_Change()
{
    const QString drive = Drive1->drive();
    const auto remembered = driveFolders_.find(drive);
    QString error;
    if (remembered != driveFolders_.end() && Dir1->setPath(remembered->second, drive, error))
        return;
    if (Dir1->setPath(drive, drive, error))
        return;
    dialog_.message(("The drive " + drive + " cannot be read (" + error + ").").toStdString());
    Drive1->revert();
}

void Form1::Dir1_Change()
{
    driveFolders_[Drive1->drive()] = Dir1->path();
    QString error;
    if (!File1->setFolder(Dir1->path(), error))
        dialog_.message(("The folder " + Dir1->path() + " cannot be read (" + error + ").").toStdString());
}

// ---- building the list -------------------------------------------------------

void Form1::Command3_Click()
{
    // Dir1 gives a root with its separator, so root entries get two in a row.
    const QString folder = Dir1->path() + Separator();
    for (int i = 0; i < File1->count(); ++i)
        if (File1->item(i)->isSelected() && !appendEntry(folder + File1->item(i)->text()))
            break;
    writeCountMessage();
}

void Form1::File1_DblClick()
{
    const QListWidgetItem* item = File1->currentItem();
    if (!item)
        return;
    appendEntry(Dir1->path() + Separator() + item->text());
    writeCountMessage();
}

void Form1::List1_DblClick()
{
    showPending();
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    if (selected.isEmpty())
        return;
    delete List1->takeItem(List1->row(selected.front()));
    writeCountMessage();
}

void Form1::Command6_Click()
{
    clearList();
    Label3->clear();
}

void Form1::Command7_Click()
{
    Command8->setEnabled(true);
    Command7->setEnabled(false);
    const auto outer = search_;
    search_ = std::make_shared<SearchRun>();
    search_->system = SystemFolders::Read(mountTable_);
    FilesSearch(Dir1->path(), QString::fromLatin1(kBglPattern));
    search_ = outer;
    if (ending_)
        return;
    writeCountMessage();
    const bool cancelHadFocus = focusWidget() == Command8;
    Command8->setEnabled(false);
    Command7->setEnabled(true);
    // Disabling the focused Cancel hands the focus on in tab order, to
    // "Entire Database"; a stray Space must not land there.
    if (cancelHadFocus)
        Command7->setFocus();
}

void Form1::Command8_Click()
{
    if (search_)
        search_->canceled = true;
    const bool cancelHadFocus = focusWidget() == Command8;
    Command8->setEnabled(false);
    Command7->setEnabled(true);
    if (cancelHadFocus)
        Command7->setFocus();
    dialog_.message(kAddDirCanceled);
    clearList();
    Label3->clear();
}

bool Form1::SearchCanceled() const
{
    return search_ && search_->canceled;
}

void Form1::FilesSearch(QString FolderPath, const QString& FilePattern)
{
    const std::shared_ptr<SearchRun> run = search_;
    const QChar sep = Separator();
    if (!FolderPath.endsWith(sep))
        FolderPath += sep;
    Label3->setText(FolderPath);
    dialog_.yield();
    if (ending_)
        return;

    QStringList subFolders;
    QStringList files;
    const NamePattern pattern(FilePattern);
    bool failed = false;
    QString error;
    FolderReader reader;
    if (reader.open(FolderPath, error)) {
        FolderEntry entry;
        while (reader.next(entry, error)) {
            // The kernel's own trees are system folders: listing them fails
            // by the hundred and finds no scenery.
            if (entry.hidden || (entry.folder && run && run->system.contains(FolderPath + entry.name)))
                continue;
            dialog_.yield();
            if (ending_)
                return;
            // Linked folders are not entered: a link back up the tree would
            // never end.
            if (entry.folder && !entry.link) {
                if (subFolders.size() >= kMaxSubFolders) {
                    failed = true;
                    break;
                }
                subFolders << FolderPath + entry.name + sep;
            } else if (entry.file && pattern.matches(entry.name)) {
                files << entry.name;
            }
        }
    }
    failed = failed || !error.isEmpty();
    if (!failed)
        for (const QString& name : files)
            if (!appendEntry(FolderPath + name)) {
                failed = true;
                break;
            }
    if (failed || std::chrono::steady_clock::now() - shownAt_ >= std::chrono::milliseconds(100))
        showPending();
    if (failed) {
        // A Cancel clicked after the last box has been let in by the turn at
        // the top of this folder: no more boxes then.
        if (!(run && run->canceled))
            dialog_.message(kAddFileError);
        return;
    }
    for (const QString& sub : subFolders) {
        if (ending_ || (run && run->canceled))
            break;
        FilesSearch(sub, FilePattern);
    }
}

// ---- list files --------------------------------------------------------------

void Form1::Command4_Click()
{
    const auto name = dialog_.saveFileName(kListFileFilter);
    if (!name)
        return;
    std::string error;
    WriteListFile(PathFromUtf8(*name), listEntries(), error); // failures end the command quietly
}

void Form1::Command5_Click()
{
    clearList();
    const auto name = dialog_.openFileName(kListFileFilter);
    if (!name)
        return;
    const ListFileResult read = ReadListFile(PathFromUtf8(*name));
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(read.entries.size()));
    for (const std::string& entry : read.entries)
        entries << QString::fromStdString(entry);
    List1->addItems(entries);
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setData(kEntryBytesRole, QByteArray::fromStdString(read.entries[static_cast<size_t>(i)]));
    if (read.ok)
        Label3->setText(QString::number(List1->count()) + QString::fromLatin1(kLoadedSuffix));
}

// ---- database commands ---------------------------------------------------------

void Form1::Command9_Click()
{
    ClearNavaidTable(dialog_, hostDb_, ClearMode::Entire);
}

void Form1::Command10_Click()
{
    ClearNavaidTable(dialog_, hostDb_, ClearMode::KeepIntersections);
}

void Form1::Command11_Click()
{
    ImportFmcData(dialog_, hostDb_);
}

} // namespace pilvane::ui
