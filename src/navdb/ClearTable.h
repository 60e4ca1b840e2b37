// The two clear commands: every row of WPS, or all but the intersections.
#pragma once

#include "Backup.h"
#include "Conversation.h"

#include <filesystem>

namespace pilvane {

inline constexpr const char* kClearAllWarning =
    "WARNING!!! You are about to permanantly remove all Airports, VOR's, NDB's, and Waypoint Intersections from the "
    "Corvath Database.  Are you sure you want to proceed with this action?";
inline constexpr const char* kClearKeepIntersectionsWarning =
    "WARNING!!! You are about to permanantly remove all Airports, VOR's, and NDB's from the Corvath Database.  Are "
    "you sure you want to proceed with this action?";
inline constexpr const char* kClearDoneMessage = "Action Completed!";
inline constexpr const char* kClearErrorMessage = "Error in accessing database!";

enum class ClearMode {
    Entire,            // "Entire Database"
    KeepIntersections, // "All Except Intersections": rows of Type "W" stay
};

// The whole command: warning, backup offer, busy pointer, deletion,
// compaction, closing message. A database without a usable WPS table is
// refused, as the scan and the import refuse it. The outcome's detail says
// why the command or its compaction failed.
CommandOutcome RunClearNavaidTable(Conversation& ui, const std::filesystem::path& hostDb, ClearMode mode);

// The same for the window, which only shows the messages.
CommandResult ClearNavaidTable(Conversation& ui, const std::filesystem::path& hostDb, ClearMode mode);

} // namespace pilvane
