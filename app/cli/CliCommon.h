// Shared pieces of the headless tool's commands.
#pragma once

#include "FmcImport.h"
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

// Each command takes the arguments after its name and returns the exit status.
int RunScan(int argc, char** argv);
int RunClear(int argc, char** argv);
int RunImportFmc(int argc, char** argv);

} // namespace pilvane::cli
