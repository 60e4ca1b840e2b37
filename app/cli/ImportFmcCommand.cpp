// pilvane-cli import-fmc: the FMC data import without its button.
#include "Backup.h"
#include "CliCommon.h"
#include "FmcImport.h"
#include "HostPaths.h"
#include "Platform.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace pilvane::cli {

int RunImportFmc(int argc, char** argv)
{
    std::filesystem::path db = HostDatabasePath();
    std::optional<std::filesystem::path> folder;
    bool backup = false, yes = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--db")
            db = DatabaseArgument(OptionValue(argc, argv, i));
        else if (arg == "--folder")
            folder = PathFromUtf8(OptionValue(argc, argv, i));
        else if (arg == "--backup")
            backup = true;
        else if (arg == "--yes")
            yes = true;
        else
            throw UsageError("unknown argument " + arg + " for import-fmc");
    }
    if (folder && folder->empty())
        throw UsageError("--folder needs a folder");

    // The backup question is answered by --backup, the warning by --yes.
    TerminalConversation dialog([&](Question id) { return id == Question::Backup ? backup : yes; });
    SimFolderLookup lookup = [](Conversation& ui) { return FindSimFolder(ui); };
    if (folder) {
        // Names typed on the command line count from the current folder.
        const std::filesystem::path given = std::filesystem::absolute(*folder);
        lookup = [given](Conversation&) { return SimFolderAt(given); };
    }
    return ReportOutcome(RunFmcImport(dialog, db, lookup));
}

} // namespace pilvane::cli
