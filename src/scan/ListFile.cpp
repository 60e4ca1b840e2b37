#include "ListFile.h"

#include "Platform.h"
#include "Text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>
#include <optional>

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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.ok = false;
        result.error = std::strerror(errno);
        return result;
    }
    LineCollector splitter(kMaxListEntries, kMaxListLineBytes);
    LineCollector::Fed fed = LineCollector::Fed::More;
    try {
        std::string chunk(64 * 1024, '\0');
        while (fed == LineCollector::Fed::More && in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            fed = splitter.feed(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
        }
    } catch (const std::ios_base::failure&) {
        in.setstate(std::ios::badbit);
    }
    if (fed == LineCollector::Fed::LongLine)
        result.longLine = splitter.lineNumber();
    result.entries = splitter.finish();
    for (std::string& entry : result.entries)
        entry = LocalBytesToUtf8(std::move(entry));
    if (in.bad()) {
        result.ok = false;
        result.error = "the file could not be read to its end";
    } else if (fed == LineCollector::Fed::Full) {
        result.ok = false;
        result.error = "the list is full (32,767 entries)";
    } else if (result.longLine != 0) {
        result.ok = false;
        result.error = "line " + std::to_string(result.longLine) + " is longer than 32,767 bytes";
    }
    return result;
}

bool WriteListFile(const std::filesystem::path& path, const std::vector<std::string>& entries, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    for (const std::string& entry : entries) {
        const std::optional<std::string> line = Utf8ToLocalBytes(entry);
        if (!line) {
            error = "the path " + entry + " has characters a list file cannot hold";
            return false;
        }
        out << *line << "\r\n";
        if (!out) {
            error = "write error";
            return false;
        }
    }
    out.close();
    if (!out) {
        error = "write error";
        return false;
    }
    return true;
}

} // namespace pilvane
