// The one way a Windows error is told in messages.
#pragma once

#include <string>

namespace pilvane {

// "WHAT (Windows error CODE)"; code as GetLastError or a registry call gives it.
inline std::string WindowsErrorText(const std::string& what, unsigned long code)
{
    return what + " (Windows error " + std::to_string(code) + ")";
}

} // namespace pilvane
