/*
 * Turns scan results into CSV text, either whole from a finished outcome or row by row into a
 * file. Both ways build their rows with ScanReportRow, so equal results give equal text. The file
 * way needs create first, then add in list order, then finish.
 */
#include "ScanReport.h"

#include "Text.h"

namespace pilvane {

namespace {

// Example: a"b becomes "a""b", and =A1 becomes "'=A1", quoted even without a comma.
std::string field(std::string_view raw)
{
    const std::string text = ToValidUtf8(raw);
    // A spreadsheet would run it as a formula.
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
    if (!formula && text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = formula ? "\"'" : "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string outcomeText(const FileResult& r)
{
    std::string text;
    switch (r.outcome) {
    case FileOutcome::Read: text = "read"; break;
    case FileOutcome::Damaged: text = "damaged: " + r.reason; break;
    case FileOutcome::Missing: text = "missing"; break;
    case FileOutcome::NotRead: text = "not read: scan stopped"; break;
    }
    return r.rowsLost ? text + "; rows not saved" : text;
}

} // namespace

std::string ScanReportRow(const ScanRequest& request, size_t index, const FileResult& result)
{
    const std::string& entry = request.files[index];
    std::string row = field(entry) + "," + field(PathToUtf8(ResolveListEntry(request, entry))) + "," +
                      field(outcomeText(result));
    const ScanCounters& c = result.counters;
    // A damaged file may have stored rows before its fault, so one nonzero counter brings out all
    // six, zeros included.
    if (result.outcome == FileOutcome::Read || c.NDB || c.NDBD || c.VOR || c.VORD || c.APT || c.APTD) {
        for (int32_t n : {c.NDB, c.NDBD, c.VOR, c.VORD, c.APT, c.APTD}) {
            row += ',';
            row += std::to_string(n);
        }
    } else {
        // Six empty columns after the three fields keep the row at the header's nine.
        row += ",,,,,,";
    }
    return row + "\r\n";
}

std::string ScanReportCsv(const ScanRequest& request, const ScanOutcome& outcome)
{
    std::string csv = std::string(kScanReportHeader) + "\r\n";
    // A run that ended early has fewer results than the list has entries; a default FileResult
    // gives the rest their "not read" rows.
    for (size_t i = 0; i < request.files.size(); ++i)
        csv += ScanReportRow(request, i, i < outcome.files.size() ? outcome.files[i] : FileResult{});
    return csv;
}

bool ScanReportFile::create(const std::filesystem::path& target, std::string& error)
{
    if (!file_.create(target, error))
        return false;
    file_.write(std::string(kScanReportHeader) + "\r\n");
    return true;
}

void ScanReportFile::add(const ScanRequest& request, size_t index, const FileResult& result)
{
    file_.write(ScanReportRow(request, index, result));
}

bool ScanReportFile::finish(std::string& error)
{
    return file_.commit(error);
}

} // namespace pilvane
