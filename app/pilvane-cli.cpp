// Headless front end: runs the program's bulk commands from a terminal.
#include "CliCommon.h"
#include "Platform.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// main prints these help texts as they stand with fputs, so a percent sign in them needs no
// doubling. The exit statuses they promise depend partly on main: it returns 2 when a UsageError
// leaves the command and 1 for another std::exception, so a change on either side has to keep text
// and code in step.
constexpr const char* kScanHelp =
    "Usage: pilvane-cli scan [--db PATH] [--exclude TEXT] [--or TEXT] [--report FILE.csv]\n"
    "                        (--list FILE.lst | --scenery-library [CFG] | FILE.bgl ...)\n"
    "\n"
    "Reads the NDBs, VORs and airports of the given scenery files and adds them to\n"
    "the navaid table WPS of the Corvath database.\n"
    "  --exclude TEXT   skip airports whose name contains TEXT (any letter case)\n"
    "  --or TEXT        a second text that skips airports the same way\n"
    "  --list FILE.lst  scan the files named in a list file, one path a line;\n"
    "                   paths in it that are not full paths count from the folder\n"
    "                   of pilvane-cli (as in the window), not the current folder\n"
    "  --scenery-library [CFG]\n"
    "                   scan the files the simulator loads: those of the active\n"
    "                   areas of its scenery library CFG (default: SCENERY.CFG in\n"
    "                   the Flight Simulator folder the registry names), highest\n"
    "                   layer first; areas left out are named on standard error\n"
    "  FILE.bgl ...     scan these files, in this order; these count from the\n"
    "                   current folder\n"
    "  --report FILE.csv\n"
    "                   write one row per file: the entry, the path it was read\n"
    "                   from, how it fared (read, damaged: REASON, missing,\n"
    "                   not read: scan stopped) and its six counters\n"
    "  --db PATH        the Corvath database (default: kvfdb.mdb beside this program)\n"
    "                   or odbc:STRING, an ODBC connection string\n"
    "\n"
    "Both scenery formats are read: FS98, FS2000 and FS2002 files, and the\n"
    "airports, NDBs and VORs of FS2004, FSX, Prepar3D and MSFS 2020 files.\n"
    "The six counters go to standard output, messages to standard error. Exit\n"
    "status: 0 when the scan completed (a line on standard error then counts any\n"
    "rows the table refused), 1 when it stopped early, 2 for a mistake on the\n"
    "command line.\n";

// The text promises that redirected standard output is a usable list file, so anything else a
// command printed there would end up in my.lst as if it were a path.
constexpr const char* kListSceneryHelp =
    "Usage: pilvane-cli list-scenery [CFG]\n"
    "\n"
    "Prints the scenery files the simulator loads, in the order a scan takes\n"
    "them: the *.bgl files of the scenery folder of each active area of the\n"
    "scenery library CFG (default: SCENERY.CFG in the Flight Simulator folder\n"
    "the registry names), highest layer first, each area's files in name order.\n"
    "The output is a list file ('pilvane-cli list-scenery > my.lst' makes one\n"
    "that the window loads); areas left out are named on standard error.\n"
    "\n"
    "Exit status: 0 when the library was read, 1 when it was not found or could\n"
    "not be read, 2 for a mistake on the command line.\n";

// PILVANE_CLI_BULK_OPTIONS_HELP stands between string literals and is joined to them at compile
// time, so it has to expand to a literal and not to a variable. The import-fmc help uses the same
// macro, so rewording it changes both texts.
constexpr const char* kClearHelp =
    "Usage: pilvane-cli clear (--all | --keep-intersections) [--db PATH] [--backup] [--yes]\n"
    "\n"
    "Empties the navaid table, wholly (--all) or all but the waypoint\n"
    "intersections (--keep-intersections), then checks and compacts the database.\n"
    PILVANE_CLI_BULK_OPTIONS_HELP
    "\n"
    "Exit status: 0 when the table was cleared and compacted, 1 when the command\n"
    "was declined or failed (the compaction included), 2 for a mistake on the\n"
    "command line.\n";

// --folder is described here and not through the shared macro, because the clear command offers no
// such option.
constexpr const char* kImportHelp =
    "Usage: pilvane-cli import-fmc [--db PATH] [--folder DIR] [--backup] [--yes]\n"
    "\n"
    "Replaces the navaid table with the entries of airdata.fmc and navdata.fmc\n"
    "from the Flight Simulator folder, then compacts the database. The folder\n"
    "comes from the Flight Simulator registry entry (outside Windows: the Wine\n"
    "prefix named by WINEPREFIX, else ~/.wine).\n"
    "  --folder DIR     take the two files from DIR instead of looking the folder up\n"
    PILVANE_CLI_BULK_OPTIONS_HELP
    "\n"
    "Exit status: 0 when the table was replaced and compacted, 1 when the command\n"
    "was declined or failed (the compaction included), 2 for a mistake on the\n"
    "command line.\n";

