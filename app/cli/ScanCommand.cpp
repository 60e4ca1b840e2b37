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

// The files a scan reads besides the scenery files, each with the words a
// message names it by.
using ScanInputs = std::vector<std::pair<std::filesystem::path, std::string>>;

// A report may not take the place of a file the scan reads: the files
// themselves are compared, so links and other spellings count.
void refuseReportOverInputs(const std::filesystem::path& report, const ScanRequest& request, const ScanInputs& inputs)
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

struct ListSceneryArguments {
    std::string cfg; // the library; empty: the simulator's
};

ListSceneryArguments ParseListSceneryArguments(int argc, char** argv)
{
    ListSceneryArguments args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.size() > 1 && arg.starts_with("--"))
            throw UsageError("unknown option " + arg);
        if (!args.cfg.empty())
            throw UsageError("give at most one scenery library");
        args.cfg = arg;
    }
    return args;
}

struct ScanArguments {
    std::filesystem::path database;
    ExcludeFilters filters;
    std::string listFile;                      // --list
    std::optional<std::string> sceneryLibrary; // --scenery-library: its CFG, or empty for the simulator's
    std::vector<std::string> files;            // named on the command line
    std::string reportFile;                    // --report
};

ScanArguments ParseScanArguments(int argc, char** argv)
{
    ScanArguments args;
    args.database = HostDatabasePath();
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--db")
            args.database = DatabaseArgument(OptionValue(argc, argv, i));
        else if (arg == "--exclude")
            args.filters.filter1 = OptionValue(argc, argv, i);
        else if (arg == "--or")
            args.filters.filter2 = OptionValue(argc, argv, i);
        else if (arg == "--list")
            args.listFile = OptionValue(argc, argv, i);
        else if (arg == "--scenery-library")
            args.sceneryLibrary = optionalValue(argc, argv, i);
        else if (arg == "--report")
            args.reportFile = OptionValue(argc, argv, i);
        else if (arg.size() > 1 && arg.starts_with("--"))
            throw UsageError("unknown option " + arg);
        else
            args.files.push_back(arg);
    }
    if (int(!args.listFile.empty()) + int(!args.files.empty()) + int(args.sceneryLibrary.has_value()) != 1)
        throw UsageError("give either --list FILE.lst, --scenery-library [CFG] or one or more .bgl files");
    return args;
}

// The entries of a list file; nothing after a message.
std::optional<std::vector<std::string>> ListFileEntries(const std::string& listFile, ScanInputs& inputs)
{
    ListFileResult list = ReadListFile(PathFromUtf8(listFile));
    if (list.longLine != 0) {
        std::fprintf(stderr, "%s\nDetails: %s: %s\n", kListLineTooLong, ShortenForMessage(listFile).c_str(),
                     list.error.c_str());
        return std::nullopt;
    }
    if (!list.ok) {
        std::fprintf(stderr, "pilvane-cli: cannot read the list file %s: %s\n", ShortenForMessage(listFile).c_str(),
                     list.error.c_str());
        return std::nullopt;
    }
    inputs.emplace_back(std::filesystem::absolute(PathFromUtf8(listFile)), "the list file");
    return std::move(list.entries);
}

// The entries to scan: the scenery library's, the list file's or those on
// the command line; inputs gets the file they came from. Nothing after a
// message.
std::optional<std::vector<std::string>> ScanEntries(const ScanArguments& args, ScanInputs& inputs)
{
    if (args.sceneryLibrary) {
        std::filesystem::path cfg;
        std::optional<std::vector<std::string>> library = SceneryLibraryFiles(*args.sceneryLibrary, cfg);
        if (library)
            inputs.emplace_back(cfg, "the scenery library");
        return library;
    }
    if (!args.listFile.empty())
        return ListFileEntries(args.listFile, inputs);
    // Names typed on the command line count from the current folder.
    std::vector<std::string> entries;
    for (const std::string& f : args.files)
        entries.push_back(PathToUtf8(std::filesystem::absolute(PathFromUtf8(f))));
    return entries;
}

// Whether a run can take the entries: some, and no more than a list holds.
// False after a message.
bool EntriesFit(const ScanArguments& args, const std::vector<std::string>& entries)
{
    if (entries.empty()) {
        std::fputs("There are no files in the list to scan.\n", stderr);
        return false;
    }
    if (entries.size() <= kMaxListEntries)
        return true;
    if (!args.files.empty())
        throw UsageError("at most 32767 files can be scanned at once");
    std::fputs("pilvane-cli: the list is full: at most 32767 files can be scanned at once.\n", stderr);
    return false;
}

// The report, written as the run settles each file into a file that takes
// the target's place only once it is complete. False after a message.
bool BeginReport(std::optional<ScanReportFile>& report, const std::string& reportFile, const ScanRequest& request,
                 const ScanInputs& inputs)
{
    const std::filesystem::path target = std::filesystem::absolute(PathFromUtf8(reportFile));
    refuseReportOverInputs(target, request, inputs);
    std::string error;
    report.emplace();
    if (report->create(target, error))
        return true;
    std::fprintf(stderr, "pilvane-cli: cannot write the report %s: %s\nNothing was scanned.\n",
                 ShortenForMessage(PathToUtf8(target)).c_str(), error.c_str());
    return false;
}

// How the run ended, on the terminal; returns the exit status.
int ReportScanOutcome(const ScanOutcome& outcome, const ScanCounters& counters, std::optional<ScanReportFile>& report)
{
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

} // namespace

int RunListScenery(int argc, char** argv)
{
    const ListSceneryArguments args = ParseListSceneryArguments(argc, argv);
    std::filesystem::path library;
    const std::optional<std::vector<std::string>> files = SceneryLibraryFiles(args.cfg, library);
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
    const ScanArguments args = ParseScanArguments(argc, argv);
    ScanRequest request;
    request.databasePath = args.database;
    request.programFolder = ProgramFolder();
    request.filters = args.filters;
    ScanInputs inputs;
    if (!IsOdbcSource(request.databasePath))
        inputs.emplace_back(request.databasePath, "the database");
    std::optional<std::vector<std::string>> entries = ScanEntries(args, inputs);
    if (!entries || !EntriesFit(args, *entries))
        return 1;
    request.files = std::move(*entries);
    request.fileTotal = static_cast<int16_t>(request.files.size());

    std::optional<ScanReportFile> report;
    if (!args.reportFile.empty()) {
        if (!BeginReport(report, args.reportFile, request, inputs))
            return 1;
        request.onFileFinal = [&](size_t index, const FileResult& result) { report->add(request, index, result); };
    }
    StoppableTerminal window;
    ScanCounters counters;
    const ScanOutcome outcome = ScanFiles(window, request, counters);
    return ReportScanOutcome(outcome, counters, report);
}

} // namespace pilvane::cli
