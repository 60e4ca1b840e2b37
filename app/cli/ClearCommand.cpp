// pilvane-cli clear: the two clear commands without their buttons.
#include "Backup.h"
#include "CliCommon.h"
#include "ClearTable.h"
#include "Platform.h"

#include <cstdio>
#include <optional>

namespace pilvane::cli {

namespace {

struct ClearArguments {
    ClearMode mode;
    BulkOptions options;
};

ClearArguments ParseClearArguments(int argc, char** argv)
{
    std::optional<ClearMode> mode;
    // Returning false hands the argument back to ParseBulkOptions, which then tries the shared
    // options and rejects what it does not know.
    const auto takeMode = [&mode](const std::string& arg, int&) {
        if (arg != "--all" && arg != "--keep-intersections")
            return false;
        const ClearMode m = arg == "--all" ? ClearMode::Entire : ClearMode::KeepIntersections;
        // Repeating the same option is accepted; "--all --keep-intersections" is refused in either
        // order.
        if (mode && *mode != m)
            throw UsageError("give only one of --all and --keep-intersections");
        mode = m;
        return true;
    };
    BulkOptions options =
        ParseBulkOptions(argc, argv, takeMode, [](const std::string& arg) { return "unknown option " + arg; });
    // There is no default mode: how much is deleted must be named. This can be told only after all
    // arguments were read.
    if (!mode)
        throw UsageError("clear needs --all or --keep-intersections");
    return {*mode, std::move(options)};
}

} // namespace

int RunClear(int argc, char** argv)
{
    const ClearArguments args = ParseClearArguments(argc, argv);
    // The flags answer the questions of the run, so it never waits for input.
    TerminalConversation dialog(args.options.answers());
    return ReportOutcome(RunClearNavaidTable(dialog, args.options.database, args.mode));
}

} // namespace pilvane::cli
