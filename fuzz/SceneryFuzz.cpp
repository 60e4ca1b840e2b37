// The scenery library reader on a SCENERY.CFG a stranger made, over a small
// simulator folder made once per process. The bytes parsed in memory and the
// same bytes read from a file must give the same library; its files are real
// scenery files, and its notes and error cannot change what a terminal shows.
// Some inputs are read again behind comment lines that put their middle on the
// end of the file reader's first 64 KiB piece: the comments change nothing.
#include "FuzzSupport.h"
#include "ListFile.h"
#include "Platform.h"
#include "SceneryLibrary.h"
#include "Text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

using namespace pilvane;
namespace fs = std::filesystem;

// The size of the pieces ReadSceneryLibrary reads.
constexpr size_t kPieceBytes = 64 * 1024;

struct Tree {
    fs::path root, sim, driveC;
    std::unordered_set<std::string> bgls; // every file a library may list, UTF-8
};

// A simulator folder with areas of several spellings, an add-on folder
// beside it and one on the C: drive, made once. Only *.bgl files directly in
// a folder named scenery are in bgls; the other files are there to be passed
// over.
const Tree& MadeTree()
{
    static const Tree tree = [] {
        Tree t;
        t.root = fs::canonical(fuzz::Scratch::Dir()) / "tree";
        t.sim = t.root / "FS2004";
        t.driveC = t.root / "drive_c";
        const auto file = [](const fs::path& p) {
            fs::create_directories(p.parent_path());
            fuzz::WriteFile(p, "");
        };
        const auto bgl = [&](const fs::path& p) {
            file(p);
            t.bgls.insert(PathToUtf8(p));
        };
        const fs::path scenery = t.sim / "Scenery";
        const fs::path world = scenery / "World" / "scenery";
        bgl(world / "a.bgl");
        bgl(world / "B.BGL");
        bgl(world / "navaids.Bgl");
        file(world / "texture.r8");
        file(world / ".bgl");
        file(world / "Deeper" / "below.bgl");
        fs::create_directories(world / "dir.bgl");
        file(scenery / "World" / "texture" / "t.bgl");
        bgl(scenery / "Base" / "SCENERY" / "base.bgl");
        // Two spellings of one name, as only a case-sensitive disk holds
        // them: the one spelt as asked for is the scenery folder.
        bgl(scenery / "Twin" / "scenery" / "lower.bgl");
        file(scenery / "Twin" / "SCENERY" / "upper.bgl");
        bgl(scenery / "Caf\xC3\xA9" / "scenery" / "Caf\xC3\xA9.bgl");
        fs::create_directories(scenery / "Empty" / "scenery");
        fs::create_directories(scenery / "NoSub" / "texture");
        // Enough files that 64 areas naming the folder fill the list.
        for (int i = 0; i < 512; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "big%03d.bgl", i);
            bgl(scenery / "Big" / "scenery" / name);
        }
        bgl(scenery / "top.bgl"); // Local=. takes Scenery for its scenery folder
        bgl(t.sim / "Addon Scenery" / "scenery" / "addon.bgl");
        bgl(t.root / "scenery" / "outside.bgl"); // Local=..
        bgl(t.driveC / "Addons" / "Island" / "scenery" / "island.bgl");
        return t;
    }();
    return tree;
}

// C:\ is the tree's drive_c; no other drive or server is known. A name that
// climbs is refused, so that the drive cannot be left that way.
std::optional<fs::path> ResolveWindowsPath(std::string_view path)
{
    if (path.size() < 2 || (path[0] != 'C' && path[0] != 'c') || path[1] != ':')
        return std::nullopt;
    fs::path at = MadeTree().driveC;
    size_t start = 2;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            at /= PathFromUtf8(std::string(part));
        start = end + 1;
    }
    return at;
}

// Well-formed UTF-8 without a control character, C0, DEL or C1, nor a line
// or paragraph separator; line feeds only where allowed.
void CheckShown(std::string_view text, bool lineFeeds, const char* what)
{
    fuzz::Check(ToValidUtf8(text) == text, what);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        fuzz::Check((c >= 0x20 && c != 0x7F) || (lineFeeds && c == '\n'), what);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        fuzz::Check(!(c == 0xC2 && next >= 0x80 && next <= 0x9F), what);
        fuzz::Check(text.substr(i, 3) != "\xE2\x80\xA8" && text.substr(i, 3) != "\xE2\x80\xA9", what);
    }
}

bool IsInside(const fs::path& base, const fs::path& p)
{
    return std::mismatch(base.begin(), base.end(), p.begin(), p.end()).first == base.end();
}

