// Reads a folder entry by entry in the order the file system returns them,
// with what the browser and the folder search need to know of each entry.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <filesystem>
#include <memory>
#include <system_error>

namespace pilvane::ui {

struct FolderEntry {
    QString name;
    bool hidden = false;   // hidden or system entry
    bool folder = false;   // a folder, also behind a symbolic link
    bool file = false;     // a regular file, also behind a symbolic link
    bool link = false;     // the entry itself is a symbolic link
};

class FolderReader {
public:
    // False, with the reason in error, when the folder cannot be listed.
    bool open(const QString& folder, QString& error);
    // The next entry; false at the end or, with error set, when reading fails.
    bool next(FolderEntry& entry, QString& error);

private:
    std::filesystem::directory_iterator it_;
    QString pendingError_;
};

// "*" followed by a literal, matched without regard to letter case; other
// patterns use the usual wildcards.
class NamePattern {
public:
    explicit NamePattern(const QString& pattern);
    bool matches(const QString& name) const;

private:
    QString suffix_;
    bool suffixOnly_ = false;
    QString pattern_;
};

// The mount points of the kernel's pseudo file systems (processes, devices,
// kernel objects, run-time state), which a folder search treats as system
// folders and does not enter. Told apart by the mount's file-system type,
// from a mount table in the form of /proc/self/mountinfo.
class SystemFolders {
public:
    // Nothing when the table cannot be read (so nothing is left out).
    static SystemFolders Read(const QString& mountTable = QStringLiteral("/proc/self/mountinfo"));
    static SystemFolders Parse(const QByteArray& mountTable);
    static bool IsSystemMount(const QByteArray& type, const QString& mountPoint);
    // folder with or without a trailing separator.
    bool contains(QString folder) const;
    const QSet<QString>& mountPoints() const { return mounts_; }

private:
    QSet<QString> mounts_;
};

QString ErrorText(const std::error_code& ec);
std::filesystem::path ToPath(const QString& text);
QString FromPath(const std::filesystem::path& path);

} // namespace pilvane::ui
