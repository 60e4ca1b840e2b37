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

// Length of the well-formed UTF-8 sequence at the start of text (no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when there is none.
size_t Utf8SequenceLength(std::string_view text);

// The text as valid UTF-8: well-formed sequences are kept, every other byte
// is read as Windows-1252, the code page of the host's era (so a Latin-1
// file name still reads as it was meant).
std::string ToValidUtf8(std::string_view bytes);

// A text cut for a message: longer than maxChars bytes, it keeps its start
// and its end around "...", never splitting a UTF-8 sequence.
std::string ShortenForMessage(std::string_view text, size_t maxChars = 200);

} // namespace pilvane
