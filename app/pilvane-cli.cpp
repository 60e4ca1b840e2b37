// Headless front end: runs the program's bulk commands from a terminal.
#include "ListFile.h"
#include "NavaidWriter.h"
#include "Platform.h"
#include "ScanRun.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using namespace pilvane;

constexpr const char* kHelp =
    "Usage:\n"
    "  pilvane-cli scan [--db PATH] [--exclude TEXT] [--or TEXT] (--list FILE.lst | FILE.bgl ...)\n"
    "  pilvane-cli --help\n"
    "\n"
    "scan    Reads the NDBs, VORs and airports of the given scenery files and adds\n"
    "        them to the navaid table WPS of the Corvath database.\n"
    "\n"
    "  --db PATH        the Corvath database (default: kvfdb.mdb beside this program)\n"
    "  --exclude TEXT   skip airports whose name contains TEXT (any letter case)\n"
    "  --or TEXT        a second text that skips airports the same way\n"
    "  --list FILE.lst  scan the files named in a list file, one path a line\n"
    "  FILE.bgl ...     scan these files, in this order\n"
    "\n"
    "Messages go to standard error, the six counters to standard output.\n"
    "Exit status: 0 when the scan completed, 1 when it failed or stopped early,\n"
    "2 for a mistake on the command line.\n";

int usageError(const std::string& text)
{
    std::fprintf(stderr, "pilvane-cli: %s\nTry 'pilvane-cli --help'.\n", text.c_str());
    return 2;
}

// The progress window, drawn as one line on a terminal.
class TerminalWindow : public ScanWindow {
public:
    TerminalWindow() : tty_(isatty(fileno(stderr)) != 0) {}

    void setCounter(CounterBox, const std::string&) override {}
    void yield() override
    {
        if (!tty_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastDraw_ < std::chrono::milliseconds(100))
            return;
        lastDraw_ = now;
        draw();
    }
    void setFileName(const std::string& text) override { file_ = text; }
    void setStatus(const std::string& text) override { status_ = text; }
    void message(const std::string& text) override
    {
        clearLine();
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void setExitEnabled(bool) override { clearLine(); }

private:
    void draw()
    {
        std::string line = status_ + "  " + file_;
        if (line.size() > 78)
            line = line.substr(0, 30) + "..." + line.substr(line.size() - 45);
        std::fprintf(stderr, "\r%-79s", line.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }
    void clearLine()
    {
        if (drawn_)
            std::fprintf(stderr, "\r%79s\r", "");
        drawn_ = false;
    }

    bool tty_;
    bool drawn_ = false;
    std::string file_, status_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

int scan(int argc, char** argv)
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
                throw std::invalid_argument(std::string(option) + " needs a value");
            return argv[++i];
        };
        if (arg == "--db")
            request.databasePath = PathFromUtf8(value("--db"));
        else if (arg == "--exclude")
            request.filters.filter1 = value("--exclude");
        else if (arg == "--or")
            request.filters.filter2 = value("--or");
        else if (arg == "--list")
            listFile = value("--list");
        else if (arg.size() > 1 && arg.starts_with("--"))
            throw std::invalid_argument("unknown option " + arg);
        else
            files.push_back(arg);
    }
    if (listFile.empty() == files.empty())
        throw std::invalid_argument("give either --list FILE.lst or one or more .bgl files");

    if (!listFile.empty()) {
        ListFileResult list = ReadListFile(PathFromUtf8(listFile));
        if (!list.ok) {
            std::fprintf(stderr, "pilvane-cli: cannot read the list file %s: %s\n", listFile.c_str(),
                         list.error.c_str());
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
        throw std::invalid_argument("at most 32767 files can be scanned at once");
    request.fileTotal = static_cast<int16_t>(request.files.size());

    TerminalWindow window;
    ScanCounters counters;
    const ScanOutcome outcome = ScanFiles(window, request, counters);
    if (!outcome.detail.empty() && outcome.result != ScanResult::Completed)
        std::fprintf(stderr, "Details: %s\n", outcome.detail.c_str());
    std::printf("%-9s %8s %10s\n", "", "Added", "Duplicate");
    std::printf("%-9s %8d %10d\n", "NDB", counters.NDB, counters.NDBD);
    std::printf("%-9s %8d %10d\n", "VOR", counters.VOR, counters.VORD);
    std::printf("%-9s %8d %10d\n", "Airport", counters.APT, counters.APTD);
    return outcome.result == ScanResult::Completed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    try {
        if (command == "scan")
            return scan(argc - 2, argv + 2);
        return usageError("unknown command " + command);
    } catch (const std::invalid_argument& e) {
        return usageError(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilvane-cli: %s\n", e.what());
        return 1;
    }
}
