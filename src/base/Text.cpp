/*
 * Converts text between Windows-1252, UTF-8, UTF-16 and wide strings, and compares, cuts and
 * cleans it for names and messages. DecodeUtf8 is the one place that judges whether a sequence is
 * well formed; the converters loop over it and decide for themselves what a length of 0 means:
 * give up, substitute a character, or take the byte as Windows-1252. Caseless matching of UTF-8
 * goes through foldedName, which borrows the letter pairs of Cp1252Upper, while the Ascii
 * functions touch only A to Z. Apart from CrLineSplitter, which remembers a line end between
 * calls, nothing here keeps state.
 */
#include "Text.h"

#include <algorithm>
#include <cstdint>

namespace pilvane {

namespace {

// Code points of bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80 to 0x9F a code point is its own byte. The rest are looked up in kHigh, where the
// index gives the byte: U+2122 stands at index 25, so it becomes 0x99. U+0080 is not in the table
// and has no byte, while U+0081 is and keeps its value.
std::optional<char> toCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp)
            return static_cast<char>(0x80 + i);
    return std::nullopt;
}

char32_t codePointOf(char cp1252)
{
    // char may be signed, so the byte is made unsigned before it is compared or used as an index.
    const auto b = static_cast<uint8_t>(cp1252);
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

} // namespace

// Picks the shortest form for the value: U+00E9 gives C3 A9. The value is not checked, so
// surrogates and values above U+10FFFF are written out too; callers that need valid UTF-8 must
// replace them first.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80)
            out += c;
        else
            AppendUtf8(out, codePointOf(c));
    }
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const Utf8Char c = DecodeUtf8(utf8.substr(i));
        // A length of 0 has to end the conversion here, since i would otherwise stop advancing.
        const auto b = c.length ? toCp1252(c.cp) : std::nullopt;
        if (!b)
            return std::nullopt;
        out += *b;
        i += c.length;
    }
    return out;
}

// Lower-case letters lie 0x20 above their capitals, in ASCII and from 0xE0 to 0xFE. 0xF7 is the
// division sign, which the shift would turn into the multiplication sign. The four letters in the
// switch have capitals at other distances: 0xFF less 0x20 would be ß, not Ÿ. ß has no capital in
// the code page and stays as it is.
char Cp1252Upper(char c)
{
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 0x20);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<char>(b - 0x20);
    switch (b) {
    case 0x9A: return static_cast<char>(0x8A); // š
    case 0x9C: return static_cast<char>(0x8C); // œ
    case 0x9E: return static_cast<char>(0x8E); // ž
    case 0xFF: return static_cast<char>(0x9F); // ÿ
    default: return c;
    }
}

bool ContainsNoCase(std::string_view hay, std::string_view needle)
{
    // An empty needle needs its own answer: in an empty hay the search returns begin, which equals
    // end and would read as not found.
    if (needle.empty())
        return true;
    const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return Cp1252Upper(a) == Cp1252Upper(b); });
    return it != hay.end();
}

// Counts a character at each step and then skips the continuation bytes behind it, so the cut
// never falls before a continuation byte. The text is not validated; a stray lead byte counts as
// one character.
std::string Utf8Left(std::string_view utf8, size_t n)
{
    size_t i = 0;
    for (size_t count = 0; i < utf8.size() && count < n; ++count) {
        ++i;
        while (i < utf8.size() && (static_cast<uint8_t>(utf8[i]) & 0xC0) == 0x80)
            ++i;
    }
    return std::string(utf8.substr(0, i));
}

Utf8Char DecodeUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const auto b = static_cast<uint8_t>(text[0]);
    if (b < 0x80)
        return {b, 1};
    size_t len;
    char32_t cp;
    char32_t min;
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards only values above U+10FFFF,
    // so they are refused as lead bytes. min is the smallest value that needs this length.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return {};
    }
    if (text.size() < len)
        return {};
    for (size_t k = 1; k < len; ++k) {
        const auto cont = static_cast<uint8_t>(text[k]);
        if ((cont & 0xC0) != 0x80)
            return {};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (cont & 0x3F);
    }
    // Catches what the lead byte alone cannot show: E0 82 A9 decodes to 0xA9, below the 0x800 that
    // three bytes need, so it is overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return {cp, len};
}

