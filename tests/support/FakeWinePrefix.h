// A Wine prefix as Wine sets one up, as far as the simulator folder lookup
// reads it: drive C: linked to drive_c, and a registry file system.reg.
// Used by the tests, the window tests and the registry fuzz target.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pilvane::test {

// The lines Wine begins system.reg with.
inline const std::string kWineRegistryTop =
    "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n";

// The simulator's key as Wine writes it, with the time lines that follow.
inline const std::string kSimFolderKeyLine =
    "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\6.1] 1700000000\n#time=1d9a2b3c4d5e6f7\n";

// A Windows text as Wine writes it between quotes.
inline std::string WineEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// The value line "Path"="windowsPath".
inline std::string WinePathLine(const std::string& windowsPath)
{
    return "\"Path\"=\"" + WineEscaped(windowsPath) + "\"\n";
}

// Makes root a prefix: dosdevices/c: leading to drive_c.
inline void MakeWinePrefix(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "dosdevices");
    std::filesystem::create_directories(root / "drive_c");
    std::filesystem::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
}

// A prefix at root with helpers to fill it.
class WinePrefix {
public:
    explicit WinePrefix(std::filesystem::path root) : root_(std::move(root)) { MakeWinePrefix(root_); }

    const std::filesystem::path& root() const { return root_; }

    // A folder below drive_c (below with '/' separators) holding the named
    // files, each with one airport line.
    std::filesystem::path folder(const std::string& below,
                                 const std::vector<std::string>& files = {"airdata.fmc", "navdata.fmc"}) const
    {
        const std::filesystem::path at = root_ / "drive_c" / below;
        std::filesystem::create_directories(at);
        for (const std::string& f : files)
            write(at / f, "X 1 N 1 0 E 1 0 \r\n");
        return at;
    }

    // system.reg: the usual top, then these lines.
    void registry(const std::string& lines) const { registryBytes(kWineRegistryTop + lines); }
    // system.reg: exactly these bytes.
    void registryBytes(const std::string& bytes) const { write(root_ / "system.reg", bytes); }
    // system.reg naming windowsPath as the simulator's folder.
    void simFolder(const std::string& windowsPath) const { registry(kSimFolderKeyLine + WinePathLine(windowsPath)); }

private:
    static void write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::filesystem::path root_;
};

} // namespace pilvane::test
