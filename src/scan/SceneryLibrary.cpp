#include "SceneryLibrary.h"

#include "Platform.h"
#include "Text.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <utility>

namespace pilvane {

namespace {

namespace fs = std::filesystem;

constexpr size_t kReadPieceBytes = 64 * 1024;
// Past these the caches start again: a library that names many huge folders
// then costs time, never memory.
constexpr size_t kMaxCachedFolderNames = 200 * 1000;
constexpr size_t kMaxCachedLocalBytes = 4 * 1024 * 1024;

// The messages below name these limits.
static_assert(kMaxSceneryLibraryBytes == 16 * 1024 * 1024 && kMaxSceneryLineBytes == 32768);
static_assert(kMaxSceneryAreas == 32767 && kMaxSceneryLayer == 32767 && kMaxListEntries == 32767);
static_assert(kMaxSceneryFolderDepth == 256);

// The blanks around a key, a value or a section's name.
constexpr std::string_view kBlanks = " \t";

// A text from the library or the disk as a message shows it: on one line,
// its control characters as symbols, cut to a readable length.
std::string shown(std::string_view text)
{
    return ShortenForMessage(ShownOnOneLine(text));
}

std::string shownPath(const fs::path& path)
{
    return shown(PathToUtf8(path));
}

// A value with its blanks and a trailing `;` comment taken off.
std::string_view plainValue(std::string_view value)
{
    return Trimmed(value.substr(0, value.find(';')), kBlanks);
}

enum class LayerRead { Number, OutOfRange, NotANumber };

// A layer as the simulator reads it: blanks, a leading '+' and a comment
// after it are allowed.
LayerRead readLayer(std::string_view value, int& layer)
{
    value = plainValue(value);
    if (value.starts_with('+'))
        value.remove_prefix(1);
    long long n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || end != value.data() + value.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range))
        return LayerRead::NotANumber;
    if (ec == std::errc::result_out_of_range || n < 1 || n > kMaxSceneryLayer)
        return LayerRead::OutOfRange;
    layer = static_cast<int>(n);
    return LayerRead::Number;
}

// Active as the simulator reads it; nothing when it cannot be read.
std::optional<bool> readActive(std::string_view value)
{
    value = plainValue(value);
    if (EqualNoCaseAscii(value, "TRUE") || value == "1")
        return true;
    if (EqualNoCaseAscii(value, "FALSE") || value == "0")
        return false;
    return std::nullopt;
}

bool isFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool isWindowsFullPath(std::string_view t)
{
    const bool drive = t.size() >= 2 && t[1] == ':' && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'));
    return drive || t.starts_with("\\\\") || t.starts_with("//");
}

std::vector<std::string_view> pathParts(std::string_view path)
{
    return Split(path, "\\/", EmptyPieces::Drop);
}

// Subfolders found by name in any letter case, as FindNameNoCase finds them
// (the exact spelling first, else the first in name order), each folder
// listed once however many areas pass through it.
class FolderIndex {
public:
    std::optional<fs::path> find(const fs::path& folder, std::string_view name)
    {
        if (name.find('\0') != std::string_view::npos)
            return std::nullopt; // no name holds one, and the system would cut the path there
        auto it = listings_.find(folder.native());
        if (it == listings_.end()) {
            Listing listing = list(folder);
            if (cachedNames_ + listing.names.size() > kMaxCachedFolderNames) {
                listings_.clear();
                cachedNames_ = 0;
            }
            cachedNames_ += listing.names.size();
            it = listings_.emplace(folder.native(), std::move(listing)).first;
        }
        const Listing& listing = it->second;
        if (!listing.listed) {
            // A folder that can be searched but not listed.
            fs::path exact = folder / PathFromUtf8(std::string(name));
            return isFolder(exact) ? std::optional<fs::path>(std::move(exact)) : std::nullopt;
        }
        const std::string key = NameKeyNoCase(name);
        const auto [first, last] = std::equal_range(listing.names.begin(), listing.names.end(), Named{key, {}},
                                                    [](const Named& a, const Named& b) { return a.key < b.key; });
        if (first == last)
            return std::nullopt;
        const auto exact = std::find_if(first, last, [&](const Named& n) { return n.name == name; });
        return folder / PathFromUtf8(exact != last ? exact->name : first->name);
    }

private:
    struct Named {
        std::string key, name;
    };
    struct Listing {
        bool listed = false;
        std::vector<Named> names; // subfolders, by key and then by name
    };

