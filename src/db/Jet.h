// What the Microsoft Access ODBC driver is told to find and to maintain a
// Jet database: its name, and the attribute strings SQLConfigDataSourceW
// takes for compaction and repair.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pilvane {

// The driver that matches this program's bitness: a 32-bit program sees
// only the old Jet driver, a 64-bit one only the ACE driver.
std::wstring AccessDriverName();
std::wstring AccessDriverName(int pointerBits);

// A value as an ODBC connection string holds it: in braces, with "}"
// doubled, where it holds ';', '{', '}' or leading or trailing blanks.
std::string ConnectionStringValue(std::string_view value);

// "Driver={<driver>};DBQ=<file>": the connection string that opens a Jet file.
std::string JetConnectionString(const std::wstring& driver, const std::filesystem::path& file);

// "COMPACT_DB=<source> <destination> General" and "REPAIR_DB=<path>", each
// ended by the two NULs of an attribute list (both inside the string, so
// data() and c_str() serve alike). A path with blanks is put in double
// quotes; the driver would split it otherwise. The list's entries are
// parted by NULs, so ';' and braces in a path need nothing.
std::wstring CompactDbAttributes(const std::filesystem::path& source, const std::filesystem::path& destination);
std::wstring RepairDbAttributes(const std::filesystem::path& path);

} // namespace pilvane