size_t Utf8SequenceLength(std::string_view text)
{
    return DecodeUtf8(text).length;
}

std::string ToUtf8(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text)
        AppendUtf8(out, c);
    return out;
}

namespace {

// Letters of the code page in one case; other characters as they are, and
// a stray byte as a value no character has.
std::u32string foldedName(std::string_view utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const Utf8Char c = DecodeUtf8(utf8.substr(i));
        if (!c.length) {
            // Keeps a stray 0xE9 (0x1100E9) apart from a properly encoded é (0xE9), so the two
            // never compare equal.
            out += 0x110000 + static_cast<uint8_t>(utf8[i++]);
            continue;
        }
        const std::optional<char> b = toCp1252(c.cp);
        // Folding takes a round trip through the code page: ž is byte 0x9E, its capital 0x8E, and
        // that is U+017D. A letter outside the code page, such as a Greek one, keeps its case.
        out += b ? codePointOf(Cp1252Upper(*b)) : c.cp;
        i += c.length;
    }
    return out;
}

} // namespace

bool NamesEqualNoCase(std::string_view a, std::string_view b)
{
    return a == b || foldedName(a) == foldedName(b);
}

// Bytes are compared unsigned, so those from 0x80 up sort after ASCII. When one name is the start
// of the other, the shorter comes first. The final exact comparison makes two names equivalent
// only if they are identical, which keeps a sorted listing deterministic.
bool FileNameLess(std::string_view a, std::string_view b)
{
    const auto upper = [](char c) { return static_cast<unsigned char>(AsciiUpper(c)); };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (upper(a[i]) != upper(b[i]))
            return upper(a[i]) < upper(b[i]);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::string NameKeyNoCase(std::string_view utf8)
{
    // AppendUtf8 writes a stray byte's value above U+10FFFF as a sequence no
    // character has, so the key stays one to one with the folded name.
    return ToUtf8(foldedName(utf8));
}

// Searching code points rather than bytes means that a match cannot begin inside a character. An
// empty needle is found in any text.
bool Utf8ContainsNoCase(std::string_view hay, std::string_view needle)
{
    return foldedName(hay).find(foldedName(needle)) != std::u32string::npos;
}

// The caller moves on by used and passes the rest. With "ab\r" and then "\ncd", the first call
// gives "ab", ended, used 3; the second drops the line feed and gives "cd", not ended, used 3. An
// empty piece leaves the flag alone, so the line feed may still come later.
CrLineSplitter::Piece CrLineSplitter::next(std::string_view piece)
{
    size_t start = 0;
    if (afterLineEnd_ && !piece.empty()) {
        afterLineEnd_ = false;
        if (piece[0] == '\n')
            start = 1;
    }
    const size_t cr = piece.find('\r', start);
    if (cr == std::string_view::npos)
        return {piece.substr(start), false, piece.size()};
    afterLineEnd_ = true;
    return {piece.substr(start, cr - start), true, cr + 1};
}

std::string ToValidUtf8(std::string_view bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const size_t len = Utf8SequenceLength(bytes.substr(i));
        if (len) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            // Only one byte is converted before decoding is tried again, so a good sequence right
            // behind a stray byte survives.
            out += Cp1252ToUtf8(bytes.substr(i, 1));
            ++i;
        }
    }
    return out;
}

std::string ShownOnOneLine(std::string_view bytes)
{
    constexpr char32_t kReplacement = 0xFFFD;
    constexpr char32_t kControlPictures = 0x2400; // U+2400..U+241F, U+2421 for DEL
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Char c = DecodeUtf8(bytes);
        if (c.length == 0) {
            AppendUtf8(out, kReplacement);
            bytes.remove_prefix(1);
            continue;
        }
        bytes.remove_prefix(c.length);
        // The pictures follow the order of the controls, so a tab (0x09) shows as U+2409.
        if (c.cp < 0x20)
            AppendUtf8(out, kControlPictures + c.cp);
        else if (c.cp == 0x7F)
            AppendUtf8(out, kControlPictures + 0x21);
        else if ((c.cp >= 0x80 && c.cp < 0xA0) || c.cp == 0x2028 || c.cp == 0x2029)
            AppendUtf8(out, kReplacement);
        else
            AppendUtf8(out, c.cp);
    }
    return out;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // The 20 bits left after taking off 0x10000 are split in halves: U+1F600 leaves 0xF600,
        // which gives D83D and DE00.
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const Utf8Char c = DecodeUtf8(utf8);
        AppendUtf16(out, c.length ? c.cp : U'\uFFFD');
        // Moves on a single byte after a failure, so a cut-off E2 82 at the end yields two U+FFFD.
        utf8.remove_prefix(c.length ? c.length : 1);
    }
    return out;
}

