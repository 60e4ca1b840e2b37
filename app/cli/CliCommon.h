// Shared pieces of the headless tool's commands.
#pragma once

#include "Backup.h"
#include "FmcImport.h"
#include "Text.h"
#include "Conversation.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

// The options clear and import-fmc share, as their help texts give them; a
// macro, so that it joins the help texts' literals.
#define PILVANE_CLI_BULK_OPTIONS_HELP                                                                                  \
    "  --yes            answer Yes to the warning (without it: No, nothing changes)\n"                                 \
    "  --backup         answer Yes to the backup question: copy the database to\n"                                     \
    "                   kvfdb.bak first (without it: No)\n"                                                            \
    "  --db PATH        the Corvath database (default: kvfdb.mdb beside this program)\n"                               \
    "                   or odbc:STRING, an ODBC connection string\n"

namespace pilvane::cli {

// A mistake on the command line: reported with a hint to --help, status 2.
class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The conversation on a terminal: messages to standard error, questions
// answered by the command's flags (printed with the answer given), and a
// scan's progress as one line that is redrawn while standard error is a
// terminal.
class TerminalConversation : public Conversation {
public:
    using Answers = std::function<bool(Question)>;
    explicit TerminalConversation(Answers answer = {});

    void message(const std::string& text) override;
    // The message, then its details on a line of their own.
    void failure(const std::string& text, const std::string& details) override;
    void notice(Notice id, const std::string& text) override;
    bool question(Question id, const std::string& text) override;
    void setBusy(bool) override {}
    std::optional<std::string> chooseFile(FileChoice, const std::string&) override { return std::nullopt; }
    void yield() override;
    void showFileName(const std::string& text) override { file_ = text; }
    void showStatus(const std::string& text) override { status_ = text; }
    void showCounter(CounterBox, const std::string&) override {} // printed as a table at the end
    void runEnded() override { clearLine(); }

private:
    void draw();
    void clearLine();

    Answers answer_;
    bool tty_;
    bool drawn_ = false;
    std::string file_, status_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// The value of the option at argv[i], which it then steps over; a missing
// one is a UsageError naming the option.
std::string OptionValue(int argc, char** argv, int& i);

// The --db value: a file counts from the current folder; an "odbc:"
// connection string is no path and is taken as it stands.
std::filesystem::path DatabaseArgument(const std::string& value);

// The options the bulk commands (clear, import-fmc) share: the database,
// and the answers to the backup question and the warning.
struct BulkOptions {
    std::filesystem::path database;
    bool backup = false; // --backup: Yes to the backup question
    bool yes = false;    // --yes: Yes to the warning
    TerminalConversation::Answers answers() const;
};

// Reads a bulk command's arguments: own is offered each one first and tells
// whether it took it (stepping i over a value it takes too); --db, --backup
// and --yes are read here, and anything else is a UsageError in the words
// unknown gives it.
BulkOptions ParseBulkOptions(int argc, char** argv, const std::function<bool(const std::string& arg, int& i)>& own,
                             std::string (*unknown)(const std::string& arg));

// How a bulk command ended, on a terminal; returns the exit status. A
// failed compaction fails the command here, though the window goes on to
// its closing message.
int ReportOutcome(const CommandOutcome& outcome);

// Each command takes the arguments after its name and returns the exit status.
int RunScan(int argc, char** argv);
int RunListScenery(int argc, char** argv);
int RunClear(int argc, char** argv);
int RunImportFmc(int argc, char** argv);
int RunCheck(int argc, char** argv);

} // namespace pilvane::cli
