// Clearing a large navaid table with its compaction, against a plain
// DELETE and VACUUM INTO of the same data.
#include "Backup.h"
#include "ClearTable.h"
#include "HostDb.h"
#include "HostSchema.h"
#include "ScriptedConversation.h"
#include "WpsInserter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace pilvane;

namespace {

// Yes to the warnings, No to the backup.
test::ScriptedConversation Silent()
{
    test::ScriptedConversation ui;
    ui.answer(Question::Backup, false);
    ui.answer(Question::ClearEntire, true);
    ui.answer(Question::ClearKeepIntersections, true);
    return ui;
}

void makeTemplate(const fs::path& path, int rows)
{
    Database db = Database::create(path);
    db.exec(kHostSchema);
    {
        Transaction t(db);
        WpsInserter inserter(db);
        const char* types[] = {"A", "N", "V", "W"};
        WpsRow row{"", "C:\\FS98\\SCENERY", "", -1, 0, "", "", 113.5};
        for (int i = 0; i < rows; ++i) {
            row.Name = "NAVAID NUMBER " + std::to_string(i);
            row.Type = types[i % 4];
            row.Lat = std::to_string(100000 + i % 900000);
            row.Lon = std::to_string(1000000 + i);
            inserter.insert(row);
        }
        t.commit();
    }
    db.close();
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    int rows = 100000;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--rows")
            rows = std::atoi(argv[i + 1]);
        else if (arg == "--repeat")
            repeat = std::atoi(argv[i + 1]);
    }
    char pattern[] = "/tmp/pilvane-bench-clear-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path dir = pattern;
    const fs::path templ = dir / "template.mdb";
    makeTemplate(templ, rows);
    const fs::path db = dir / "kvfdb.mdb";
    const fs::path work = dir / "kvfnew.mdb";

    auto fresh = [&]() {
        fs::remove(work);
        fs::copy_file(templ, db, fs::copy_options::overwrite_existing);
    };

    double best[3] = {1e9, 1e9, 1e9};
    bool ok = true;
    for (int r = 0; r < repeat; ++r) {
        // The three take turns so a slow spell of the machine hits them alike.
        fresh();
        test::ScriptedConversation ui = Silent();
        auto t0 = std::chrono::steady_clock::now();
        ok &= ClearNavaidTable(ui, db, ClearMode::Entire) == CommandResult::Completed && ui.messages().size() == 1;
        best[0] = std::min(best[0], seconds(t0));

        fresh();
        test::ScriptedConversation ui2 = Silent();
        t0 = std::chrono::steady_clock::now();
        ok &= ClearNavaidTable(ui2, db, ClearMode::KeepIntersections) == CommandResult::Completed;
        best[1] = std::min(best[1], seconds(t0));

        fresh();
        t0 = std::chrono::steady_clock::now();
        {
            Database d = Database::open(db);
            d.exec("DELETE FROM WPS");
            Statement vacuum = d.prepare("VACUUM INTO ?");
            vacuum.bind(1, work.string());
            vacuum.step();
            vacuum = Statement();
            d.close();
        }
        best[2] = std::min(best[2], seconds(t0));
    }
    fs::remove_all(dir);

    std::printf("Pilvane clear benchmark: %d rows (a quarter of them intersections), best of %d\n\n", rows, repeat);
    std::printf("  %-52s %9s\n", "timing", "best (ms)");
    std::printf("  %-52s %9.1f\n", "(a) Entire Database: clear + repair + compaction", best[0] * 1000);
    std::printf("  %-52s %9.1f\n", "(a') All Except Intersections: the same", best[1] * 1000);
    std::printf("  %-52s %9.1f\n", "(b) plain DELETE + VACUUM INTO", best[2] * 1000);
    std::printf("\n  %-52s %9.2f   target <= 1.3   %s\n", "(a) / (b)", best[0] / best[2],
                best[0] / best[2] <= 1.3 ? "met" : "MISSED");
    std::printf("  %-52s %9.2f\n", "(a') / (b)", best[1] / best[2]);
    std::printf("  every command completed with one message: %s\n", ok ? "yes" : "NO");
    return 0;
}
