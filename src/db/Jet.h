// Microsoft Jet files through the Access ODBC driver (Windows).
#pragma once

namespace pilvane {

// The Access ODBC driver of this build's bitness: the 32-bit one knows only
// .mdb files, the 64-bit one (Access Database Engine) both.
inline const wchar_t* AccessDriverName()
{
    if constexpr (sizeof(void*) == 4)
        return L"Microsoft Access Driver (*.mdb)";
    else
        return L"Microsoft Access Driver (*.mdb, *.accdb)";
}

} // namespace pilvane
