// The per-file report of a scan run: one CSV row for every list entry.
#pragma once

#include "ScanRun.h"

#include <filesystem>
#include <string>

namespace pilvane {

inline constexpr const char* kScanReportHeader =
    "Entry,Path,Outcome,NDB added,NDB duplicate,VOR added,VOR duplicate,Airport added,Airport duplicate";

// The report as CSV text (RFC 4180: CR LF lines, a header row, fields with
// a comma, a quote or a line break quoted, quotes doubled; UTF-8). The
// outcome is "read", "newer format", "damaged: REASON", "missing" or
// "not read: scan stopped". A file's counters are given where it counted
// anything or was read, so that each column sums to the run's counter.
std::string ScanReportCsv(const ScanRequest& request, const ScanOutcome& outcome);

bool WriteScanReport(const std::filesystem::path& path, const ScanRequest& request, const ScanOutcome& outcome,
                     std::string& error);

} // namespace pilvane
