// What the benchmarks share: the clock and its milliseconds, the median of
// a set of runs and the verdict on a target, and fresh host databases.
#pragma once

#include "HostDb.h"
#include "HostSchema.h"
#include "Platform.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#endif

namespace pilvane::bench {

using Clock = std::chrono::steady_clock;

// The most a scan may keep resident, in MB.
inline constexpr double kMemoryTargetMb = 50.0;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// A whole decimal number and nothing else.
inline bool ParseNumber(const char* text, uint64_t& out)
{
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

// Says what was wrong with the command line; returns the exit status.
inline int UsageError(const char* program, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, text.c_str(), program);
    return 2;
}

// A database file gone, with its journal.
inline void RemoveDatabase(const std::filesystem::path& db)
{
    std::error_code ec;
    std::filesystem::remove(db, ec);
    std::filesystem::remove(PathFromUtf8(PathToUtf8(db) + "-journal"), ec);
}

// An empty host database at path, whatever was there before.
inline void FreshDatabase(const std::filesystem::path& path)
{
    RemoveDatabase(path);
    Database db = Database::create(path);
    db.exec(kHostSchema);
    db.close();
}

#ifndef _WIN32
// A temporary folder holding an empty host database; every run starts from
// a copy of it.
class DatabaseFolder {
public:
    DatabaseFolder()
    {
        std::string pattern = PathToUtf8(std::filesystem::temp_directory_path() / "pilvane-bench-XXXXXX");
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
        dir_ = PathFromUtf8(pattern);
        try {
            FreshDatabase(templateDb());
        } catch (...) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            throw;
        }
    }
    ~DatabaseFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    DatabaseFolder(const DatabaseFolder&) = delete;
    DatabaseFolder& operator=(const DatabaseFolder&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // A copy named name in the folder.
    std::filesystem::path fresh(const std::string& name) const
    {
        const std::filesystem::path path = dir_ / name;
        RemoveDatabase(path);
        std::filesystem::copy_file(templateDb(), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // A copy named kvfdb.mdb in a folder of its own (a compaction works
    // beside the database).
    std::filesystem::path freshInFolder(const std::string& name) const
    {
        const std::filesystem::path folder = dir_ / name;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder);
        const std::filesystem::path db = folder / "kvfdb.mdb";
        std::filesystem::copy_file(templateDb(), db);
        return db;
    }
    static void remove(const std::filesystem::path& db) { RemoveDatabase(db); }

private:
    std::filesystem::path templateDb() const { return dir_ / "template.mdb"; }

    std::filesystem::path dir_;
};
#endif

} // namespace pilvane::bench
