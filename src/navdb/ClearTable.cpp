#include "ClearTable.h"

namespace pilvane {

CommandResult ClearNavaidTable(UserDialog&, const std::filesystem::path&, ClearMode)
{
    return CommandResult::Failed; // being written
}

} // namespace pilvane
