#include "SceneryLibrary.h"

#include "Platform.h"
#include "Text.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pilvane {

namespace {

namespace fs = std::filesystem;

struct Area {
    std::string title, local, remote, active, layer;
    bool hasLocal = false, hasRemote = false, hasActive = false, hasLayer = false, hasTitle = false;
    int number = 0;
};

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

std::optional<int> number(std::string_view s)
{
    s = trimmed(s);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// The file's text as UTF-8: Windows-1252, or UTF-8 after a byte order mark.
std::string decoded(std::string_view bytes)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.starts_with(bom))
        return ToValidUtf8(bytes.substr(bom.size()));
    return Cp1252ToUtf8(bytes);
}

std::vector<Area> parseAreas(const std::string& text)
{
    std::vector<Area> areas;
    Area* current = nullptr;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            const std::string_view name = trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            current = nullptr;
            if (name.size() > 5 && equalNoCase(name.substr(0, 5), "area.")) {
                areas.emplace_back();
                current = &areas.back();
                current->number = number(name.substr(5)).value_or(0);
            }
            continue;
        }
        const size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, eq));
        const std::string value(trimmed(line.substr(eq + 1)));
        // The first of two equal keys counts, as Windows reads such files.
        const std::pair<const char*, std::pair<std::string*, bool*>> fields[] = {
            {"Title", {&current->title, &current->hasTitle}},   {"Local", {&current->local, &current->hasLocal}},
            {"Remote", {&current->remote, &current->hasRemote}}, {"Active", {&current->active, &current->hasActive}},
            {"Layer", {&current->layer, &current->hasLayer}},
        };
        for (const auto& [name, field] : fields) {
            if (equalNoCase(key, name) && !*field.second) {
                *field.first = value;
                *field.second = true;
            }
        }
    }
    return areas;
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

// A Local text as a folder on this machine. Names are found in any letter
// case, as the simulator finds them on Windows.
std::optional<fs::path> localFolder(const std::string& local, const fs::path& simFolder,
                                    const WindowsPathResolver& resolve)
{
    if (isWindowsFullPath(local)) {
        if (resolve)
            return resolve(local);
        if constexpr (kPathSeparator == '\\')
            return PathFromUtf8(local);
        return std::nullopt;
    }
    fs::path folder = simFolder;
    if (local.starts_with('\\') || local.starts_with('/'))
        folder = kPathSeparator == '\\' ? simFolder.root_path() : fs::path("/");
    size_t start = 0;
    while (start <= local.size()) {
        size_t end = local.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = local.size();
        const std::string part = local.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            folder = folder.parent_path();
        else
            folder = FindNameNoCase(folder, part, isFolder).value_or(folder / PathFromUtf8(part));
    }
    return folder;
}

// Upper case first, so that the order does not hang on how a name is spelt.
bool nameBefore(const std::string& a, const std::string& b)
{
    const auto upper = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), asciiUpper);
        return s;
    };
    const std::string ua = upper(a), ub = upper(b);
    return ua != ub ? ua < ub : a < b;
}

// The *.bgl files directly in the folder, in name order.
std::vector<std::string> bglFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc))
            continue;
        const std::string name = PathToUtf8(it->path().filename());
        if (name.size() > 4 && NamesEqualNoCase(std::string_view(name).substr(name.size() - 4), ".bgl"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), nameBefore);
    std::vector<std::string> files;
    files.reserve(names.size());
    for (const std::string& name : names)
        files.push_back(PathToUtf8(folder / PathFromUtf8(name)));
    return files;
}

} // namespace

SceneryLibrary ParseSceneryLibrary(std::string_view bytes, const fs::path& simFolder, const WindowsPathResolver& resolve)
{
    std::vector<Area> areas = parseAreas(decoded(bytes));
    for (Area& a : areas)
        if (!a.hasLayer || !number(a.layer))
            a.layer = std::to_string(a.number);
    // Areas of one layer keep the order of the file.
    std::stable_sort(areas.begin(), areas.end(),
                     [](const Area& a, const Area& b) { return *number(a.layer) > *number(b.layer); });

    SceneryLibrary library;
    for (const Area& a : areas) {
        SceneryNote note{a.title, *number(a.layer), {}};
        const std::string active(trimmed(a.active));
        if (a.hasActive && (equalNoCase(active, "FALSE") || active == "0")) {
            note.reason = "not active";
        } else if (trimmed(a.local).empty()) {
            note.reason = a.hasRemote && !trimmed(a.remote).empty() ? "only a remote folder (" + a.remote + ")"
                                                                     : "no local folder";
        } else {
            const std::optional<fs::path> folder = localFolder(a.local, simFolder, resolve);
            if (!folder || !isFolder(*folder)) {
                note.reason = "the folder " + a.local + " is missing";
            } else if (const auto scenery = FindNameNoCase(*folder, "scenery", isFolder); !scenery) {
                note.reason = "the folder " + a.local + " has no scenery folder";
            } else {
                std::vector<std::string> files = bglFiles(*scenery);
                library.files.insert(library.files.end(), std::make_move_iterator(files.begin()),
                                     std::make_move_iterator(files.end()));
                continue;
            }
        }
        library.notes.push_back(std::move(note));
    }
    return library;
}

SceneryLibrary ReadSceneryLibrary(const fs::path& cfg, const WindowsPathResolver& resolve)
{
    SceneryLibrary failed;
    failed.ok = false;
    std::ifstream in(cfg, std::ios::binary);
    if (!in.is_open() || isFolder(cfg)) {
        failed.error = "cannot open " + PathToUtf8(cfg);
        return failed;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        failed.error = "cannot read " + PathToUtf8(cfg);
        return failed;
    }
    return ParseSceneryLibrary(bytes, cfg.parent_path(), resolve);
}

std::string SceneryNoteLine(const SceneryNote& note)
{
    return "Area \"" + note.title + "\" (layer " + std::to_string(note.layer) + "): " + note.reason;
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