    static Listing list(const fs::path& folder)
    {
        Listing listing;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        listing.listed = !ec;
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code typeEc;
            if (!it->is_directory(typeEc))
                continue;
            std::string name = PathToUtf8(it->path().filename());
            listing.names.push_back({NameKeyNoCase(name), std::move(name)});
        }
        std::sort(listing.names.begin(), listing.names.end(),
                  [](const Named& a, const Named& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; });
        return listing;
    }

    std::unordered_map<fs::path::string_type, Listing> listings_;
    size_t cachedNames_ = 0;
};

// The names of the *.bgl files directly in the folder, in name order: upper
// case first, so that the order does not hang on how a name is spelt. At
// most limit of them are kept, and one more when there are more.
std::vector<std::string> bglNames(const fs::path& folder, size_t limit)
{
    struct Named {
        std::string name;
        bool operator<(const Named& o) const { return FileNameLess(name, o.name); }
    };
    std::vector<Named> names;
    const auto keepFirst = [&](size_t n) {
        if (names.size() <= n)
            return;
        std::nth_element(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(n), names.end());
        names.resize(n);
    };
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc))
            continue;
        std::string name = PathToUtf8(it->path().filename());
        if (name.size() <= 4 || !NamesEqualNoCase(std::string_view(name).substr(name.size() - 4), ".bgl"))
            continue;
        names.push_back({std::move(name)});
        // Only the first ones can reach the list; the rest need no memory.
        if (names.size() >= 2 * (limit + 1))
            keepFirst(limit + 1);
    }
    keepFirst(limit + 1);
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    out.reserve(names.size());
    for (Named& n : names)
        out.push_back(std::move(n.name));
    return out;
}

enum class Encoding { Cp1252, Utf8, Utf16Le, Utf16Be };

// UTF-16 code units (two bytes each) as UTF-8; a surrogate without its
// partner becomes U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool littleEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    const auto unit = [&](size_t i) {
        const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        return static_cast<char16_t>(littleEndian ? a | b << 8 : a << 8 | b);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += unit(i);
    return Utf16ToUtf8(units);
}

// One area as its section holds it; the first of two equal keys counts, as
// Windows reads such files.
struct Area {
    std::string section; // the name in brackets
    std::optional<std::string> title, local, remote, active, layer;
};

// What became of an area: a scenery folder to list, or a note.
struct Placed {
    int layer = 0;
    std::string sceneryFolder; // UTF-8; empty: left out, see note
    SceneryNote note;
};

// Takes the library's bytes as they come, line by line, and places each
// area when its section ends, so that no more than one line and one area
// are held as text.
class LibraryParser {
public:
    LibraryParser(fs::path simFolder, const WindowsPathResolver& resolve)
        : simFolder_(std::move(simFolder)), resolve_(resolve)
    {
    }

    // False once the library is refused: reading may stop.
    bool feed(std::string_view bytes)
    {
        if (!error_.empty())
            return false;
        total_ += bytes.size();
        if (total_ > kMaxSceneryLibraryBytes)
            return fail(tooLarge());
        if (!encoding_) {
            const size_t take = std::min(bytes.size(), size_t(3) - start_.size());
            start_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (start_.size() < 3)
                return true;
            chooseEncoding();
        }
        takeBytes(bytes);
        return error_.empty();
    }

    bool fail(std::string error)
    {
        if (error_.empty())
            error_ = std::move(error);
        return false;
    }

    static std::string tooLarge() { return "it is larger than 16 MiB, far too large for a scenery library"; }

