#include "ShownText.h"

#include "Text.h"

namespace pilvane::forms {

std::string OneLineText(std::string_view bytes)
{
    return ShownOnOneLine(bytes);
}

} // namespace pilvane::forms
