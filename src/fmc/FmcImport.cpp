#include "FmcImport.h"

namespace pilvane {

CommandResult ImportFmcData(UserDialog&, const std::filesystem::path&)
{
    return CommandResult::Failed; // being written
}

} // namespace pilvane
