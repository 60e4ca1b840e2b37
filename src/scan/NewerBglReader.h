// The walk of a file of the newer format (FS2004 and later): a table of
// sections after the header, each a table of subsections holding records.
#pragma once

#include "BglReader.h"
#include "BglSource.h"

namespace pilvane::bgl {

// Hands on the NDBs, VORs and airports of the file, sections in the order of
// their table. Throws BglError naming the byte where the file is damaged.
void WalkNewerBgl(Source& src, const NavaidHandler& onEntry);

} // namespace pilvane::bgl
