// The per-file report of a scan run: one CSV row for every list entry.
#pragma once

#include "Platform.h"
#include "ScanRun.h"

#include <filesystem>
#include <string>

namespace pilvane {

inline constexpr const char* kScanReportHeader =
    "Entry,Path,Outcome,NDB added,NDB duplicate,VOR added,VOR duplicate,Airport added,Airport duplicate";

// The report is CSV (RFC 4180: CR LF lines, a header row, fields with a
// comma, a quote or a line break quoted, quotes doubled; UTF-8). The outcome
// is "read", "damaged: REASON", "missing" or "not read: scan stopped",
// followed by "; rows not saved" where a failed commit took back rows the
// file had stored. A file's counters are given where it counted
// anything or was read, so that each column sums to what the table holds.
// A field that a spreadsheet would take for a formula (it begins with =, +,
// -, @, a tab or a CR) is quoted with an apostrophe in front.

// One entry's row, its line end included.
std::string ScanReportRow(const ScanRequest& request, size_t index, const FileResult& result);
// The whole report of a run.
std::string ScanReportCsv(const ScanRequest& request, const ScanOutcome& outcome);

// A report written row by row as the run settles each entry (see
// ScanRequest::onFileFinal) into a file beside its target, which takes the
// target's place only when the report is complete.
class ScanReportFile {
public:
    bool create(const std::filesystem::path& target, std::string& error);
    void add(const ScanRequest& request, size_t index, const FileResult& result);
    bool finish(std::string& error);

private:
    ReplacementFile file_;
};

} // namespace pilvane
