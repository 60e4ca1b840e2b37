// ODBC in the tests: the SQLite ODBC driver over a file, and whether the
// driver manager knows it, so that builds without it skip those tests.
#pragma once

#include "Platform.h"
#include "Text.h"

#ifdef PILVANE_HAVE_ODBC
#include "OdbcApi.h"
#include "OdbcRules.h"
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pilvane::test {

inline constexpr const char* kOdbcDriver = "SQLite3";

// Whether the driver manager knows a driver of that name.
inline bool OdbcDriverRegistered(const std::string& name)
{
#ifdef PILVANE_HAVE_ODBC
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_OV_ODBC3)), 0);
    bool found = false;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        std::u16string description(256, u'\0'), attributes(1024, u'\0');
        SQLSMALLINT descriptionLength = 0, attributesLength = 0;
        const SQLRETURN rc = SQLDriversW(env, direction, reinterpret_cast<SQLWCHAR*>(description.data()), 256,
                                         &descriptionLength, reinterpret_cast<SQLWCHAR*>(attributes.data()), 1024,
                                         &attributesLength);
        if (!SQL_SUCCEEDED(rc))
            break;
        direction = SQL_FETCH_NEXT;
        description.resize(static_cast<size_t>(std::min<SQLSMALLINT>(descriptionLength, 255)));
        if (Utf16ToUtf8(description) == name)
            found = true;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
#else
    (void)name;
    return false;
#endif
}

// A file's name as the driver opens it. Under Wine the driver is a Linux
// library that takes the name as it stands, so a C:\ path becomes the
// Linux path Wine maps it to.
inline std::string DriverPath(const std::filesystem::path& file)
{
#ifdef _WIN32
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix) {
        if (char* unixPath = toUnix(std::filesystem::absolute(file).c_str())) {
            std::string result(unixPath);
            HeapFree(GetProcessHeap(), 0, unixPath);
            return result;
        }
    }
#endif
    return PathToUtf8(file);
}

// The "odbc:" location of an SQLite file through that driver.
inline std::filesystem::path OdbcLocation(const std::filesystem::path& file)
{
    return PathFromUtf8(std::string("odbc:Driver=") + kOdbcDriver + ";Database=" + DriverPath(file));
}

} // namespace pilvane::test
