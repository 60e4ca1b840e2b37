// pilvane-cli scan: the scan run with a progress line on the terminal.
#include "CliCommon.h"
#include "HostPaths.h"
#include "ListFile.h"
#include "NavaidWriter.h"
#include "Platform.h"
#include "ScanRun.h"
#include "Text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pilvane::cli {

int RunScan(int argc, char** argv)
{
    ScanRequest request;
    request.databasePath = HostDatabasePath();
    request.programFolder = ProgramFolder();
    std::string listFile;
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc)
                throw UsageError(std::string(option) + " needs a value");
            return argv[++i];
        };
        if (arg == "--db")
            request.databasePath = DatabaseArgument(value("--db"));
        else if (arg == "--exclude")
            request.filters.filter1 = value("--exclude");
        else if (arg == "--or")
            request.filters.filter2 = value("--or");
        else if (arg == "--list")
            listFile = value("--list");
        else if (arg.size() > 1 && arg.starts_with("--"))
            throw UsageError("unknown option " + arg);
        else
            files.push_back(arg);
    }
    if (listFile.empty() == files.empty())
        throw UsageError("give either --list FILE.lst or one or more .bgl files");

    if (!listFile.empty()) {
        ListFileResult list = ReadListFile(PathFromUtf8(listFile));
        if (list.longLine != 0) {
            std::fprintf(stderr, "%s\nDetails: %s: %s\n", kListLineTooLong, ShortenForMessage(listFile).c_str(),
                         list.error.c_str());
            return 1;
        }
        if (!list.ok) {
            std::fprintf(stderr, "pilvane-cli: cannot read the list file %s: %s\n",
                         ShortenForMessage(listFile).c_str(), list.error.c_str());
            return 1;
        }
        request.files = std::move(list.entries);
    } else {
        // Names typed on the command line count from the current folder.
        for (const std::string& f : files)
            request.files.push_back(PathToUtf8(std::filesystem::absolute(PathFromUtf8(f))));
    }
    if (request.files.empty()) {
        std::fputs("There are no files in the list to scan.\n", stderr);
        return 1;
    }
    if (request.files.size() > kMaxListEntries)
        throw UsageError("at most 32767 files can be scanned at once");
    request.fileTotal = static_cast<int16_t>(request.files.size());

    TerminalConversation window;
    ScanCounters counters;
    const ScanOutcome outcome = ScanFiles(window, request, counters);
    if (!outcome.detail.empty() && outcome.result != ScanResult::Completed)
        std::fprintf(stderr, "Details: %s\n", ShortenForMessage(outcome.detail, 1000).c_str());
    // Nothing was counted when the database could not be opened.
    if (outcome.result == ScanResult::DatabaseUnavailable)
        return 1;
    std::printf("%-9s %8s %10s\n", "", "Added", "Duplicate");
    std::printf("%-9s %8d %10d\n", "NDB", counters.NDB, counters.NDBD);
    std::printf("%-9s %8d %10d\n", "VOR", counters.VOR, counters.VORD);
    std::printf("%-9s %8d %10d\n", "Airport", counters.APT, counters.APTD);
    std::fflush(stdout);
    if (outcome.refusedRows > 0)
        std::fprintf(stderr, "pilvane-cli: the table refused %d row%s for other reasons than a duplicate (see above).\n",
                     outcome.refusedRows, outcome.refusedRows == 1 ? "" : "s");
    return outcome.result == ScanResult::Completed ? 0 : 1;
}

} // namespace pilvane::cli
