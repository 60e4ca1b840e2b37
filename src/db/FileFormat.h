// What kind of database a file holds, told by its first bytes, so that a
// path gets the engine that can open it.
#pragma once

#include <filesystem>
#include <string>

namespace pilvane {

enum class DatabaseFormat {
    Missing,  // no file by that name, or it cannot be read
    Sqlite,
    Jet3,     // "Standard Jet DB", version byte 0
    Jet4,     // "Standard Jet DB", version byte 1 (or a later Jet version)
    Ace,      // "Standard ACE DB"
    Unknown,  // anything else
};

DatabaseFormat DetectDatabaseFormat(const std::filesystem::path& path);

bool IsJetFormat(DatabaseFormat format);

// "SQLite", "Jet 3", "Jet 4", "ACE", for messages.
std::string FormatName(DatabaseFormat format);

} // namespace pilvane
