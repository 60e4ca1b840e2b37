// The least the scan's database work can cost: the rows the writer would
// store, decoded beforehand, inserted by a plain SQLite loop. The yardstick
// of the scan benchmarks.
#pragma once

#include "ScanRun.h"
#include "WpsRow.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pilvane::bench {

// The rows exactly as the writer builds them from the listed files (no
// exclude texts); throws when a file cannot be opened.
std::vector<WpsRow> DecodeRows(const std::vector<std::string>& entries);

// Open, one prepared INSERT with bound values in one transaction, commit,
// close. A duplicate is counted, not stored, as the scan does; anything else
// the database refuses throws std::runtime_error.
ScanCounters InsertRowsPlainly(const std::vector<WpsRow>& rows, const std::filesystem::path& database);

} // namespace pilvane::bench
