// Shared pieces of the headless tool's commands.
#pragma once

#include "Backup.h"
#include "FmcImport.h"
#include "Text.h"
#include "UserDialog.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace pilvane::cli {

// A mistake on the command line: reported with a hint to --help, status 2.
class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The user dialog on a terminal: messages to standard error, questions
// answered by the command's flags (printed with the answer given).
class TerminalDialog : public UserDialog {
public:
    explicit TerminalDialog(std::function<bool(const std::string&)> answer) : answer_(std::move(answer)) {}

    void message(const std::string& text) override
    {
        // The window asks the user to leave it alone; a terminal has no window.
        if (text == kFmcProceedMessage) {
            std::fputs("Updating the Corvath database; this can take a few minutes.\n", stderr);
            return;
        }
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    bool question(const std::string& text) override
    {
        const bool yes = answer_(text);
        std::fprintf(stderr, "%s [%s]\n", text.c_str(), yes ? "Yes" : "No");
        return yes;
    }
    void setBusy(bool) override {}
    void yield() override {}

private:
    std::function<bool(const std::string&)> answer_;
};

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
int RunClear(int argc, char** argv);
int RunImportFmc(int argc, char** argv);

} // namespace pilvane::cli
