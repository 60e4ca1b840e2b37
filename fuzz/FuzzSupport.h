// Helpers shared by the fuzz targets: a private scratch folder for the
// readers that take a path, and a way to stop on a broken invariant that
// every build notices (assert is compiled out in release builds).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace pilvane::fuzz {

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

// One folder per process, under TMPDIR (a tmpfs such as /dev/shm keeps the
// file round trips cheap), removed when the process ends normally.
class Scratch {
public:
    static const std::filesystem::path& Dir()
    {
        static Scratch scratch;
        return scratch.path_;
    }

private:
    Scratch()
    {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = base / ("pilvane-fuzz-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_))
                return;
        }
        Fail("cannot make a scratch folder");
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    Check(static_cast<bool>(out), "cannot write a scratch file");
}

inline std::string_view AsText(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace pilvane::fuzz
