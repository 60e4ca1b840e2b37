// A Windows program talking ODBC through odbc32 to the SQLite ODBC driver:
// connect by driver name, create, insert, read back, and the refusal of a
// duplicate in a unique index with its SQLSTATE and native code. Under Wine
// this proves the whole chain (Wine's odbc32, the host's unixODBC, the
// Linux driver) that the database layer's ODBC tests stand on.
#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Wine marks itself by this export of ntdll.
bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The driver under Wine is a Linux library and opens Unix paths; on Windows
// the Windows path is the one.
std::wstring pathForDriver(const std::wstring& windowsPath) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
  if (toUnix == nullptr) {
    return windowsPath;
  }
  char* unixPath = toUnix(windowsPath.c_str());
  if (unixPath == nullptr) {
    return windowsPath;
  }
  std::wstring result;
  for (const char* c = unixPath; *c != '\0'; ++c) { // temp paths are ASCII
    result += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  }
  HeapFree(GetProcessHeap(), 0, unixPath);
  return result;
}

struct Diagnostic {
  std::string state;
  SQLINTEGER native = 0;
  std::wstring text;
};

Diagnostic firstDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLWCHAR state[6] = {};
  SQLWCHAR text[512] = {};
  SQLSMALLINT length = 0;
  Diagnostic d;
  if (SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &d.native, text, 512, &length))) {
    for (SQLWCHAR c : state) {
      if (c != 0) {
        d.state += static_cast<char>(c);
      }
    }
    d.text.assign(text, text + wcslen(text));
  }
  return d;
}

std::string narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) {
    s += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return s;
}

class OdbcWineTest : public ::testing::Test {
protected:
  void SetUp() override {
    wchar_t folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    wchar_t file[MAX_PATH] = {};
    ASSERT_NE(GetTempFileNameW(folder, L"pvo", 0, file), 0u);
    file_ = file;

    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetEnvAttr(
        env_, SQL_ATTR_ODBC_VERSION,
        reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_OV_ODBC3)), 0)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)));

    std::wstring connection = L"Driver=SQLite3;Database=" + pathForDriver(file_) + L";";
    SQLWCHAR out[1024] = {};
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, const_cast<SQLWCHAR*>(connection.c_str()),
                                     SQL_NTS, out, 1024, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      Diagnostic d = firstDiagnostic(SQL_HANDLE_DBC, dbc_);
      if (d.state == "IM002" && !underWine()) {
        GTEST_SKIP() << "no SQLite3 ODBC driver installed on this Windows";
      }
      FAIL() << "connecting with " << narrow(connection) << ": " << d.state << " ("
             << d.native << ") " << narrow(d.text);
    }
    connected_ = true;
  }

  void TearDown() override {
    if (connected_) {
      SQLDisconnect(dbc_);
    }
    if (dbc_ != SQL_NULL_HANDLE) {
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
    if (env_ != SQL_NULL_HANDLE) {
      SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    if (!file_.empty()) {
      DeleteFileW(file_.c_str());
    }
  }

  // Runs one statement with text parameters; returns its result code and,
  // on failure, the statement's first diagnostic.
  SQLRETURN run(const std::wstring& sql, std::initializer_list<std::wstring> values,
                Diagnostic* failure = nullptr) {
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt)));
    SQLRETURN rc = SQLPrepareW(stmt, const_cast<SQLWCHAR*>(sql.c_str()), SQL_NTS);
    std::vector<SQLLEN> lengths(values.size(), SQL_NTS);
    SQLUSMALLINT index = 0;
    for (const std::wstring& value : values) {
      if (!SQL_SUCCEEDED(rc)) {
        break;
      }
      rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(index + 1), SQL_PARAM_INPUT,
                            SQL_C_WCHAR, SQL_WVARCHAR, 255, 0,
                            const_cast<wchar_t*>(value.c_str()),
                            static_cast<SQLLEN>((value.size() + 1) * sizeof(wchar_t)),
                            &lengths[index]);
      ++index;
    }
    if (SQL_SUCCEEDED(rc)) {
      rc = SQLExecute(stmt);
    }
    if (!SQL_SUCCEEDED(rc) && failure != nullptr) {
      *failure = firstDiagnostic(SQL_HANDLE_STMT, stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rc;
  }

  std::wstring file_;
  SQLHENV env_ = SQL_NULL_HANDLE;
  SQLHDBC dbc_ = SQL_NULL_HANDLE;
  bool connected_ = false;
};

TEST_F(OdbcWineTest, StoresReadsBackAndRefusesADuplicateWithItsState) {
  ASSERT_TRUE(SQL_SUCCEEDED(run(L"CREATE TABLE WPS (Ident TEXT, Name TEXT)", {})));
  ASSERT_TRUE(SQL_SUCCEEDED(run(L"CREATE UNIQUE INDEX WPS_Ident ON WPS (Ident)", {})));
  // Beyond ASCII, so the wide text is seen to survive the whole chain.
  const std::wstring name = L"Z\u00fcrich \u00c5lesund";
  ASSERT_TRUE(SQL_SUCCEEDED(run(L"INSERT INTO WPS (Ident, Name) VALUES (?, ?)", {L"ZRH", name})));

  SQLHSTMT stmt = SQL_NULL_HANDLE;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt)));
  std::wstring select = L"SELECT Ident, Name FROM WPS";
  ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirectW(stmt, const_cast<SQLWCHAR*>(select.c_str()), SQL_NTS)));
  ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt)));
  wchar_t ident[32] = {};
  wchar_t read[64] = {};
  SQLLEN got = 0;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_WCHAR, ident, sizeof ident, &got)));
  ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt, 2, SQL_C_WCHAR, read, sizeof read, &got)));
  EXPECT_EQ(std::wstring(ident), L"ZRH");
  EXPECT_EQ(std::wstring(read), name);
  EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);

  Diagnostic refused;
  EXPECT_EQ(run(L"INSERT INTO WPS (Ident, Name) VALUES (?, ?)", {L"ZRH", L"again"}, &refused),
            SQL_ERROR);
  std::cout << "duplicate refused: SQLSTATE " << refused.state << ", native " << refused.native
            << ": " << narrow(refused.text) << "\n";
  // The database layer reads either of these as a duplicate key.
  EXPECT_TRUE(refused.state == "23000" || (refused.state == "HY000" && refused.native == 19))
      << refused.state << " (" << refused.native << ")";
}

} // namespace
