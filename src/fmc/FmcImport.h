// The FMC data import: replaces WPS with the entries of airdata.fmc and
// navdata.fmc from the Flight Simulator folder.
#pragma once

#include "UserDialog.h"

#include <filesystem>

namespace pilvane {

// The whole "Add to Database" command, with the folder looked up.
CommandResult ImportFmcData(UserDialog& ui, const std::filesystem::path& hostDb);

} // namespace pilvane
