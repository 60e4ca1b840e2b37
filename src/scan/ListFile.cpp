#include "ListFile.h"

#include "Platform.h"
#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace pilvane {

namespace {

// Splits list bytes into lines as they arrive, so a huge file costs no more
// than the lines kept, and a line over the limit is refused before it is
// held whole.
class LineCollector {
public:
    enum class Fed { More, Full, LongLine };

    LineCollector(size_t maxLines, size_t maxLineBytes) : maxLines_(maxLines), maxLineBytes_(maxLineBytes) {}

    // Stops at the first line the list cannot take: one more than it holds,
    // or one longer than a line may be.
    Fed feed(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const CrLineSplitter::Piece piece = splitter_.next(bytes);
            bytes.remove_prefix(piece.used);
            if (piece.text.empty() && !piece.ended)
                continue; // only the line feed of the last line end
            if (lines_.size() >= maxLines_)
                return Fed::Full;
            if (piece.text.size() > maxLineBytes_ - line_.size()) {
                line_.clear(); // no entry, and no memory kept for it
                line_.shrink_to_fit();
                open_ = false;
                return Fed::LongLine;
            }
            line_.append(piece.text);
            open_ = !piece.ended;
            if (piece.ended) {
                lines_.push_back(std::move(line_));
                line_.clear();
            }
        }
        return Fed::More;
    }

    // The number (from 1) of the line being read.
    size_t lineNumber() const { return lines_.size() + 1; }

    std::vector<std::string> finish()
    {
        if (open_)
            lines_.push_back(std::move(line_));
        open_ = false;
        return std::move(lines_);
    }

private:
    size_t maxLines_;
    size_t maxLineBytes_;
    CrLineSplitter splitter_;
    std::vector<std::string> lines_;
    std::string line_;
    bool open_ = false; // a line has begun and has no end yet
};

} // namespace

std::vector<std::string> ParseListText(const std::string& bytes)
{
    LineCollector splitter(std::numeric_limits<size_t>::max(), std::numeric_limits<size_t>::max());
    splitter.feed(bytes);
    return splitter.finish();
}

ListFileResult ReadListFile(const std::filesystem::path& path)
{
    ListFileResult result;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        result.ok = false;
        result.error = "it is a folder, not a list file";
        return result;
    }
    // Opened without blocking, and only a regular file: a FIFO or a device
    // typed into the dialog would wait or never end.
    RandomAccessFile file;
    std::string openError;
    if (!file.open(path, openError)) {
        result.ok = false;
        result.error = openError;
        return result;
    }
    // Read up to the size the file had when opened, never to an end that
    // may not come: the kernel's files (/proc/kmsg, say) call themselves
    // regular with a size of 0 and may block or run on for ever, and a file
    // that grows meanwhile is taken as it was.
    LineCollector splitter(kMaxListEntries, kMaxListLineBytes);
    LineCollector::Fed fed = LineCollector::Fed::More;
    bool readFailed = false;
    std::string chunk(64 * 1024, '\0');
    for (uint64_t at = 0; fed == LineCollector::Fed::More && at < file.size();) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), file.size() - at));
        const int64_t got = file.readAt(at, chunk.data(), want);
        if (got < 0)
            readFailed = true;
        if (got <= 0)
            break; // refused, or the file shrank since it was opened
        at += static_cast<uint64_t>(got);
        fed = splitter.feed(std::string_view(chunk.data(), static_cast<size_t>(got)));
    }
    if (fed == LineCollector::Fed::LongLine)
        result.longLine = splitter.lineNumber();
    result.entries = splitter.finish();
    for (std::string& entry : result.entries)
        entry = LocalBytesToUtf8(std::move(entry));
    if (readFailed) {
        result.ok = false;
        result.error = "the file could not be read to its end";
    } else if (fed == LineCollector::Fed::Full) {
        result.ok = false;
        result.full = true;
        result.error = "the list is full (32,767 entries)";
    } else if (result.longLine != 0) {
        result.ok = false;
        result.error = "line " + std::to_string(result.longLine) + " is longer than 32,767 bytes";
    }
    return result;
}

