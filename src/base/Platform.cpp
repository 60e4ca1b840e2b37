// The running program: its folder and its arguments.
#include "Platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Needs windows.h first.
#include <shellapi.h>
#endif

namespace pilvane {

std::filesystem::path ProgramFolder()
{
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A result that fits is counted without its NUL, so it is below the buffer size; a cut one
        // returns the whole size, and the loop tries again with twice the room, 260 characters and
        // then 520. A failed call returns 0 and ends as an empty path.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(buffer).parent_path();
#else
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec);
    return exe.parent_path();
#endif
}

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
#ifdef _WIN32
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back(PathToUtf8(std::filesystem::path(wide[i])));
        // The array and its strings are one block, freed only after each has been copied.
        LocalFree(wide);
        return out;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace pilvane
