// The drive, folder and file lists on the left of the main window. Drives
// are the mounted volumes (the root first); the folder list shows the path
// from the drive's root down to the current folder and the folders in it;
// the file list shows the current folder's files that match a pattern.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QStringList>
#include <QTreeWidget>

#include <string>

namespace pilvane::ui {

// Paths as the user sees them: the platform's separator, a trailing one only
// at a root.
QString NativePath(const QString& path);
QChar Separator();

class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    // The mounted volumes, the root (or the first drive letter) first.
    static QStringList MountedDrives();
    void setDrives(const QStringList& roots);
    QString drive() const;
    // Selects the drive holding path, without a change event.
    void showDriveOf(const QString& path);
    // Back to the drive that was shown before the last change.
    void revert();

signals:
    void driveChanged();

private:
    QString previous_;
    QString current_;
};

class FolderList : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Opens path below root (the drive); false, with the reason, when the
    // folder cannot be read; the list then stays as it was.
    bool setPath(const QString& path, const QString& root, QString& error);
    bool setPath(const QString& path, QString& error) { return setPath(path, root_, error); }
    // Opens the folder of an item, as a double-click or Enter does.
    void openItem(QTreeWidgetItem* item);

signals:
    void pathChanged();                                    // the current folder changed
    void unreadable(const QString& path, const QString& reason); // a folder could not be opened

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString path_;
    QString root_;
};

class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    void setPattern(const QString& pattern) { pattern_ = pattern; }
    // Lists folder's plain files that match the pattern; false, with the
    // reason, when the folder cannot be read (the list is then empty).
    bool setFolder(const QString& folder, QString& error);
    // The file's name as the folder holds it (the row shows it on one line).
    static std::string name(const QListWidgetItem* item);

private:
    QString folder_;
    QString pattern_ = QStringLiteral("*.bgl");
};

} // namespace pilvane::ui
