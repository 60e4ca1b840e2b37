// Makes an empty host database with the navaid table, for the demo, the
// tests and the benchmarks. The program itself never creates one.
#include "HostDb.h"
#include "HostSchema.h"
#include "Platform.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Serves both a request for help and a mistake; the stream passed in also decides the exit status,
// 0 for stdout and 2 for stderr.
int usage(FILE* out)
{
    std::fputs("Usage: pilvane-hostdb create PATH\n"
               "Creates an empty Corvath host database (table WPS) at PATH.\n"
               "PATH must not exist yet.\n",
               out);
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int rawArgc, char** rawArgv)
{
    const std::vector<std::string> args = pilvane::Utf8Arguments(rawArgc, rawArgv);
    const int argc = static_cast<int>(args.size());
    std::vector<const char*> pointers;
    for (const std::string& a : args)
        pointers.push_back(a.c_str());
    const char* const* argv = pointers.data();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return usage(stdout);
    if (argc != 3 || std::strcmp(argv[1], "create") != 0)
        return usage(stderr);

    const std::filesystem::path path = pilvane::PathFromUtf8(argv[2]);
    std::error_code ec;
    // Has to come before create, because the error path below deletes whatever is at path, and a
    // database that was already there must not get that far.
    if (std::filesystem::exists(path, ec)) {
        std::fprintf(stderr, "pilvane-hostdb: %s already exists; nothing was changed.\n", argv[2]);
        return 1;
    }
    try {
        pilvane::Database db = pilvane::Database::create(path);
        db.exec(pilvane::kHostSchema);
        db.close();
    } catch (const pilvane::DbError& e) {
        std::fprintf(stderr, "pilvane-hostdb: %s\n", e.what());
        // db was destroyed when the exception left the try block. Removing the unfinished file
        // lets a second attempt pass the check for an existing one; with ec, a failed removal does
        // not throw and the status stays 1.
        std::filesystem::remove(path, ec);
        return 1;
    }
    std::printf("Created %s\n", argv[2]);
    return 0;
}
