// Clearing a large navaid table with its compaction, against a plain
// DELETE and VACUUM INTO of the same data.
#include "Backup.h"
#include "BenchCommon.h"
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
using namespace pilvane::bench;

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
        // The inner scope destroys the inserter and ends the transaction before the database is
        // closed. One transaction around the loop also spares a commit for each row.
        Transaction t(db);
        WpsInserter inserter(db);
        const char* types[] = {"A", "N", "V", "W"};
        WpsRow row{"", "C:\\FS98\\SCENERY", "", -1, 0, "", "", 113.5};
        for (int i = 0; i < rows; ++i) {
            row.Name = "NAVAID NUMBER " + std::to_string(i);
            // The types go round in fours: rows 3, 7, 11 and so on get W, the intersections, so
            // clearing all but those removes three quarters of the table.
            row.Type = types[i % 4];
            // Lat keeps six digits by wrapping: row 899999 gets 999999 and row 900000 gets 100000
            // again. Name and Lon still grow with i, so no two rows are alike.
            row.Lat = std::to_string(100000 + i % 900000);
            row.Lon = std::to_string(1000000 + i);
            inserter.insert(row);
        }
        t.commit();
    }
    db.close();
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
    // atoi gives 0 for text that is no number; at least one turn must run so that each list of
    // timings has a value to take the best of.
    repeat = std::max(1, repeat);
    char pattern[] = "/tmp/pilvane-bench-clear-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path dir = pattern;
    const fs::path templ = dir / "template.mdb";
    makeTemplate(templ, rows);
    const fs::path db = dir / "kvfdb.mdb";
    const fs::path work = dir / "kvfnew.mdb";

    auto fresh = [&]() {
        // VACUUM INTO refuses a target file that already has content, so the plain run's output
        // from the turn before must go first. Copying the template over db then restores the full
        // table, all before the clock starts.
        fs::remove(work);
        fs::copy_file(templ, db, fs::copy_options::overwrite_existing);
    };

    std::vector<double> entire, keep, plain; // ms
    bool ok = true;
    for (int r = 0; r < repeat; ++r) {
        // The three take turns so a slow spell of the machine hits them alike.
        fresh();
        test::ScriptedConversation ui = Silent();
        auto t0 = Clock::now();
        // The &= evaluates its right side even when ok is already false, so a failed turn does not
        // drop the work from later timings.
        ok &= ClearNavaidTable(ui, db, ClearMode::Entire) == CommandResult::Completed && ui.messages().size() == 1;
        entire.push_back(Ms(Clock::now() - t0));

        fresh();
        test::ScriptedConversation ui2 = Silent();
        t0 = Clock::now();
        ok &= ClearNavaidTable(ui2, db, ClearMode::KeepIntersections) == CommandResult::Completed;
        keep.push_back(Ms(Clock::now() - t0));

        fresh();
        t0 = Clock::now();
        {
            Database d = Database::open(db);
            d.exec("DELETE FROM WPS");
            Statement vacuum = d.prepare("VACUUM INTO ?");
            vacuum.bind(1, work.string());
            vacuum.step();
            // Assigning an empty Statement finalizes the prepared one; SQLite does not fully close
            // a connection while a statement on it is still live.
            vacuum = Statement();
            d.close();
        }
        plain.push_back(Ms(Clock::now() - t0));
    }
    fs::remove_all(dir);

    std::printf("Pilvane clear benchmark: %d rows (a quarter of them intersections), best of %d\n\n", rows, repeat);
    std::printf("  %-52s %9s\n", "timing", "best (ms)");
    // The fastest turn stands for each kind, since other load on the machine can only add time.
    const double a = BestMs(entire), a2 = BestMs(keep), b = BestMs(plain);
    std::printf("  %-52s %9.1f\n", "(a) Entire Database: clear + repair + compaction", a);
    std::printf("  %-52s %9.1f\n", "(a') All Except Intersections: the same", a2);
    std::printf("  %-52s %9.1f\n", "(b) plain DELETE + VACUUM INTO", b);
    std::printf("\n  %-52s %9.2f   target <= 1.3   %s\n", "(a) / (b)", Ratio(a, b), Verdict(Ratio(a, b) <= 1.3));
    std::printf("  %-52s %9.2f\n", "(a') / (b)", Ratio(a2, b));
    std::printf("  every command completed with one message: %s\n", ok ? "yes" : "NO");
    return 0;
}
