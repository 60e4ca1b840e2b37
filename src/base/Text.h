// Windows-1252 text as found in BGL files and the host's single-byte world.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pilvane {

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Converts Windows-1252 bytes to UTF-8. The five bytes the code page leaves
// undefined map to the C1 controls of the same value, as Windows does.
std::string Cp1252ToUtf8(std::string_view bytes);

// Converts UTF-8 to Windows-1252; nothing when a character has no place in
// the code page (or the input is not well-formed UTF-8).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// Letter case of a Windows-1252 byte folded to upper case.
char Cp1252Upper(char c);

// True when needle occurs in hay, letter case not regarded (Windows-1252).
bool ContainsNoCase(std::string_view hay, std::string_view needle);

// The first n characters (code points) of a UTF-8 text.
std::string Utf8Left(std::string_view utf8, size_t n);

// The well-formed UTF-8 sequence at the start of text (no overlong forms, no
// surrogates, nothing above U+10FFFF): its code point and its length in
// bytes; length 0 when there is none.
struct Utf8Char {
    char32_t cp = 0;
    size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view text);

// Length of the well-formed UTF-8 sequence at the start of text; 0 when
// there is none.
size_t Utf8SequenceLength(std::string_view text);

// UTF-8 form of a text of code points.
std::string ToUtf8(std::u32string_view text);

// Two UTF-8 names equal with the letter case of Windows-1252 ignored (the
// letters of ASCII and of the Western code page of the host's era). A byte
// that is not UTF-8 only equals the same byte.
bool NamesEqualNoCase(std::string_view a, std::string_view b);
// The order in which Windows lists a folder's names, and so the order in
// which the simulator meets its scenery files: NTFS compares names with
// their letters in upper case, code unit by code unit (so "AB" comes
// before "A_", '_' lying above the upper-case letters); here the exact
// spelling breaks the ties. The browser, Add Dir and the scenery library
// all list folders in this one order, on every platform.
bool FileNameLess(std::string_view a, std::string_view b);
// A key of a name that two names share exactly when NamesEqualNoCase holds,
// for looking names up in a sorted listing.
std::string NameKeyNoCase(std::string_view utf8);

// True when needle occurs in hay, two UTF-8 texts, with the letter case of
// Windows-1252 ignored as NamesEqualNoCase ignores it.
bool Utf8ContainsNoCase(std::string_view hay, std::string_view needle);

// Cuts text into lines: a line ends at a carriage return, a line feed right
// behind it belongs to that line end (a lone line feed does not end a line),
// and text after the last carriage return is a last line. Takes the text
// piece by piece, so a line may straddle pieces.
class CrLineSplitter {
public:
    struct Piece {
        std::string_view text; // bytes of the current line, within the piece given
        bool ended = false;    // a carriage return ends the line after text
        size_t used = 0;       // bytes of the piece taken, a dropped line feed and the end included
    };
    // The current line's bytes in piece: up to its carriage return, or the
    // whole piece when the line goes on in the next one.
    Piece next(std::string_view piece);
    void reset() { afterLineEnd_ = false; }

private:
    bool afterLineEnd_ = false; // a line feed next is part of the last line end
};

// The text as valid UTF-8: well-formed sequences are kept, every other byte
// is read as Windows-1252, the code page of the host's era (so a Latin-1
// file name still reads as it was meant).
std::string ToValidUtf8(std::string_view bytes);

// A text shown on one line, in UTF-8: well-formed UTF-8 is kept, any other
// byte shows as U+FFFD, and a control character shows as its picture
// (U+2400 and on; U+2421 for DEL), so the text stays one line and the
// character stays visible. C1 controls and the line and paragraph
// separators, which also break lines, show as U+FFFD.
std::string ShownOnOneLine(std::string_view bytes);

// ---- UTF-16 ------------------------------------------------------------------

// Appends one code point as UTF-16 (a pair of surrogates above U+FFFF).
void AppendUtf16(std::u16string& out, char32_t cp);

// UTF-8 to UTF-16; each byte that starts no well-formed sequence becomes
// U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to code points; a surrogate without its partner becomes lone.
std::u32string Utf16ToUtf32(std::u16string_view utf16, char32_t lone = 0xFFFD);

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD, as
// Windows converts it, so the text stays valid UTF-8.
std::string Utf16ToUtf8(std::u16string_view utf16);

// The same for the platform's wide text: UTF-16 where wchar_t has 16 bits
// (Windows), code points where it has 32.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// ---- ASCII letters, never the locale ---------------------------------------

char AsciiLower(char c);
char AsciiUpper(char c);
std::string AsciiLower(std::string_view text);
bool EqualNoCaseAscii(std::string_view a, std::string_view b);
bool StartsWithNoCaseAscii(std::string_view text, std::string_view prefix);
bool ContainsNoCaseAscii(std::string_view hay, std::string_view needle);

// ---- Blanks and pieces -----------------------------------------------------

// text without the bytes of blanks at either end.
std::string_view Trimmed(std::string_view text, std::string_view blanks = " ");

// text cut at every byte that is one of separators: n separators make n + 1
// pieces, empty ones included unless dropped.
enum class EmptyPieces { Keep, Drop };
std::vector<std::string_view> Split(std::string_view text, std::string_view separators,
                                    EmptyPieces empty = EmptyPieces::Keep);

// A text cut for a message: longer than maxChars bytes, it keeps its start
// and its end around "...", never splitting a UTF-8 sequence.
std::string ShortenForMessage(std::string_view text, size_t maxChars = 200);

} // namespace pilvane
