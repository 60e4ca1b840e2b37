// pilvane-cli clear: the two clear commands without their buttons.
#include "Backup.h"
#include "CliCommon.h"
#include "ClearTable.h"
#include "HostPaths.h"
#include "Platform.h"

#include <cstdio>
#include <optional>

namespace pilvane::cli {

int RunClear(int argc, char** argv)
{
    std::optional<ClearMode> mode;
    std::filesystem::path db = HostDatabasePath();
    bool backup = false;
    bool yes = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--all" || arg == "--keep-intersections") {
            const ClearMode m = arg == "--all" ? ClearMode::Entire : ClearMode::KeepIntersections;
            if (mode && *mode != m)
                throw UsageError("give only one of --all and --keep-intersections");
            mode = m;
        } else if (arg == "--db") {
            db = DatabaseArgument(OptionValue(argc, argv, i));
        } else if (arg == "--backup") {
            backup = true;
        } else if (arg == "--yes") {
            yes = true;
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    if (!mode)
        throw UsageError("clear needs --all or --keep-intersections");

    TerminalConversation dialog([&](Question id) { return id == Question::Backup ? backup : yes; });
    return ReportOutcome(RunClearNavaidTable(dialog, db, *mode));
}

} // namespace pilvane::cli
