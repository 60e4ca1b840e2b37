// The Wine registry reader on a system.reg a stranger made, first alone and
// then through the whole folder lookup, which follows the value it finds
// through a small prefix made once per process.
#include "FakeWinePrefix.h"
#include "Find98.h"
#include "FuzzSupport.h"
#include "Text.h"
#include "WineRegistry.h"
#include "ScriptedConversation.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace pilvane;
namespace fs = std::filesystem;

// C: leads to drive_c, which holds a simulator folder with both data files,
// so a value naming it gets all the way through the lookup.
const fs::path& Prefix()
{
    static const fs::path prefix = [] {
        const test::WinePrefix p(fuzz::Scratch::Dir() / "prefix");
        const fs::path sim = p.folder("Program Files/Microsoft Games/FS2000", {});
        fuzz::WriteFile(sim / "AIRDATA.FMC", "");
        fuzz::WriteFile(sim / "navdata.fmc", "");
        return p.root();
    }();
    return prefix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& prefix = Prefix();
    const fs::path reg = prefix / "system.reg";
    fuzz::WriteFile(reg, fuzz::AsText(data, size));

    const std::vector<std::string> keys = {"Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1",
                                           kSimFolderKey, "Software"};
    std::string detail;
    const std::optional<std::u32string> value = ReadWineRegistryValue(reg, keys, kSimFolderValueName, &detail);
    if (value)
        (void)ToUtf8(*value);
    else
        fuzz::Check(!detail.empty(), "a failed read says nothing about why");

    test::ScriptedConversation ui;
    const SimFolder found = FindSimFolderInWinePrefix(ui, prefix);
    if (!found.empty()) {
        // Whatever the value said, the files found lie inside the prefix.
        const fs::path base = fs::weakly_canonical(prefix);
        for (const fs::path& f : {found.airdata, found.navdata}) {
            const fs::path real = fs::weakly_canonical(f);
            fuzz::Check(std::mismatch(base.begin(), base.end(), real.begin(), real.end()).first == base.end(),
                        "the lookup left the prefix");
        }
    }
    return 0;
}