    SceneryLibrary finish()
    {
        if (!encoding_)
            chooseEncoding();
        if (error_.empty() && !line_.empty())
            endLine();
        if (error_.empty())
            closeArea();
        if (error_.empty() && areas_ == 0)
            fail("it holds no [Area] sections; is it a scenery library?");
        SceneryLibrary library;
        if (!error_.empty()) {
            library.ok = false;
            library.error = std::move(error_);
            return library;
        }
        // Areas of one layer keep the order of the file.
        std::stable_sort(placed_.begin(), placed_.end(),
                         [](const Placed& a, const Placed& b) { return a.layer > b.layer; });
        // Where each folder's files stand in the list, for areas that name it again.
        std::unordered_map<std::string, std::pair<size_t, size_t>> listed;
        for (Placed& p : placed_) {
            if (p.sceneryFolder.empty()) {
                library.notes.push_back(std::move(p.note));
                continue;
            }
            const size_t room = kMaxListEntries - library.files.size();
            const auto seen = listed.find(p.sceneryFolder);
            size_t count = 0;
            if (seen != listed.end()) {
                const auto [start, n] = seen->second;
                count = n;
                for (size_t i = start; i < start + std::min(n, room); ++i) {
                    std::string again = library.files[i];
                    library.files.push_back(std::move(again));
                }
            } else {
                const fs::path folder = PathFromUtf8(p.sceneryFolder);
                const std::vector<std::string> names = bglNames(folder, kMaxListEntries);
                const size_t start = library.files.size();
                count = names.size();
                for (size_t i = 0; i < std::min(count, room); ++i)
                    library.files.push_back(PathToUtf8(folder / PathFromUtf8(names[i])));
                listed.emplace(p.sceneryFolder, std::make_pair(start, count));
            }
            if (count > room) {
                library.ok = false;
                library.full = true;
                library.error = "the scenery library names more than 32,767 files, more than the list can hold";
                return library;
            }
        }
        return library;
    }

private:
    void chooseEncoding()
    {
        std::string_view start = start_;
        if (start.starts_with("\xEF\xBB\xBF")) {
            encoding_ = Encoding::Utf8;
            start.remove_prefix(3);
        } else if (start.starts_with("\xFF\xFE")) {
            encoding_ = Encoding::Utf16Le;
            start.remove_prefix(2);
        } else if (start.starts_with("\xFE\xFF")) {
            encoding_ = Encoding::Utf16Be;
            start.remove_prefix(2);
        } else {
            encoding_ = Encoding::Cp1252;
        }
        takeBytes(start);
    }

    // Lines end at CR LF, LF or CR alone, in bytes or in UTF-16 units.
    void takeBytes(std::string_view bytes)
    {
        if (*encoding_ == Encoding::Cp1252 || *encoding_ == Encoding::Utf8) {
            while (!bytes.empty() && error_.empty()) {
                if (std::exchange(afterCr_, false) && bytes.front() == '\n') {
                    bytes.remove_prefix(1);
                    continue;
                }
                const size_t end = bytes.find_first_of("\r\n");
                if (!append(bytes.substr(0, end)) || end == std::string_view::npos)
                    return;
                afterCr_ = bytes[end] == '\r';
                bytes.remove_prefix(end + 1);
                endLine();
            }
            return;
        }
        const bool little = *encoding_ == Encoding::Utf16Le;
        for (size_t i = 0; i < bytes.size() && error_.empty(); ++i) {
            if (!oddByte_) {
                oddByte_ = bytes[i];
                continue;
            }
            const char pair[2] = {*oddByte_, bytes[i]};
            oddByte_.reset();
            const auto lo = static_cast<uint8_t>(pair[little ? 0 : 1]), hi = static_cast<uint8_t>(pair[little ? 1 : 0]);
            const bool cr = hi == 0 && lo == '\r', lf = hi == 0 && lo == '\n';
            if (std::exchange(afterCr_, false) && lf)
                continue;
            if (cr || lf) {
                afterCr_ = cr;
                endLine();
            } else {
                append(std::string_view(pair, 2));
            }
        }
    }

    bool append(std::string_view bytes)
    {
        if (bytes.size() > kMaxSceneryLineBytes - line_.size())
            return fail("line " + std::to_string(lines_ + 1) +
                        " is longer than 32,768 bytes, far too long for a scenery library");
        line_.append(bytes);
        return true;
    }

    void endLine()
    {
        ++lines_;
        std::string text;
        switch (*encoding_) {
        case Encoding::Cp1252: text = Cp1252ToUtf8(line_); break;
        case Encoding::Utf8: text = ToValidUtf8(line_); break;
        case Encoding::Utf16Le: text = utf16ToUtf8(line_, true); break;
        case Encoding::Utf16Be: text = utf16ToUtf8(line_, false); break;
        }
        line_.clear();
        takeLine(text);
    }

