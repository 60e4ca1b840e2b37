// The host program's navaid table, as the host creates it. This program only
// relies on the eight fields and the unique-index refusal; the schema is here
// for the host-database tool, the tests and the benchmarks.
#pragma once

namespace pilvane {

inline constexpr const char* kHostSchema =
    "CREATE TABLE WPS (ID INTEGER PRIMARY KEY, Name TEXT, \"Group\" TEXT, Type TEXT, NS INTEGER, WE INTEGER, "
    "Lat TEXT, Lon TEXT, Frequency NUMERIC);"
    "CREATE UNIQUE INDEX WPS_Key ON WPS(Name, Type, Lat, Lon);";

} // namespace pilvane
