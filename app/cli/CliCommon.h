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

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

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
    explicit TerminalConversation(Answers answer = {})
        : answer_(std::move(answer)), tty_(isatty(fileno(stderr)) != 0)
    {
    }

    void message(const std::string& text) override
    {
        clearLine();
        // The window asks the user to leave it alone; a terminal has no window.
        if (text == kFmcProceedMessage) {
            std::fputs("Updating the Corvath database; this can take a few minutes.\n", stderr);
            return;
        }
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    bool question(Question id, const std::string& text) override
    {
        const bool yes = answer_ && answer_(id);
        std::fprintf(stderr, "%s [%s]\n", text.c_str(), yes ? "Yes" : "No");
        return yes;
    }
    void setBusy(bool) override {}
    std::optional<std::string> chooseFile(FileChoice, const std::string&) override { return std::nullopt; }
    void yield() override
    {
        if (!tty_ || (file_.empty() && status_.empty()))
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastDraw_ < std::chrono::milliseconds(100))
            return;
        lastDraw_ = now;
        draw();
    }
    void showFileName(const std::string& text) override { file_ = text; }
    void showStatus(const std::string& text) override { status_ = text; }
    void showCounter(CounterBox, const std::string&) override {} // printed as a table at the end
    void runEnded() override { clearLine(); }

private:
    void draw()
    {
        const std::string line = ShortenForMessage(status_ + "  " + file_, 78);
        std::fprintf(stderr, "\r%-79s", line.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }
    void clearLine()
    {
        if (drawn_)
            std::fprintf(stderr, "\r%79s\r", "");
        drawn_ = false;
    }

    Answers answer_;
    bool tty_;
    bool drawn_ = false;
    std::string file_, status_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// The --db value: a file counts from the current folder; an "odbc:"
// connection string is no path and is taken as it stands.
inline std::filesystem::path DatabaseArgument(const std::string& value)
{
    const std::filesystem::path given = PathFromUtf8(value);
    return IsOdbcSource(given) ? given : std::filesystem::absolute(given);
}

// How a bulk command ended, on a terminal; returns the exit status. A
// failed compaction fails the command here, though the window goes on to
// its closing message.
inline int ReportOutcome(const CommandOutcome& outcome)
{
    if (outcome.result == CommandResult::Declined) {
        std::fputs("pilvane-cli: nothing was changed; --yes answers Yes to the warning.\n", stderr);
        return 1;
    }
    if (!outcome.detail.empty())
        std::fprintf(stderr, "Details: %s\n", ShortenForMessage(outcome.detail, 1000).c_str());
    return outcome.result == CommandResult::Completed && outcome.compacted ? 0 : 1;
}

// Each command takes the arguments after its name and returns the exit status.
int RunScan(int argc, char** argv);
int RunListScenery(int argc, char** argv);
int RunClear(int argc, char** argv);
int RunImportFmc(int argc, char** argv);
int RunCheck(int argc, char** argv);

} // namespace pilvane::cli