    void takeLine(std::string_view line)
    {
        line = Trimmed(line, kBlanks);
        if (line.empty() || line.front() == ';')
            return;
        if (line.front() == '[') {
            closeArea();
            const size_t close = line.find(']');
            const std::string_view name =
                Trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1), kBlanks);
            if (name.size() > 5 && EqualNoCaseAscii(name.substr(0, 5), "area.")) {
                if (areas_ == kMaxSceneryAreas) {
                    fail("it has more than 32,767 areas, far more than a scenery library holds");
                    return;
                }
                ++areas_;
                area_.emplace();
                area_->section = name;
            }
            return;
        }
        const size_t eq = line.find('=');
        if (!area_ || eq == std::string_view::npos)
            return;
        const std::string_view key = Trimmed(line.substr(0, eq), kBlanks);
        const std::string_view value = Trimmed(line.substr(eq + 1), kBlanks);
        const std::pair<const char*, std::optional<std::string>*> fields[] = {
            {"Title", &area_->title},   {"Local", &area_->local}, {"Remote", &area_->remote},
            {"Active", &area_->active}, {"Layer", &area_->layer},
        };
        for (const auto& [name, field] : fields)
            if (EqualNoCaseAscii(key, name) && !*field)
                *field = std::string(value);
    }

    void closeArea()
    {
        if (!area_)
            return;
        Area& a = *area_;
        Placed p;
        int layer = 0;
        std::string layerProblem;
        if (a.layer) {
            const std::string written = "Layer=" + shown(*a.layer);
            switch (readLayer(*a.layer, layer)) {
            case LayerRead::Number: break;
            case LayerRead::NotANumber: layerProblem = "cannot read " + written + ": not a number"; break;
            case LayerRead::OutOfRange:
                layerProblem = "cannot read " + written + ": not a layer from 1 to 32767";
                break;
            }
        } else if (readLayer(a.section.substr(5), layer) != LayerRead::Number) {
            layerProblem = "no Layer, and [" + shown(a.section) + "] names no layer from 1 to 32767";
        }
        p.layer = layerProblem.empty() ? layer : 0;
        p.note.layer = p.layer;

        const std::optional<bool> active = a.active ? readActive(*a.active) : true;
        if (!active) {
            p.note.reason = "cannot read Active=" + shown(*a.active) + ": neither TRUE nor FALSE";
        } else if (!*active) {
            p.note.reason = "not active";
        } else if (!layerProblem.empty()) {
            p.note.reason = std::move(layerProblem);
        } else if (!a.local || a.local->empty()) {
            p.note.reason =
                a.remote && !a.remote->empty() ? "only a remote folder (" + shown(*a.remote) + ")" : "no local folder";
        } else {
            p.sceneryFolder = sceneryFolder(*a.local, p.note.reason);
        }
        if (p.sceneryFolder.empty())
            p.note.title = ShortenForMessage(a.title.value_or(""));
        // Kept for every area: without the room their building left.
        p.note.title.shrink_to_fit();
        p.note.reason.shrink_to_fit();
        p.sceneryFolder.shrink_to_fit();
        placed_.push_back(std::move(p));
        area_.reset();
    }

    // The scenery folder of a Local folder (UTF-8), or empty with the
    // reason; once per Local text.
    std::string sceneryFolder(const std::string& local, std::string& reason)
    {
        if (const auto it = locals_.find(local); it != locals_.end()) {
            reason = it->second.second;
            return it->second.first;
        }
        std::string folder = resolveLocal(local, reason);
        const size_t bytes = local.size() + folder.size() + reason.size();
        if (localBytes_ + bytes > kMaxCachedLocalBytes) {
            locals_.clear();
            localBytes_ = 0;
        }
        localBytes_ += bytes;
        locals_.emplace(local, std::make_pair(folder, reason));
        return folder;
    }

    std::string resolveLocal(const std::string& local, std::string& reason)
    {
        const std::string named = "the folder " + shown(local);
        const std::vector<std::string_view> parts = pathParts(local);
        if (parts.size() > kMaxSceneryFolderDepth) {
            reason = named + " is more than 256 folders deep";
            return {};
        }
        fs::path folder;
        if (isWindowsFullPath(local)) {
            // A NUL would cut the path short where the system reads it.
            const std::optional<fs::path> at =
                local.find('\0') == std::string::npos ? windowsFolder(local) : std::nullopt;
            if (!at) {
                reason = named + " is missing";
                return {};
            }
            folder = *at;
            if (!isFolder(folder)) {
                reason = named + " is missing (looked for " + shownPath(folder) + ")";
                return {};
            }
        } else {
            folder = simFolder_;
            if (local.starts_with('\\') || local.starts_with('/'))
                folder = kPathSeparator == '\\' ? simFolder_.root_path() : fs::path("/");
            // Names the folder does not hold go on as written, unlooked-for:
            // nothing lies below a missing folder.
            size_t unfound = 0;
            for (const std::string_view part : parts) {
                if (part == ".")
                    continue;
                if (part == "..") {
                    folder = folder.parent_path();
                    if (unfound > 0)
                        --unfound;
                    continue;
                }
                std::optional<fs::path> found;
                if (unfound == 0)
                    found = index_.find(folder, part);
                if (found) {
                    folder = std::move(*found);
                } else {
                    folder /= PathFromUtf8(std::string(part));
                    ++unfound;
                }
            }
            if (unfound > 0 || !isFolder(folder)) {
                reason = named + " is missing (looked for " + shownPath(folder) + ")";
                return {};
            }
        }
        const std::optional<fs::path> scenery = index_.find(folder, "scenery");
        if (!scenery) {
            reason = named + " has no scenery folder (looked in " + shownPath(folder) + ")";
            return {};
        }
        return PathToUtf8(*scenery);
    }

    std::optional<fs::path> windowsFolder(const std::string& local)
    {
        if (resolve_)
            return resolve_(local);
        if constexpr (kPathSeparator == '\\')
            return PathFromUtf8(local);
        return std::nullopt;
    }

    fs::path simFolder_;
    const WindowsPathResolver& resolve_;

    std::optional<Encoding> encoding_;
    std::string start_; // the first bytes, until they tell the encoding
    std::optional<char> oddByte_;
    bool afterCr_ = false;
    std::string line_; // the bytes of the line being read
    size_t lines_ = 0;
    uint64_t total_ = 0;
    std::string error_;

    std::optional<Area> area_;
    size_t areas_ = 0;
    std::vector<Placed> placed_;
    FolderIndex index_;
    std::unordered_map<std::string, std::pair<std::string, std::string>> locals_; // scenery folder, reason
    size_t localBytes_ = 0;
};

} // namespace