void CheckLibrary(const SceneryLibrary& library)
{
    const Tree& tree = MadeTree();
    fuzz::Check(library.files.size() <= kMaxListEntries, "more files than the list can hold");
    fuzz::Check(library.ok || !library.error.empty(), "a refused library says nothing");
    fuzz::Check(!library.full || (!library.ok && library.files.size() == kMaxListEntries),
                "a full library does not hold the list's worth of files");
    fuzz::Check(library.ok || library.full || (library.files.empty() && library.notes.empty()),
                "a refused library still names files or notes");
    CheckShown(library.error, false, "the error shows a control character or bad UTF-8");
    for (const std::string& f : library.files) {
        if (tree.bgls.count(f) != 0)
            continue; // the tree's names are UTF-8
        fuzz::Check(ToValidUtf8(f) == f, "a file path is not UTF-8");
        const fs::path p = PathFromUtf8(f);
        fuzz::Check(!IsInside(tree.root, p), "a listed file is none the tree's scenery folders hold");
        // A Local may climb out of the tree or name a full path; what it finds
        // there is the machine's, but it must be a scenery file.
        std::error_code ec;
        const std::string name = PathToUtf8(p.filename());
        fuzz::Check(fs::is_regular_file(p, ec) && name.size() > 4 &&
                        NamesEqualNoCase(std::string_view(name).substr(name.size() - 4), ".bgl") &&
                        NamesEqualNoCase(PathToUtf8(p.parent_path().filename()), "scenery"),
                    "a listed file outside the tree is no scenery file");
    }
    for (const SceneryNote& note : library.notes) {
        fuzz::Check(note.layer >= 0 && note.layer <= kMaxSceneryLayer, "a note's layer out of range");
        CheckShown(SceneryNoteLine(note), false, "a note line shows a control character or bad UTF-8");
    }
    const std::string text = SceneryNotesText(library.notes);
    fuzz::Check(text.empty() == library.notes.empty(), "notes text without notes, or none with them");
    fuzz::Check(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) == library.notes.size(),
                "the notes text is not one line a note under the heading");
    CheckShown(text, true, "the notes text shows a control character or bad UTF-8");
}

bool SameNotes(const std::vector<SceneryNote>& a, const std::vector<SceneryNote>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SceneryNote& x, const SceneryNote& y) {
        return x.title == y.title && x.layer == y.layer && x.reason == y.reason;
    });
}

void CheckSame(const SceneryLibrary& a, const SceneryLibrary& b, const char* what)
{
    fuzz::Check(a.ok == b.ok && a.full == b.full && a.error == b.error && a.files == b.files &&
                    SameNotes(a.notes, b.notes),
                what);
}

const WindowsPathResolver& Resolver()
{
    static const WindowsPathResolver resolve = ResolveWindowsPath;
    return resolve;
}

SceneryLibrary Parsed(std::string_view bytes)
{
    SceneryLibrary library = ParseSceneryLibrary(bytes, MadeTree().sim, Resolver());
    CheckLibrary(library);
    return library;
}

// The same bytes read from the scratch file must give the same library.
void CheckFileReadsAs(std::string_view bytes, const SceneryLibrary& parsed)
{
    const fs::path cfg = MadeTree().sim / kSceneryLibraryFileName;
    fuzz::WriteFile(cfg, bytes);
    CheckSame(parsed, ReadSceneryLibrary(cfg, Resolver()), "the bytes and the file read differently");
}

// Comment lines of a piece's length in each encoding, a line end last; any
// tail of them (whole units in UTF-16) is still lines that say nothing.
const std::string& Comments(int encoding)
{
    static const std::array<std::string, 3> comments = [] {
        std::array<std::string, 3> out;
        for (int e = 0; e < 3; ++e) {
            const auto put = [&](char c) {
                if (e == 0) {
                    out[e] += c;
                } else {
                    out[e] += e == 1 ? c : '\0';
                    out[e] += e == 1 ? '\0' : c;
                }
            };
            // Lines well under the line limit in every encoding.
            while (out[e].size() < kPieceBytes) {
                put(';');
                for (int i = 0; i < 8000; ++i)
                    put('x');
                put('\n');
            }
        }
        return out;
    }();
    return comments[static_cast<size_t>(encoding)];
}

// The input with comment lines between its byte order mark and the rest, so
// that the middle of the rest lies on the end of the first piece; nothing
// when the input is that long already.
std::optional<std::string> Padded(std::string_view bytes)
{
    int encoding = 0;
    size_t bom = 0;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bom = 3;
    } else if (bytes.starts_with("\xFF\xFE")) {
        encoding = 1;
        bom = 2;
    } else if (bytes.starts_with("\xFE\xFF")) {
        encoding = 2;
        bom = 2;
    }
    const size_t before = bom + (bytes.size() - bom) / 2;
    if (before >= kPieceBytes)
        return std::nullopt;
    size_t pad = kPieceBytes - before;
    if (encoding != 0)
        pad &= ~size_t(1);
    const std::string& comments = Comments(encoding);
    std::string out(bytes.substr(0, bom));
    out.append(comments, comments.size() - pad, pad);
    out.append(bytes.substr(bom));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes = fuzz::AsText(data, size);
    const SceneryLibrary library = Parsed(bytes);
    CheckFileReadsAs(bytes, library);

    // The padded reads cost many times the rest, so they are made for one
    // input length in eight, and not for a library of thousands of files,
    // which is megabytes under AddressSanitizer.
    if (size % 8 != 0 || library.files.size() > 1000)
        return 0;
    const std::optional<std::string> padded = Padded(bytes);
    if (!padded)
        return 0;
    const SceneryLibrary behind = Parsed(*padded);
    // Only the number of a line named in an error may change.
    const bool namesLine = library.error.starts_with("line ");
    fuzz::Check(behind.ok == library.ok && behind.full == library.full && behind.files == library.files &&
                    SameNotes(behind.notes, library.notes) &&
                    (namesLine ? behind.error.starts_with("line ") : behind.error == library.error),
                "comment lines before the library change what it says");
    CheckFileReadsAs(*padded, behind);
    return 0;
}
