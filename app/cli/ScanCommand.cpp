// pilvane-cli scan: the scan run with a progress line on the terminal; and
// list-scenery, the files of the simulator's scenery library as a list file.
#include "CliCommon.h"
#include "Find98.h"
#include "HostPaths.h"
#include "ListFile.h"
#include "NavaidWriter.h"
#include "Platform.h"
#include "ScanReport.h"
#include "ScanRun.h"
#include "SceneryLibrary.h"
#include "Text.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#endif

namespace pilvane::cli {

namespace {

// The library's files, its notes on standard error; nothing after a
// message when the file cannot be found or read. An empty cfg stands for
// the SCENERY.CFG of the simulator folder the registry names.
std::optional<std::vector<std::string>> SceneryLibraryFiles(const std::string& cfg)
{
    std::filesystem::path file;
    if (cfg.empty()) {
        std::string detail;
        const std::optional<std::filesystem::path> found = FindSceneryLibrary(detail);
        if (!found) {
            std::fprintf(stderr, "pilvane-cli: the simulator's scenery library was not found; name it with the "
                                 "path of SCENERY.CFG.\nDetails: %s\n",
                         ShortenForMessage(detail, 1000).c_str());
            return std::nullopt;
        }
        file = *found;
    } else {
        file = std::filesystem::absolute(PathFromUtf8(cfg));
    }
    SceneryLibrary library = ReadSceneryLibrary(file, WindowsPathsFor(file));
    if (!library.ok) {
        std::fprintf(stderr, "pilvane-cli: cannot read the scenery library %s: %s\n",
                     ShortenForMessage(PathToUtf8(file)).c_str(), library.error.c_str());
        return std::nullopt;
    }
    for (const SceneryNote& note : library.notes)
        std::fprintf(stderr, "Left out: %s\n", SceneryNoteLine(note).c_str());
    return std::move(library.files);
}

// The value of an option whose value may be left out.
std::string optionalValue(int argc, char** argv, int& i)
{
    if (i + 1 < argc && !std::string(argv[i + 1]).starts_with("--"))
        return argv[++i];
    return {};
}

} // namespace

int RunListScenery(int argc, char** argv)
{
    std::string cfg;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.size() > 1 && arg.starts_with("--"))
            throw UsageError("unknown option " + arg);
        if (!cfg.empty())
            throw UsageError("give at most one scenery library");
        cfg = arg;
    }
    const std::optional<std::vector<std::string>> files = SceneryLibraryFiles(cfg);
    if (!files)
        return 1;
#ifdef _WIN32
    // The lines end in CR LF as a list file's do, not in what text mode makes of them.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    for (const std::string& f : *files) {
        const std::optional<std::string> bytes = Utf8ToLocalBytes(f);
        if (!bytes) {
            std::fprintf(stderr, "pilvane-cli: a list file cannot hold the name %s\n", ShortenForMessage(f).c_str());
            return 1;
        }
        std::fwrite(bytes->data(), 1, bytes->size(), stdout);
        std::fputs("\r\n", stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int RunScan(int argc, char** argv)
{
    ScanRequest request;
    request.databasePath = HostDatabasePath();
    request.programFolder = ProgramFolder();
    std::string listFile, reportFile;
    std::optional<std::string> sceneryLibrary;
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--db")
            request.databasePath = DatabaseArgument(OptionValue(argc, argv, i));
        else if (arg == "--exclude")
            request.filters.filter1 = OptionValue(argc, argv, i);
        else if (arg == "--or")
            request.filters.filter2 = OptionValue(argc, argv, i);
        else if (arg == "--list")
            listFile = OptionValue(argc, argv, i);
        else if (arg == "--scenery-library")
            sceneryLibrary = optionalValue(argc, argv, i);
        else if (arg == "--report")
            reportFile = OptionValue(argc, argv, i);
        else if (arg.size() > 1 && arg.starts_with("--"))
            throw UsageError("unknown option " + arg);
        else
            files.push_back(arg);
    }
    if (int(!listFile.empty()) + int(!files.empty()) + int(sceneryLibrary.has_value()) != 1)
        throw UsageError("give either --list FILE.lst, --scenery-library [CFG] or one or more .bgl files");

    if (sceneryLibrary) {
        std::optional<std::vector<std::string>> library = SceneryLibraryFiles(*sceneryLibrary);
        if (!library)
            return 1;
        request.files = std::move(*library);
    } else if (!listFile.empty()) {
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
    // A completed run has said so in its closing message already.
    if (outcome.newerFormatFiles > 0 && outcome.result != ScanResult::Completed)
        std::fprintf(stderr, "%s\n", NewerFormatLine(outcome.newerFormatFiles).c_str());
    std::string reportError;
    const bool reported = reportFile.empty() ||
                          WriteScanReport(std::filesystem::absolute(PathFromUtf8(reportFile)), request, outcome,
                                          reportError);
    if (!reported)
        std::fprintf(stderr, "pilvane-cli: no report: %s\n", reportError.c_str());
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
    return outcome.result == ScanResult::Completed && reported ? 0 : 1;
}

} // namespace pilvane::cli