SceneryLibrary ParseSceneryLibrary(std::string_view bytes, const fs::path& simFolder,
                                   const WindowsPathResolver& resolve)
{
    LibraryParser parser(simFolder, resolve);
    parser.feed(bytes);
    return parser.finish();
}

SceneryLibrary ReadSceneryLibrary(const std::filesystem::path& cfg, const WindowsPathResolver& resolve,
                                  const std::filesystem::path& simFolder)
{
    const auto refused = [](std::string error) {
        SceneryLibrary library;
        library.ok = false;
        library.error = std::move(error);
        return library;
    };
    // Opened as a regular file only, judged by the handle itself: a FIFO or
    // a device in the file's place is refused, never waited on or read.
    RandomAccessFile file;
    std::string error;
    if (!file.open(cfg, error))
        return refused(error);
    if (file.size() > kMaxSceneryLibraryBytes)
        return refused(LibraryParser::tooLarge());
    LibraryParser parser(simFolder.empty() ? cfg.parent_path() : simFolder, resolve);
    std::string piece(kReadPieceBytes, '\0');
    // The file may grow while it is read; feed stops it at the same limit.
    for (uint64_t at = 0;;) {
        const int64_t got = file.readAt(at, piece.data(), piece.size());
        if (got < 0)
            parser.fail("it could not be read to its end");
        if (got <= 0 || !parser.feed(std::string_view(piece.data(), static_cast<size_t>(got))))
            break;
        at += static_cast<uint64_t>(got);
    }
    return parser.finish();
}

std::string SceneryNoteLine(const SceneryNote& note)
{
    const std::string layer = note.layer > 0 ? std::to_string(note.layer) : "?";
    return "Area \"" + shown(note.title) + "\" (layer " + layer + "): " + ShownOnOneLine(note.reason);
}

std::string SceneryNotesText(const std::vector<SceneryNote>& notes)
{
    if (notes.empty())
        return {};
    std::string text = kSceneryNotesHeading;
    for (const SceneryNote& note : notes) {
        text += '\n';
        text += SceneryNoteLine(note);
    }
    return text;
}

bool IsSceneryLibraryName(const fs::path& path)
{
    const std::string ext = PathToUtf8(path.extension());
    return NamesEqualNoCase(ext, ".cfg");
}

} // namespace pilvane