constexpr const char* kCheckHelp =
    "Usage: pilvane-cli check [--db PATH] [--compact]\n"
    "\n"
    "Tells whether Pilvane can work with the Corvath database, and changes\n"
    "nothing. It shows the program, the database it found and its format, the\n"
    "engine (for ODBC: the driver and the data source), the columns of the\n"
    "navaid table WPS and its rows by Type; then it opens the database, checks\n"
    "WPS for the columns Pilvane writes, adds a row and a copy of a row (which\n"
    "must be refused as a duplicate) in a transaction that it takes back, and\n"
    "checks that no compaction work file kvfnew.mdb is in the way.\n"
    "  --compact        also compact the database into a copy beside it, compare\n"
    "                   the copy's format with the original's, and remove the copy\n"
    "                   (the database itself is never compacted)\n"
    "  --db PATH        the Corvath database (default: kvfdb.mdb beside this program,\n"
    "                   in any letter case) or odbc:STRING, an ODBC connection string\n"
    "\n"
    "Each check ends with ok or FAILED and the reason. Exit status: 0 when every\n"
    "check passed, 1 when one failed or the database could not be opened, 2 for\n"
    "a mistake on the command line.\n";

// Shown when help is asked for in place of a command. It repeats the usage lines of the single
// commands, so an option added to one of those texts has to be added here too.
constexpr const char* kHelp =
    "Usage:\n"
    "  pilvane-cli scan [--db PATH] [--exclude TEXT] [--or TEXT] [--report FILE.csv]\n"
    "                   (--list FILE.lst | --scenery-library [CFG] | FILE.bgl ...)\n"
    "  pilvane-cli list-scenery [CFG]\n"
    "  pilvane-cli clear (--all | --keep-intersections) [--db PATH] [--backup] [--yes]\n"
    "  pilvane-cli import-fmc [--db PATH] [--folder DIR] [--backup] [--yes]\n"
    "  pilvane-cli check [--db PATH] [--compact]\n"
    "  pilvane-cli COMMAND --help\n"
    "  pilvane-cli --version\n"
    "\n"
    "scan        Reads the NDBs, VORs and airports of scenery files (*.bgl) into the\n"
    "            navaid table WPS of the Corvath database.\n"
    "list-scenery Prints the scenery files of the simulator's scenery library as a\n"
    "            list file.\n"
    "clear       Empties the navaid table, wholly or all but its intersections.\n"
    "import-fmc  Replaces the navaid table with the entries of the FMC data files.\n"
    "check       Tells whether Pilvane can work with the database, changing nothing;\n"
    "            run it first in the planner's folder.\n"
    "\n"
    "Every command works on kvfdb.mdb beside this program unless --db names\n"
    "another. 'pilvane-cli COMMAND --help' tells more of each. Messages go to\n"
    "standard error. Exit status: 0 when the command completed, 1 when it failed,\n"
    "stopped early or was declined, 2 for a mistake on the command line.\n";

// One row of the dispatch table; main needs nothing else to run a command or to explain it.
struct Command {
    const char* name;
    // Gets the arguments that follow the command name, and its result becomes the exit status of
    // the process.
    int (*run)(int, char**);
    const char* help;
};

// The order of the rows is free, since main compares whole names, but names have to be unique: the
// first match returns, so a second row of the same name would never run. A row named help or
// --version would not be reached either, because main answers those words before the search.
const Command kCommands[] = {
    {"scan", pilvane::cli::RunScan, kScanHelp},
    {"list-scenery", pilvane::cli::RunListScenery, kListSceneryHelp},
    {"clear", pilvane::cli::RunClear, kClearHelp},
    {"import-fmc", pilvane::cli::RunImportFmc, kImportHelp},
    {"check", pilvane::cli::RunCheck, kCheckHelp},
};

// Matches the whole argument in this letter case. The bare word help is left out on purpose of the
// test: main accepts it only in the command's place, so a command can still be given a file called
// help.
bool isHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

int usageError(const std::string& text)
{
    // The text is passed as an argument and not as the format, because it can hold what the user
    // typed, such as an unknown command with a percent sign in it.
    std::fprintf(stderr, "pilvane-cli: %s\nTry 'pilvane-cli --help'.\n", text.c_str());
    return 2;
}

} // namespace

int main(int rawArgc, char** rawArgv)
{
    using namespace pilvane::cli;
    // The commands take UTF-8 arguments on every platform.
    std::vector<std::string> args = pilvane::Utf8Arguments(rawArgc, rawArgv);
    // These point into the strings of args, which keeps ownership. args must stay unchanged while
    // they are in use, since growing it or editing a string could leave them dangling.
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    // Keeps the rule that argv[argc] is null. argc is taken from args, so this extra element is
    // not counted.
    pointers.push_back(nullptr);
    const int argc = static_cast<int>(args.size());
    char** argv = pointers.data();
    if (argc < 2)
        return usageError("no command given");
    const std::string command = argv[1];
    if (isHelp(command) || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (command == "--version") {
        std::fputs("pilvane-cli " PILVANE_VERSION "\n", stdout);
        return 0;
    }
    try {
        for (const Command& c : kCommands) {
            if (command != c.name)
                continue;
            // The search covers all arguments before the command starts, so 'clear --all --help'
            // prints the help and clears nothing. The value of an option is not told apart: 'scan
            // --exclude -h' also prints the help.
            for (int i = 2; i < argc; ++i) {
                if (isHelp(argv[i])) {
                    std::fputs(c.help, stdout);
                    return 0;
                }
            }
            // Drops the program name and the command name. For 'pilvane-cli clear --all --yes'
            // argc is 4, so the command gets 2 arguments and its argv[0] is --all, not a program
            // name.
            return c.run(argc - 2, argv + 2);
        }
        return usageError("unknown command " + command);
    } catch (const UsageError& e) {
        // Handlers are tried in order, so this one stands ahead of the general one to give a
        // mistake on the command line status 2 and the hint about --help.
        return usageError(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilvane-cli: %s\n", e.what());
        return 1;
    }
}
