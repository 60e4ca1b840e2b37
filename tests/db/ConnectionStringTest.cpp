// The one reader of ODBC connection strings, which the engine's look-ups
// and the masking of passwords share.
#include "ConnectionString.h"

#include <gtest/gtest.h>

namespace pilvane {
namespace {

TEST(ConnectionString, AttributesAreFoundByNameInAnyCase)
{
    const std::string text = " DSN = corvath ;Driver={My {SQLite}} ; driver};PWD=a=b;Database=";
    EXPECT_EQ(ConnectionAttribute(text, "dsn"), "corvath");
    EXPECT_EQ(ConnectionAttribute(text, "DRIVER"), "My {SQLite} ; driver");
    EXPECT_EQ(ConnectionAttribute(text, "pwd"), "a=b");
    EXPECT_EQ(ConnectionAttribute(text, "database"), "");
    EXPECT_EQ(ConnectionAttribute(text, "timeout"), std::nullopt);
    EXPECT_EQ(ConnectionAttribute("Timeout_x=1", "timeout"), std::nullopt);
}

// Masking and the look-up read each string alike: a password the look-up
// finds is masked (none of its bytes left) and reads back as "***", and any
// other value reads back as it was.
TEST(ConnectionString, MaskingAndLookUpReadStringsAlike)
{
    struct Case {
        const char* given;
        const char* key;
        std::optional<std::string> found; // by the look-up
        const char* masked;
    };
    const Case cases[] = {
        {"DSN=a;PWD={se;cr}}et};UID=b", "pwd", "se;cr}et", "DSN=a;PWD=***;UID=b"},
        {"DSN=a;PWD={se;cr}}et};UID=b", "uid", "b", "DSN=a;PWD=***;UID=b"},
        {"DSN=a;Password = {}}}x};", "PASSWORD", "}", "DSN=a;Password =***;"},
        {" Pwd = s3cret ;UID=b", "pwd", "s3cret", " Pwd =***;UID=b"},
        {"PWD=;UID=b", "pwd", "", "PWD=***;UID=b"},
        {"UID=;PWD=x", "uid", "", "UID=;PWD=***"},
        {"PWD=first;pwd=second", "pwd", "first", "PWD=***;pwd=***"},
        {"PWD=first;pwd=second", "uid", std::nullopt, "PWD=***;pwd=***"},
        {"stray;PWD=s3cret;DSN=a", "pwd", "s3cret", "stray;PWD=***;DSN=a"},
        {"stray;PWD=s3cret;DSN=a", "dsn", "a", "stray;PWD=***;DSN=a"},
        {"Driver={My {SQLite}} ; driver};pwd=a=b", "driver", "My {SQLite} ; driver",
         "Driver={My {SQLite}} ; driver};pwd=***"},
        {"Driver={My {SQLite}} ; driver};pwd=a=b", "pwd", "a=b", "Driver={My {SQLite}} ; driver};pwd=***"},
        {"PWD={open;DSN=x", "pwd", "open;DSN=x", "PWD=***"},
        {"PWD={open;DSN=x", "dsn", std::nullopt, "PWD=***"},
        // A brace after blanks: the look-up reads a braced value; masking
        // goes as far as either reading.
        {"PWD= {se;cret};DSN=x", "pwd", "se;cret", "PWD=***;DSN=x"},
        {"PWD= {se;cret};DSN=x", "dsn", "x", "PWD=***;DSN=x"},
        {"UID = {a;PWD=secret}", "pwd", std::nullopt, "UID = {a;PWD=***"},
        // Read without the brace, K's braced value holds the password; read
        // with it, X's value ends before "K={b" and the password follows.
        {"X= {a;}K={b;PWD=secret}", "pwd", "secret}", "X= {a;}K={b;PWD=***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given) + " / " + c.key);
        EXPECT_EQ(ConnectionAttribute(c.given, c.key), c.found);
        const std::string masked = MaskConnectionPasswords(c.given);
        EXPECT_EQ(masked, c.masked);
        EXPECT_EQ(MaskConnectionPasswords(masked), masked);
        const bool password = IsPasswordKey(c.key);
        EXPECT_EQ(ConnectionAttribute(masked, c.key), password && c.found ? std::optional<std::string>("***") : c.found);
        if (password && c.found && !c.found->empty()) {
            EXPECT_EQ(masked.find(*c.found), std::string::npos) << "a password's bytes are left";
        }
    }
}

} // namespace
} // namespace pilvane