namespace {

namespace fs = std::filesystem;

// Why a file step failed, in the user's words, where there are plainer
// words than the system's.
std::optional<std::string> plainReason(int error)
{
    const std::error_condition code = std::generic_category().default_error_condition(error);
    if (code == std::errc::no_space_on_device)
        return "the disk is full";
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted)
        return "permission denied";
    if (code == std::errc::read_only_file_system)
        return "the disk is read-only";
    if (code == std::errc::is_a_directory)
        return "a folder has that name";
    if (code == std::errc::file_too_large)
        return "the file would be larger than the system allows";
#ifdef EDQUOT
    if (error == EDQUOT)
        return "the disk quota is used up";
#endif
    return std::nullopt;
}

std::string reasonFor(int error)
{
    if (std::optional<std::string> plain = plainReason(error))
        return *plain;
    return error != 0 ? std::generic_category().message(error) : "write error";
}

// The file a path names after its links: saving through a link replaces
// the file it names and leaves the link as it is. A link to nothing names
// the file to make.
bool resolveLinks(fs::path& path, std::string& error)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec))
            return true;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            error = reasonFor(ec.value());
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = "too many links";
    return false;
}

// A name beside target that nothing holds yet; a file left there by an
// earlier run is never ours to overwrite.
fs::path workFileFor(const fs::path& target)
{
    for (int n = 0;; ++n) {
        // Appended piece by piece: GCC 12's MinGW build at -O3 warns falsely
        // about a string built with +.
        std::string suffix;
        if (n > 0) {
            suffix += '.';
            suffix += std::to_string(n);
        }
        suffix += ".part";
        fs::path candidate = target;
        candidate += suffix;
        std::error_code ec;
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found || n == 999)
            return candidate;
    }
}

// Whether the file in place may be written, asked by opening it for
// writing without changing it: a read-only file (or, for root, an immutable
// one) keeps its content, as it would if it were written over directly.
bool mayWrite(const fs::path& target, std::string& error)
{
    errno = 0;
    std::ofstream probe(target, std::ios::binary | std::ios::app);
    if (probe)
        return true;
    error = reasonFor(errno);
    return false;
}

bool writeWorkFile(const fs::path& workFile, const std::vector<std::string>& lines, std::string& error)
{
    errno = 0;
    std::ofstream out(workFile, std::ios::binary | std::ios::trunc);
    if (!out) {
        const int why = errno;
        std::error_code ec;
        const fs::path folder = workFile.has_parent_path() ? workFile.parent_path() : fs::path(".");
        if (why == ENOENT)
            error = fs::is_directory(folder, ec) ? "no file can be made in its folder" : "its folder does not exist";
        else
            error = reasonFor(why);
        return false;
    }
    for (const std::string& line : lines) {
        errno = 0;
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.write("\r\n", 2);
        if (!out) {
            error = reasonFor(errno);
            return false;
        }
    }
    errno = 0;
    out.close();
    if (!out) {
        error = reasonFor(errno);
        return false;
    }
    return true;
}

} // namespace

bool WriteListFile(const std::filesystem::path& path, const std::vector<std::string>& entries, std::string& error)
{
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const std::string& entry : entries) {
        std::optional<std::string> line = Utf8ToLocalBytes(entry);
        if (!line) {
            error = "the path " + entry + " has characters a list file cannot hold";
            return false;
        }
        lines.push_back(std::move(*line));
    }
    fs::path target = path;
    if (!resolveLinks(target, error))
        return false;
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    if (old.type() == fs::file_type::none) {
        error = reasonFor(ec.value());
        return false;
    }
    const bool replacing = old.type() != fs::file_type::not_found;
    if (old.type() == fs::file_type::directory) {
        error = "a folder has that name";
        return false;
    }
    // A device or FIFO in the name's place is no list file, and renaming
    // over it would take it away.
    if (replacing && old.type() != fs::file_type::regular) {
        error = "it is not a regular file";
        return false;
    }
    if (replacing && !mayWrite(target, error))
        return false;

    // The old list stays whole until the new one is complete on disk; then
    // the new one takes its place in one step.
    const fs::path workFile = workFileFor(target);
    if (!writeWorkFile(workFile, lines, error)) {
        fs::remove(workFile, ec);
        return false;
    }
    std::string why;
    errno = 0;
    const bool ok = (!replacing || CopyFileOwnerAndMode(target, workFile, why)) && FlushFileToDisk(workFile, why) &&
                    ReplaceFileAtomically(workFile, target, why);
    if (!ok) {
        // The steps word their own failures; a full disk, say, in plainer words.
        const std::optional<std::string> plain = plainReason(errno);
        fs::remove(workFile, ec);
        error = plain ? *plain : why;
        return false;
    }
    return true;
}

} // namespace pilvane
