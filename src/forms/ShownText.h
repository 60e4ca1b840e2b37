// How the windows show an entry's bytes: on one line, as text the toolkits
// can draw, while the entry itself stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace pilvane::forms {

// One list row's text, in UTF-8, as ShownOnOneLine (base) shows it: a line
// feed from a list file, say, shows as its picture, so the row stays one
// line and the character stays visible.
std::string OneLineText(std::string_view bytes);

} // namespace pilvane::forms
