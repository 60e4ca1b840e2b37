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

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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
// the library of the simulator the registry names; file is set to the
// library read.
std::optional<std::vector<std::string>> SceneryLibraryFiles(const std::string& cfg, std::filesystem::path& file)
{
    SceneryLibraryLocation location;
    if (cfg.empty()) {
        std::string detail;
        const std::optional<SceneryLibraryLocation> found = FindSceneryLibrary(detail);
        if (!found) {
            std::fprintf(stderr, "pilvane-cli: the simulator's scenery library was not found; name it with the "
                                 "path of SCENERY.CFG.\nDetails: %s\n",
                         ShortenForMessage(detail, 1000).c_str());
            return std::nullopt;
        }
        location = *found;
    } else {
        location = SceneryLibraryAt(std::filesystem::absolute(PathFromUtf8(cfg)));
    }
    file = location.file;
    SceneryLibrary library = ReadSceneryLibrary(file, WindowsPathsFor(file), location.simFolder);
    if (library.full) {
        for (const SceneryNote& note : library.notes)
            std::fprintf(stderr, "Left out: %s\n", SceneryNoteLine(note).c_str());
        std::fprintf(stderr, "pilvane-cli: %s (%s)\n", library.error.c_str(),
                     ShortenForMessage(PathToUtf8(file)).c_str());
        return std::nullopt;
    }
    if (!library.ok) {
        std::fprintf(stderr, "pilvane-cli: cannot read the scenery library %s: %s\n",
                     ShortenForMessage(PathToUtf8(file)).c_str(), library.error.c_str());
        return std::nullopt;
    }
    for (const SceneryNote& note : library.notes)
        std::fprintf(stderr, "Left out: %s\n", SceneryNoteLine(note).c_str());
    return std::move(library.files);
}

// A report may not take the place of a file the scan reads: the files
// themselves are compared, so links and other spellings count.
void refuseReportOverInputs(const std::filesystem::path& report, const ScanRequest& request,
                            const std::vector<std::pair<std::filesystem::path, std::string>>& inputs)
{
    std::error_code ec;
    const std::string shown = ShortenForMessage(PathToUtf8(report));
    if (std::filesystem::is_directory(report, ec))
        throw UsageError("the report " + shown + " is a folder; name a file");
    if (!std::filesystem::exists(report, ec))
        return;
    auto refuse = [&](const std::filesystem::path& input, const std::string& what) {
        if (std::filesystem::equivalent(report, input, ec))
            throw UsageError("the report " + shown + " would replace " + what + ", which the scan reads");
    };
    for (const auto& [path, what] : inputs)
        refuse(path, what);
    for (const std::string& entry : request.files)
        refuse(ResolveListEntry(request, entry), "the scenery file " + ShortenForMessage(entry));
}

// A terminal's interrupt stops the run at its next turn, as the window's
// user cannot: what was stored stays and the report is written. A second
// one ends the program at once.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signal)
{
    stopSignal = signal;
    std::signal(signal, SIG_DFL);
}

class StoppableTerminal : public TerminalConversation {
public:
    StoppableTerminal()
    {
        stopSignal = 0;
        std::signal(SIGINT, onStopSignal);
        std::signal(SIGTERM, onStopSignal);
    }
    ~StoppableTerminal() override
    {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    StoppableTerminal(const StoppableTerminal&) = delete;
    StoppableTerminal& operator=(const StoppableTerminal&) = delete;

    void yield() override
    {
        if (stopSignal != 0)
            throw ScanStopped();
        TerminalConversation::yield();
    }
};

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
    std::filesystem::path library;
    const std::optional<std::vector<std::string>> files = SceneryLibraryFiles(cfg, library);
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
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "pilvane-cli: cannot write the list: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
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

    std::vector<std::pair<std::filesystem::path, std::string>> inputs;
    if (!IsOdbcSource(request.databasePath))
        inputs.emplace_back(request.databasePath, "the database");
    if (sceneryLibrary) {
        std::filesystem::path cfg;
        std::optional<std::vector<std::string>> library = SceneryLibraryFiles(*sceneryLibrary, cfg);
        if (!library)
            return 1;
        inputs.emplace_back(cfg, "the scenery library");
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
        inputs.emplace_back(std::filesystem::absolute(PathFromUtf8(listFile)), "the list file");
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
    if (request.files.size() > kMaxListEntries) {
        if (!files.empty())
            throw UsageError("at most 32767 files can be scanned at once");
        std::fputs("pilvane-cli: the list is full: at most 32767 files can be scanned at once.\n", stderr);
        return 1;
    }
    request.fileTotal = static_cast<int16_t>(request.files.size());

    // The report is written as the run settles each file, into a file that
    // takes the target's place only once it is complete.
    std::optional<ScanReportFile> report;
    if (!reportFile.empty()) {
        const std::filesystem::path target = std::filesystem::absolute(PathFromUtf8(reportFile));
        refuseReportOverInputs(target, request, inputs);
        std::string error;
        report.emplace();
        if (!report->create(target, error)) {
            std::fprintf(stderr, "pilvane-cli: cannot write the report %s: %s\nNothing was scanned.\n",
                         ShortenForMessage(PathToUtf8(target)).c_str(), error.c_str());
            return 1;
        }
        request.onFileFinal = [&](size_t index, const FileResult& result) { report->add(request, index, result); };
    }

    StoppableTerminal window;
    ScanCounters counters;
    const ScanOutcome outcome = ScanFiles(window, request, counters);
    if (outcome.result == ScanResult::Stopped)
        std::fputs("Scan stopped; the rows stored so far stay in the database.\n", stderr);
    // A report that cannot be finished leaves no half file; the scan's own
    // outcome and status stay as they are.
    if (report) {
        std::string error;
        if (!report->finish(error))
            std::fprintf(stderr, "pilvane-cli: no report: %s\n", error.c_str());
    }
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
    if (outcome.result == ScanResult::Stopped)
        return 128 + (stopSignal != 0 ? int(stopSignal) : SIGINT);
    return outcome.result == ScanResult::Completed ? 0 : 1;
}

} // namespace pilvane::cli
