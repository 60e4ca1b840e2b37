// pilvane-cli import-fmc: the FMC data import without its button.
#include "Backup.h"
#include "CliCommon.h"
#include "FmcImport.h"
#include "Platform.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace pilvane::cli {

namespace {

struct ImportFmcArguments {
    std::optional<std::filesystem::path> folder; // none: looked up as the window does
    BulkOptions options;
};

ImportFmcArguments ParseImportFmcArguments(int argc, char** argv)
{
    ImportFmcArguments args;
    const auto takeFolder = [&](const std::string& arg, int& i) {
        if (arg != "--folder")
            return false;
        args.folder = PathFromUtf8(OptionValue(argc, argv, i));
        return true;
    };
    args.options = ParseBulkOptions(argc, argv, takeFolder,
                                    [](const std::string& arg) { return "unknown argument " + arg + " for import-fmc"; });
    if (args.folder && args.folder->empty())
        throw UsageError("--folder needs a folder");
    return args;
}

} // namespace

int RunImportFmc(int argc, char** argv)
{
    const ImportFmcArguments args = ParseImportFmcArguments(argc, argv);
    TerminalConversation dialog(args.options.answers());
    SimFolderLookup lookup = [](Conversation& ui) { return FindSimFolder(ui); };
    if (args.folder) {
        // Names typed on the command line count from the current folder.
        const std::filesystem::path given = std::filesystem::absolute(*args.folder);
        lookup = [given](Conversation&) { return SimFolderAt(given); };
    }
    return ReportOutcome(RunFmcImport(dialog, args.options.database, lookup));
}

} // namespace pilvane::cli
