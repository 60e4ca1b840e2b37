// How the windows show an entry's bytes: on one line, as text the toolkits
// can draw, while the entry itself stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace pilvane::forms {

// One list row's text, in UTF-8: well-formed UTF-8 is kept, any other byte
// shows as U+FFFD, and a control character (a line feed from a list file,
// say) shows as its picture (U+2400 and on), so the row stays one line and
// the character stays visible. C1 controls and the line and paragraph
// separators, which also break lines, show as U+FFFD.
std::string OneLineText(std::string_view bytes);

} // namespace pilvane::forms
