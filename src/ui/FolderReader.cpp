#include "FolderReader.h"

#include "Platform.h"

#include <QFile>
#include <QRegularExpression>

namespace pilvane::ui {

namespace fs = std::filesystem;

QString ErrorText(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

fs::path ToPath(const QString& text)
{
#ifdef _WIN32
    return fs::path(text.toStdWString());
#else
    return fs::path(QFile::encodeName(text).toStdString());
#endif
}

QString FromPath(const fs::path& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(path.native().c_str());
#endif
}

bool FolderReader::open(const QString& folder, QString& error)
{
    std::error_code ec;
    it_ = fs::directory_iterator(ToPath(folder), ec);
    if (ec) {
        error = ErrorText(ec);
        return false;
    }
    return true;
}

bool FolderReader::next(FolderEntry& entry, QString& error)
{
    if (!pendingError_.isEmpty()) {
        error = pendingError_;
        pendingError_.clear();
        return false;
    }
    if (it_ == fs::directory_iterator())
        return false;
    const fs::directory_entry& e = *it_;
    entry = FolderEntry();
    entry.name = FromPath(e.path().filename());
    std::error_code ec;
    const std::optional<bool> hidden = IsHidden(e.path());
    if (!hidden) {
        error = QStringLiteral("cannot read the attributes of ") + entry.name;
        return false;
    }
    entry.hidden = *hidden;
    // The type comes with the listing; only links cost a look at the target.
    const fs::file_status own = e.symlink_status(ec);
    if (ec) {
        error = entry.name + QStringLiteral(": ") + ErrorText(ec);
        return false;
    }
    fs::file_type type = own.type();
    if (type == fs::file_type::symlink) {
        entry.link = true;
        type = e.status(ec).type(); // a dangling link is neither file nor folder
        ec.clear();
    }
    entry.folder = type == fs::file_type::directory;
    entry.file = type == fs::file_type::regular;
    it_.increment(ec);
    if (ec) {
        // The entry in hand is good; the failure shows on the next call.
        pendingError_ = ErrorText(ec);
        it_ = fs::directory_iterator();
    }
    return true;
}

SystemFolders SystemFolders::Read(const QString& mountTable)
{
    QFile file(mountTable);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The kernel makes the table as it is read; its size says nothing.
    return Parse(file.readAll());
}

namespace {

// Mount points are written with blanks, tabs, line ends and backslashes as
// three octal digits after a backslash.
QString mountPath(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(c);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

} // namespace

SystemFolders SystemFolders::Parse(const QByteArray& mountTable)
{
    SystemFolders folders;
    for (const QByteArray& line : mountTable.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source options
        const QList<QByteArray> fields = line.simplified().split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 5 || dash + 1 >= fields.size())
            continue;
        const QString point = mountPath(fields[4]);
        if (IsSystemMount(fields[dash + 1], point))
            folders.mounts_.insert(point);
    }
    return folders;
}

bool SystemFolders::IsSystemMount(const QByteArray& type, const QString& mountPoint)
{
    static const QSet<QByteArray> pseudo = {
        "proc",     "sysfs",     "devtmpfs",  "devpts",   "cgroup",     "cgroup2",     "mqueue",   "debugfs",
        "tracefs",  "securityfs", "pstore",   "bpf",      "configfs",   "fusectl",     "hugetlbfs", "autofs",
        "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs",   "nfsd",        "devfs",    "usbfs"};
    if (pseudo.contains(type))
        return true;
    // Memory file systems hold run-time state under /run and the kernel's
    // trees; elsewhere (/tmp, say) they may hold the user's files.
    if (type == "tmpfs" || type == "ramfs") {
        for (const char* system : {"/run", "/dev", "/sys", "/proc"}) {
            const QString root = QString::fromLatin1(system);
            if (mountPoint == root || mountPoint.startsWith(root + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

bool SystemFolders::contains(QString folder) const
{
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return mounts_.contains(folder);
}

NamePattern::NamePattern(const QString& pattern) : pattern_(pattern)
{
    const QString rest = pattern.mid(1);
    suffixOnly_ = pattern.startsWith(QLatin1Char('*')) && !rest.contains(QLatin1Char('*')) &&
                  !rest.contains(QLatin1Char('?')) && !rest.contains(QLatin1Char('['));
    if (suffixOnly_)
        suffix_ = rest;
}

bool NamePattern::matches(const QString& name) const
{
    if (suffixOnly_)
        return name.endsWith(suffix_, Qt::CaseInsensitive);
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern_),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

} // namespace pilvane::ui
