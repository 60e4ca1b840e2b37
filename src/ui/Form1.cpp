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
    const auto& layout = forms::kMainWindow;
    setWindowTitle(QString::fromLatin1(layout.title));
    setFixedSize(Pixels(layout.client));
    // In the layout's order, so that where two overlap the later lies on top.
    for (const forms::MainControlLayout& c : layout.controls)
        controls_[static_cast<size_t>(c.id)] = Place(makeControl(c.id, c.container ? control(*c.container) : this), c);
    SetLayoutFonts(layout, controls_, font());
    // The frames lie behind the buttons drawn on them.
    for (const forms::MainControlLayout& c : layout.controls)
        if (c.kind == forms::Kind::Frame)
            control(c.id)->lower();

    const std::vector<forms::MainControl> order = layout.tabOrder();
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(control(order[i - 1]), control(order[i]));
    control(order.front())->setFocus();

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

// The Qt widget of each control of the layout, kept in the control's member.
QWidget* Form1::makeControl(forms::MainControl id, QWidget* parent)
{
    using C = forms::MainControl;
    switch (id) {
    case C::Label3: return Label3 = new QLabel(parent);
    case C::Drive1: return Drive1 = new DriveList(parent);
    case C::Dir1: return Dir1 = new FolderList(parent);
    case C::Command8: return Command8 = new WrapButton(parent);
    case C::Command7: return Command7 = new WrapButton(parent);
    case C::File1:
        File1 = new FileList(parent);
        File1->setPattern(QString::fromLatin1(forms::kBglPattern));
        return File1;
    case C::Label1: return Label1 = new QLabel(parent);
    case C::Command3: return Command3 = new WrapButton(parent);
    case C::Label2: return Label2 = new QLabel(parent);
    case C::List1:
        List1 = new QListWidget(parent);
        List1->setSelectionMode(QAbstractItemView::SingleSelection);
        List1->setSortingEnabled(false);
        List1->setUniformItemSizes(true);
        return List1;
    case C::Command6: return Command6 = new WrapButton(parent);
    case C::Label5: return Label5 = new QLabel(parent);
    case C::Text3: return Text3 = new QLineEdit(parent);
    case C::Label6: return Label6 = new QLabel(parent);
    case C::Text2: return Text2 = new QLineEdit(parent);
    case C::Command2: return Command2 = new WrapButton(parent);
    case C::Frame1: return Frame1 = MakeFrame(parent);
    case C::Command10: return Command10 = new WrapButton(parent);
    case C::Command9: return Command9 = new WrapButton(parent);
    case C::Frame2: return Frame2 = MakeFrame(parent);
    case C::Command11: return Command11 = new WrapButton(parent);
    case C::Command5: return Command5 = new WrapButton(parent);
    case C::Command4: return Command4 = new WrapButton(parent);
    case C::Command1: return Command1 = new WrapButton(parent);
    }
    return nullptr;
}

// A control in a font of its own follows the window's font when it changes.
void Form1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && controls_.front())
        SetLayoutFonts(forms::kMainWindow, controls_, font());
    QWidget::changeEvent(event);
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
    case forms::Control::SaveList: return Command4;
    case forms::Control::LoadList: return Command5;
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
