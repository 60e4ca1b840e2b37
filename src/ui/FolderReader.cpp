#include "FolderReader.h"

#include <QFile>
#include <QRegularExpression>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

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
#ifdef _WIN32
    const DWORD attrs = GetFileAttributesW(e.path().c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        error = QStringLiteral("cannot read the attributes of ") + entry.name;
        return false;
    }
    entry.hidden = (attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    entry.hidden = entry.name.startsWith(QLatin1Char('.'));
#endif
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
