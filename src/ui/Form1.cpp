#include "Form1.h"

#include "Browser.h"
#include "Form2.h"
#include "Platform.h"
#include "ShownText.h"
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

QPushButton* makeButton(QWidget* parent, const char* caption, const QRect& geometry)
{
    auto* button = new WrapButton(caption, parent);
    button->setGeometry(geometry);
    return button;
}

} // namespace

Form1::Form1(QtConversation& ui, std::filesystem::path programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(ui), logic_(*this, ui, std::move(programFolder))
{
    buildWindow();
    openStartFolder();
}

Form1::~Form1() = default;

void Form1::buildWindow()
{
    setWindowTitle(QString::fromLatin1(forms::kMainCaption));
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
    File1->setPattern(QString::fromLatin1(forms::kBglPattern));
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

    connect(Command1, &QPushButton::clicked, this, [this] { logic_.Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { logic_.Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { logic_.Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { logic_.Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { logic_.Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { logic_.Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { logic_.Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { logic_.Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { logic_.Command9_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { logic_.Command10_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { logic_.Command11_Click(); });
    connect(Drive1, &DriveList::driveChanged, this, [this] { logic_.Drive1_Change(); });
    connect(Dir1, &FolderList::pathChanged, this, [this] { logic_.Dir1_Change(); });
    connect(Dir1, &FolderList::unreadable, this, [this](const QString& path, const QString& reason) {
        logic_.FolderUnreadable(path.toStdString(), reason.toStdString());
    });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { logic_.File1_DblClick(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { logic_.List1_DblClick(); });

    CentreOnScreen(this);
}

// The browser opens on the process's working folder and its drive.
void Form1::openStartFolder()
{
    Drive1->setDrives(DriveList::MountedDrives());
    const QString start = NativePath(QDir::currentPath());
    Drive1->showDriveOf(start);
    logic_.OpenStartFolder(start.toStdString());
}

void Form1::endProgram()
{
    if (endAction_) {
        endAction_();
        return;
    }
    hide();
    QCoreApplication::exit(0);
}

// Enter presses the focused button from the start, so its focus frame is
// drawn from the start too: the style draws it only in a window that has
// seen the focus move by the keyboard, which showing the window resets.
void Form1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void Form1::closeEvent(QCloseEvent* event)
{
    logic_.Form_Unload();
    event->accept();
}

void Form1::showProgressWindow()
{
    Form2 progress(logic_, ui_, this);
    progress_ = &progress;
    progress.exec();
    progress_ = nullptr;
}

// ---- what the logic reads and sets ------------------------------------------

void Form1::setStatusText(const std::string& text)
{
    Label3->setText(QString::fromStdString(text));
}

std::string Form1::drive() const
{
    return Drive1->drive().toStdString();
}

void Form1::revertDrive()
{
    Drive1->revert();
}

std::string Form1::folder() const
{
    return Dir1->path().toStdString();
}

bool Form1::openFolder(const std::string& path, const std::string& root, std::string& error)
{
    QString reason;
    const bool ok = Dir1->setPath(QString::fromStdString(path), QString::fromStdString(root), reason);
    error = reason.toStdString();
    return ok;
}

bool Form1::showFiles(const std::string& folder, std::string& error)
{
    QString reason;
    const bool ok = File1->setFolder(QString::fromStdString(folder), reason);
    error = reason.toStdString();
    return ok;
}

std::vector<std::string> Form1::selectedFiles() const
{
    std::vector<std::string> names;
    for (int i = 0; i < File1->count(); ++i)
        if (File1->item(i)->isSelected())
            names.push_back(FileList::name(File1->item(i)));
    return names;
}

std::optional<std::string> Form1::currentFile() const
{
    if (const QListWidgetItem* item = File1->currentItem())
        return FileList::name(item);
    return std::nullopt;
}

void Form1::appendListEntries(const std::vector<std::string>& entries)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(entries.size()));
    for (const std::string& entry : entries)
        texts << QString::fromStdString(forms::OneLineText(entry));
    List1->addItems(texts);
}

void Form1::removeListEntry(size_t row)
{
    delete List1->takeItem(static_cast<int>(row));
}

void Form1::clearList()
{
    List1->clear();
}

std::optional<size_t> Form1::selectedListEntry() const
{
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return static_cast<size_t>(List1->row(selected.front()));
}

std::string Form1::excludeText1() const
{
    return Text3->text().toStdString();
}

std::string Form1::excludeText2() const
{
    return Text2->text().toStdString();
}

QPushButton* Form1::button(forms::Control control) const
{
    switch (control) {
    case forms::Control::AddDir: return Command7;
    case forms::Control::Cancel: return Command8;
    }
    return Command7;
}

void Form1::enableControl(forms::Control control, bool enabled)
{
    button(control)->setEnabled(enabled);
}

bool Form1::controlHasFocus(forms::Control control) const
{
    return focusWidget() == button(control);
}

void Form1::focusControl(forms::Control control)
{
    button(control)->setFocus();
}

} // namespace pilvane::ui
