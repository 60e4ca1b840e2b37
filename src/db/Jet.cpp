/*
 * Builds the texts that open, compact and repair a Jet file through the Access driver. A path is
 * protected with braces in a connection string and with double quotes in an attribute list.
 */
#include "Jet.h"

#include "Platform.h"
#include "Text.h"

namespace pilvane {

namespace {

std::wstring Wide(const std::filesystem::path& path)
{
#ifdef _WIN32
    return path.wstring();
#else
    // The library's own conversion follows the C locale and throws on any
    // letter outside ASCII; a byte that is not UTF-8 is read as Windows-1252.
    return Utf8ToWide(ToValidUtf8(PathToUtf8(path)));
#endif
}

std::wstring Quoted(const std::filesystem::path& path)
{
    const std::wstring text = Wide(path);
    // The blank also separates source from destination in COMPACT_DB, so a path that contains one
    // must be quoted.
    if (text.find_first_of(L" \t") == std::wstring::npos)
        return text;
    return L"\"" + text + L"\"";
}

// The first NUL ends the pair and the second ends the list; both count in the string's size.
std::wstring AttributeList(std::wstring pair)
{
    pair.push_back(L'\0');
    pair.push_back(L'\0');
    return pair;
}

} // namespace

// Undone by ReadConnectionPart: "a;b}c" becomes "{a;b}}c}". Left bare, the ';' would end the value
// early, and blanks at its ends could be trimmed away.
std::string ConnectionStringValue(std::string_view value)
{
    const bool plain = value.find_first_of(";{}") == std::string_view::npos &&
                       (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain)
        return std::string(value);
    std::string out = "{";
    for (const char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

std::string JetConnectionString(const std::wstring& driver, const std::filesystem::path& file)
{
    std::string connection = "Driver={";
    for (const wchar_t c : driver) // the driver's name is ASCII
        connection += static_cast<char>(c);
    return connection + "};DBQ=" + ConnectionStringValue(PathToUtf8(file));
}

// An ODBC driver is loaded into the calling process, so this program's own pointer size decides.
std::wstring AccessDriverName()
{
    return AccessDriverName(static_cast<int>(sizeof(void*) * 8));
}

std::wstring AccessDriverName(int pointerBits)
{
    return pointerBits >= 64 ? L"Microsoft Access Driver (*.mdb, *.accdb)" : L"Microsoft Access Driver (*.mdb)";
}

std::wstring CompactDbAttributes(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    return AttributeList(L"COMPACT_DB=" + Quoted(source) + L" " + Quoted(destination) + L" General");
}

std::wstring RepairDbAttributes(const std::filesystem::path& path)
{
    return AttributeList(L"REPAIR_DB=" + Quoted(path));
}

} // namespace pilvane
