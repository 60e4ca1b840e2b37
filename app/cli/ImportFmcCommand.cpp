// pilvane-cli import-fmc: the FMC data import without its button.
#include "CliCommon.h"

namespace pilvane::cli {

int RunImportFmc(int, char**)
{
    throw UsageError("import-fmc is not available yet");
}

} // namespace pilvane::cli
