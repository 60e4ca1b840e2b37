#include "ScanReport.h"

#include "Platform.h"
#include "Text.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace pilvane {

namespace {

std::string field(std::string_view raw)
{
    const std::string text = ToValidUtf8(raw);
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string outcomeText(const FileResult& r)
{
    switch (r.outcome) {
    case FileOutcome::Read: return "read";
    case FileOutcome::NewerFormat: return "newer format";
    case FileOutcome::Damaged: return "damaged: " + r.reason;
    case FileOutcome::Missing: return "missing";
    case FileOutcome::NotRead: break;
    }
    return "not read: scan stopped";
}

} // namespace

std::string ScanReportCsv(const ScanRequest& request, const ScanOutcome& outcome)
{
    std::string csv = std::string(kScanReportHeader) + "\r\n";
    for (size_t i = 0; i < request.files.size(); ++i) {
        const std::string& entry = request.files[i];
        const FileResult result = i < outcome.files.size() ? outcome.files[i] : FileResult{};
        // Resolved as the run resolves it.
        std::filesystem::path path = PathFromUtf8(entry);
        if (path.is_relative())
            path = request.programFolder / path;
        csv += field(entry) + "," + field(PathToUtf8(path)) + "," + field(outcomeText(result));
        const ScanCounters& c = result.counters;
        if (result.outcome == FileOutcome::Read || c.NDB || c.NDBD || c.VOR || c.VORD || c.APT || c.APTD) {
            for (int32_t n : {c.NDB, c.NDBD, c.VOR, c.VORD, c.APT, c.APTD}) {
                csv += ',';
                csv += std::to_string(n);
            }
        } else {
            csv += ",,,,,,";
        }
        csv += "\r\n";
    }
    return csv;
}

bool WriteScanReport(const std::filesystem::path& path, const ScanRequest& request, const ScanOutcome& outcome,
                     std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot create " + PathToUtf8(path) + ": " + std::strerror(errno);
        return false;
    }
    out << ScanReportCsv(request, outcome);
    out.flush();
    if (!out) {
        error = "cannot write " + PathToUtf8(path);
        return false;
    }
    return true;
}

} // namespace pilvane
