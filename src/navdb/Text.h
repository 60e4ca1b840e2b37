// Windows-1252 text as found in BGL files and the host's single-byte world.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pilvane {

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Converts Windows-1252 bytes to UTF-8. The five bytes the code page leaves
// undefined map to the C1 controls of the same value, as Windows does.
std::string Cp1252ToUtf8(std::string_view bytes);

// Converts UTF-8 to Windows-1252; nothing when a character has no place in
// the code page (or the input is not valid UTF-8).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// Letter case of a Windows-1252 byte folded to upper case.
char Cp1252Upper(char c);

// True when needle occurs in hay, letter case not regarded (Windows-1252).
bool ContainsNoCase(std::string_view hay, std::string_view needle);

// The first n characters (code points) of a UTF-8 text.
std::string Utf8Left(std::string_view utf8, size_t n);

} // namespace pilvane
