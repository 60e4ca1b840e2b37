// The FMC line parser and the import on data files a stranger made. The
// input is airdata.fmc, then the marker line, then navdata.fmc; without the
// marker both files get the whole input. The import runs against a host
// database made once per process: a failed import must leave the table
// exactly as it was, a completed one must hold exactly the rows it added.
#include "FmcImport.h"
#include "FmcLine.h"
#include "FuzzSupport.h"
#include "HostDb.h"
#include "HostSchema.h"

#include <string>
#include <string_view>

namespace {

using namespace pilvane;
namespace fs = std::filesystem;

constexpr std::string_view kMarker = "\n@@navdata.fmc@@\n";

const fs::path& HostDb()
{
    static const fs::path path = [] {
        const fs::path p = fuzz::Scratch::Dir() / "kvfdb.mdb";
        Database db = Database::create(p);
        db.exec(kHostSchema);
        db.close();
        return p;
    }();
    return path;
}

std::string tableContent(Database& db)
{
    std::string all;
    Statement rows = db.prepare("SELECT ID, Name, \"Group\", Type, NS, WE, Lat, Lon, Frequency FROM WPS ORDER BY ID");
    while (rows.step()) {
        for (int c = 0; c < 9; ++c) {
            all += rows.columnIsNull(c) ? std::string("\x01NULL") : rows.columnText(c);
            all += '\x1f';
        }
        all += '\x1e';
    }
    return all;
}

int64_t rowCount(Database& db)
{
    Statement count = db.prepare("SELECT count(*) FROM WPS");
    count.step();
    return count.columnInt(0);
}

// Every line as the reader cuts it, through both parsers.
void parseLines(std::string_view text)
{
    FmcEntry entry;
    while (!text.empty()) {
        const size_t cr = text.find('\r');
        const std::string_view line = text.substr(0, cr);
        (void)ParseFmcAirport(line, entry);
        (void)ParseFmcNavaid(line, entry);
        if (cr == std::string_view::npos)
            break;
        text.remove_prefix(cr + 1);
        if (!text.empty() && text.front() == '\n')
            text.remove_prefix(1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input = fuzz::AsText(data, size);
    std::string_view airdata = input, navdata = input;
    if (const size_t at = input.find(kMarker); at != std::string_view::npos) {
        airdata = input.substr(0, at);
        navdata = input.substr(at + kMarker.size());
    }
    parseLines(airdata);
    if (navdata.data() != airdata.data())
        parseLines(navdata);

    const fs::path folder = fuzz::Scratch::Dir();
    fuzz::WriteFile(folder / kAirdataFileName, airdata);
    fuzz::WriteFile(folder / kNavdataFileName, navdata);

    // The table as the previous input left it (the database starts empty).
    static std::string before;
    const fs::path& hostDb = HostDb();
    const FmcReplaceResult result = ReplaceWithFmcData(hostDb, SimFolderAt(folder));
    Database db = Database::open(hostDb);
    const std::string after = tableContent(db);
    if (result.ok) {
        fuzz::Check(result.added >= 0 && result.refused >= 0 && result.passedOver >= 0, "negative counts");
        fuzz::Check(rowCount(db) == result.added, "the table does not hold exactly the rows added");
    } else {
        fuzz::Check(!result.detail.empty(), "a failed import says nothing about why");
        fuzz::Check(after == before, "a failed import changed the table");
    }
    before = after;
    return 0;
}