namespace {

// Calls take(code point) for each character of utf16, lone for a surrogate
// without its partner.
template <typename Take>
void forEachUtf16Char(std::u16string_view utf16, char32_t lone, Take take)
{
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char32_t u = utf16[i];
        // A high surrogate pairs only with a low one directly behind it; the ++i in the call then
        // consumes that second unit. A high surrogate at the end of the text counts as lone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
            take(0x10000 + ((u - 0xD800) << 10) + (char32_t{utf16[++i]} - 0xDC00));
        else
            take(u >= 0xD800 && u <= 0xDFFF ? lone : u);
    }
}

} // namespace

std::u32string Utf16ToUtf32(std::u16string_view utf16, char32_t lone)
{
    std::u32string out;
    out.reserve(utf16.size());
    forEachUtf16Char(utf16, lone, [&](char32_t cp) { out += cp; });
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    forEachUtf16Char(utf16, U'\uFFFD', [&](char32_t cp) { AppendUtf8(out, cp); });
    return out;
}

std::wstring Utf8ToWide(std::string_view utf8)
{
    if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
        const std::u16string text = Utf8ToUtf16(utf8);
        // wchar_t and char16_t are distinct types even at equal size, so the units are copied one
        // by one.
        return std::wstring(text.begin(), text.end());
    } else {
        std::wstring out;
        out.reserve(utf8.size());
        while (!utf8.empty()) {
            const Utf8Char c = DecodeUtf8(utf8);
            out += static_cast<wchar_t>(c.length ? c.cp : U'\uFFFD');
            utf8.remove_prefix(c.length ? c.length : 1);
        }
        return out;
    }
}

std::string WideToUtf8(std::wstring_view wide)
{
    if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
        return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
    } else {
        std::string out;
        out.reserve(wide.size());
        for (const wchar_t c : wide) {
            const auto cp = static_cast<char32_t>(c);
            // AppendUtf8 would encode surrogates and oversized values as they come, so they are
            // replaced before it sees them. A negative wchar_t turns into a huge value in the cast
            // and is caught as well.
            AppendUtf8(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? U'\uFFFD' : cp);
        }
        return out;
    }
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

bool EqualNoCaseAscii(std::string_view a, std::string_view b)
{
    // The size check must come first: std::equal reads as many bytes from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool StartsWithNoCaseAscii(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCaseAscii(std::string_view hay, std::string_view needle)
{
    const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                                [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
    return needle.empty() || it != hay.end();
}

std::string_view Trimmed(std::string_view text, std::string_view blanks)
{
    const size_t first = text.find_first_not_of(blanks);
    // A text of nothing but blanks gives an empty view at its own end, so the result still points
    // into text.
    if (first == std::string_view::npos)
        return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators, EmptyPieces empty)
{
    std::vector<std::string_view> pieces;
    // The loop also runs with start equal to the size, which gives "a," its empty last piece and
    // an empty text its single empty piece. The last piece sets start to size + 1 and ends the
    // loop. The pieces are views and must not outlive the text.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start || empty == EmptyPieces::Keep)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string ShortenForMessage(std::string_view text, size_t maxChars)
{
    if (text.size() <= maxChars)
        return std::string(text);
    // Three bytes go to the dots, and the rest is split two fifths to the start and three fifths
    // to the end. With 200, keep is 197, head 78 and the tail 119 bytes, together 200 again.
    const size_t keep = maxChars > 8 ? maxChars - 3 : 5;
    size_t head = keep * 2 / 5;
    size_t tail = text.size() - (keep - head);
    auto continuation = [&](size_t i) { return i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80; };
    // Both cuts move outwards, away from the kept text, until they sit on a character boundary;
    // the result can only get shorter.
    while (head > 0 && continuation(head))
        --head;
    while (continuation(tail))
        ++tail;
    return std::string(text.substr(0, head)) + "..." + std::string(text.substr(tail));
}

} // namespace pilvane
