/*
 * Fills and steers the three widgets of a file browser: a box of drives, a tree of folders and a
 * list of files. Paths pass through NativePath before they are stored or compared, so one folder
 * has one spelling. The widgets never call each other. A change of drive or folder goes out as a
 * signal, a failed read as a signal or as false with an error text, and the owner has to pass it
 * on.
 */
#include "Browser.h"

#include "FolderChain.h"
#include "FolderReader.h"
#include "ShownText.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>

namespace pilvane::ui {

namespace {

constexpr int kPathRole = Qt::UserRole;
// Shares its number with kPathRole without a clash, since one is set on tree items and the other
// on list items.
constexpr int kNameRole = Qt::UserRole; // File1: the name's bytes

bool nameLess(const QString& a, const QString& b)
{
    // Case decides only between names that are otherwise equal: "Abc" and "abc" compare as 0, then
    // "Abc" comes first because 'A' sorts below 'a'.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// How the system writes paths.
forms::PathStyle pathStyle()
{
    return Separator() == QLatin1Char('\\') ? forms::kWindowsPaths : forms::kPosixPaths;
}

bool isBelow(const QString& path, const QString& root)
{
    return forms::IsBelow(path.toStdString(), root.toStdString(), pathStyle());
}

} // namespace

QChar Separator()
{
    return QDir::separator();
}

QString NativePath(const QString& path)
{
    // cleanPath works on forward slashes, so separators are converted before it and turned back
    // after it.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(path)));
}

// ---- drives -------------------------------------------------------------

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        // Keeps the drive that was shown before, which revert() goes back to if the new one turns
        // out to be unusable.
        previous_ = current_;
        current_ = drive();
        emit driveChanged();
    });
}

QStringList DriveList::MountedDrives()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || !QFileInfo(volume.rootPath()).isDir())
            continue;
        const QString root = NativePath(volume.rootPath());
        if (!roots.contains(root))
            roots << root;
    }
    const QString top = NativePath(QDir::rootPath());
    std::sort(roots.begin(), roots.end(), [&](const QString& a, const QString& b) {
        // The system's root comes first, whatever its name; the rest follow by name.
        if ((a == top) != (b == top))
            return a == top;
        return nameLess(a, b);
    });
    if (roots.isEmpty())
        roots << top;
    return roots;
}

void DriveList::setDrives(const QStringList& roots)
{
    // With signals blocked the constructor's handler does not run, so current_ and previous_ must
    // be set by hand below.
    const QSignalBlocker quiet(this);
    clear();
    addItems(roots);
    current_ = previous_ = drive();
}

QString DriveList::drive() const
{
    return currentText();
}

void DriveList::showDriveOf(const QString& path)
{
    const QString p = NativePath(path);
    int best = -1;
    // Roots can nest, so the longest match wins: /media/usb/a lies below both / and /media/usb,
    // and the second is chosen.
    for (int i = 0; i < count(); ++i)
        if (isBelow(p, itemText(i)) && (best < 0 || itemText(i).size() > itemText(best).size()))
            best = i;
    const QSignalBlocker quiet(this);
    if (best < 0) {
        addItem(NativePath(QDir(p).rootPath()));
        best = count() - 1;
    }
    setCurrentIndex(best);
    current_ = previous_ = drive();
}

void DriveList::revert()
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(findText(previous_));
    // Both fields now agree, so a second revert() changes nothing.
    current_ = previous_;
}

// ---- folders ------------------------------------------------------------

FolderList::FolderList(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(10);
    setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { openItem(item); });
}

bool FolderList::setPath(const QString& path, const QString& root, QString& error)
{
    const QString p = NativePath(path);
    std::vector<std::string> subFolders;
    std::string reason;
    // Read before anything is cleared: on failure the old rows, path_ and root_ all stay.
    if (!forms::ListSubFolders(p.toStdString(), subFolders, reason)) {
        error = QString::fromStdString(reason);
        return false;
    }
    const forms::FolderChain chain =
        forms::ChainOfFolders(p.toStdString(), NativePath(root).toStdString(), subFolders, pathStyle());

    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    std::vector<QTreeWidgetItem*> items; // each row's item; a row hangs below the last open one
    QTreeWidgetItem* parent = nullptr;
    // An open row becomes the parent of the rows after it, closed rows stay siblings. With A open,
    // B open, C and D closed, B hangs below A, and C and D both below B.
    for (const forms::FolderRow& row : chain.rows) {
        const QStringList text(QString::fromStdString(row.name));
        auto* item = parent ? new QTreeWidgetItem(parent, text) : new QTreeWidgetItem(this, text);
        item->setData(0, kPathRole, QString::fromStdString(row.path));
        item->setIcon(0, row.open ? open : closed);
        if (row.open)
            parent = item;
        items.push_back(item);
    }
    QTreeWidgetItem* current = items[chain.current];
    expandAll();
    setCurrentItem(current);
    scrollToItem(current, QAbstractItemView::PositionAtTop);

    const QString r = QString::fromStdString(chain.root);
    const bool changed = p != path_;
    path_ = p;
    root_ = r;
    // Sent last, so that slots already see the new path_ and root_. Setting the same path again
    // rereads the rows silently.
    if (changed)
        emit pathChanged();
    return true;
}

void FolderList::openItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Copied out first, because setPath() deletes the tree's items, this one included.
    const QString target = item->data(0, kPathRole).toString();
    QString error;
    if (!setPath(target, error))
        emit unreadable(target, error);
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openItem(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---- files --------------------------------------------------------------

FileList::FileList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

bool FileList::setFolder(const QString& folder, QString& error)
{
    // Unlike FolderList::setPath, this switches before reading: after a failure the list is empty
    // and folder_ is already the new folder.
    folder_ = NativePath(folder);
    clear();
    std::vector<std::string> names;
    std::string reason;
    if (!forms::ListFiles(folder_.toStdString(), forms::NamePattern(pattern_.toStdString()), names, reason)) {
        error = QString::fromStdString(reason);
        return false;
    }
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(QString::fromStdString(forms::OneLineText(name)), this);
        // The shown text may differ from the real name, so the exact bytes are kept beside it.
        item->setData(kNameRole, QByteArray::fromStdString(name));
    }
    return true;
}

// Use this, not the item's text, to build a path; item must not be null.
std::string FileList::name(const QListWidgetItem* item)
{
    return item->data(kNameRole).toByteArray().toStdString();
}

} // namespace pilvane::ui
