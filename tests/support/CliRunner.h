// Runs pilvane-cli as a user would, from the tests' build folder.
#pragma once

#include "Platform.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#endif

namespace pilvane::test {

struct CliRun {
    int status;
    std::string out; // standard output and standard error together

    bool says(const std::string& text) const { return out.find(text) != std::string::npos; }
};

inline std::string Quoted(const std::filesystem::path& p)
{
    return std::string("\"").append(p.string()).append("\"");
}

#ifdef _WIN32
inline constexpr const char* kCliName = "pilvane-cli.exe";
#else
inline constexpr const char* kCliName = "pilvane-cli";
#endif

// The tool as built: in app/ of the build folder that holds the tests.
inline std::filesystem::path BuiltCli()
{
    std::filesystem::path cli;
    for (auto dir = ProgramFolder(); !dir.empty() && dir != dir.parent_path(); dir = dir.parent_path()) {
        cli = dir / "app" / kCliName;
        if (std::filesystem::exists(cli))
            break;
    }
    return cli;
}

// Runs a copy of the tool put elsewhere (beside a database, say).
// environment: assignments put before the command (POSIX shells only).
inline CliRun RunProgram(const std::filesystem::path& cli, const std::string& args,
                         const std::string& environment = "")
{
#ifdef PILVANE_TEST_EMULATOR
    std::string command = environment + " " PILVANE_TEST_EMULATOR " " + Quoted(cli) + " " + args + " 2>&1";
#else
    std::string command = environment + " " + Quoted(cli) + " " + args + " 2>&1";
#endif
#ifdef _WIN32
    // cmd /c drops the first and the last quote of its command line.
    command = "\"" + command + "\"";
#endif
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    const int raw = pclose(pipe);
#ifdef _WIN32
    return {raw, out};
#else
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
#endif
}

inline CliRun RunCli(const std::string& args, const std::string& environment = "")
{
    return RunProgram(BuiltCli(), args, environment);
}

} // namespace pilvane::test
