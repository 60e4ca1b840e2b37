// Headless front end: runs the program's bulk commands from a terminal.
#include "CliCommon.h"
#include "Platform.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kHelp =
    "Usage:\n"
    "  pilvane-cli scan [--db PATH] [--exclude TEXT] [--or TEXT] (--list FILE.lst | FILE.bgl ...)\n"
    "  pilvane-cli clear (--all | --keep-intersections) [--db PATH] [--backup] [--yes]\n"
    "  pilvane-cli import-fmc [--db PATH] [--folder DIR] [--backup] [--yes]\n"
    "  pilvane-cli --help\n"
    "\n"
    "scan        Reads the NDBs, VORs and airports of the given scenery files and adds\n"
    "            them to the navaid table WPS of the Corvath database.\n"
    "  --exclude TEXT   skip airports whose name contains TEXT (any letter case)\n"
    "  --or TEXT        a second text that skips airports the same way\n"
    "  --list FILE.lst  scan the files named in a list file, one path a line\n"
    "  FILE.bgl ...     scan these files, in this order\n"
    "\n"
    "clear       Empties the navaid table, wholly (--all) or all but the waypoint\n"
    "            intersections (--keep-intersections), then compacts the database.\n"
    "\n"
    "import-fmc  Replaces the navaid table with the entries of airdata.fmc and\n"
    "            navdata.fmc from the Flight Simulator folder.\n"
    "  --folder DIR     take the two files from DIR instead of looking the folder up\n"
    "\n"
    "Common options:\n"
    "  --db PATH        the Corvath database (default: kvfdb.mdb beside this program)\n"
    "  --yes            answer Yes to the command's warning (without it: No)\n"
    "  --backup         answer Yes to the backup question: copy the database to\n"
    "                   kvfdb.bak first (without it: No)\n"
    "\n"
    "Messages go to standard error; scan prints its six counters to standard output.\n"
    "Exit status: 0 when the command completed, 1 when it failed, stopped early or\n"
    "was declined, 2 for a mistake on the command line.\n";

int usageError(const std::string& text)
{
    std::fprintf(stderr, "pilvane-cli: %s\nTry 'pilvane-cli --help'.\n", text.c_str());
    return 2;
}

} // namespace

int main(int rawArgc, char** rawArgv)
{
    using namespace pilvane::cli;
    // The commands take UTF-8 arguments on every platform.
    std::vector<std::string> args = pilvane::Utf8Arguments(rawArgc, rawArgv);
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const int argc = static_cast<int>(args.size());
    char** argv = pointers.data();
    if (argc < 2)
        return usageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    try {
        if (command == "scan")
            return RunScan(argc - 2, argv + 2);
        if (command == "clear")
            return RunClear(argc - 2, argv + 2);
        if (command == "import-fmc")
            return RunImportFmc(argc - 2, argv + 2);
        return usageError("unknown command " + command);
    } catch (const UsageError& e) {
        return usageError(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilvane-cli: %s\n", e.what());
        return 1;
    }
}
