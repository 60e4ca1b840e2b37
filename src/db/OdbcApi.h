// The ODBC C API: unixODBC's headers, or the Windows SDK's (which need
// windows.h first).
#pragma once

#ifdef PILVANE_ODBC_NEEDS_WINDOWS_H
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
