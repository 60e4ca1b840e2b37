#include "ShownText.h"

#include "Text.h"

namespace pilvane::forms {

std::string OneLineText(std::string_view bytes)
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

} // namespace pilvane::forms
