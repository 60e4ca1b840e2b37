/*
 * Turns a bulk command's flags into the answers its run asks for, and shows the run's progress and
 * end on a terminal. ParseBulkOptions collects the flags, BulkOptions::answers makes a function of
 * them, and TerminalConversation calls it in place of asking a person. File name and status are
 * only stored when they change; yield, called during the run, draws them as one line. Messages
 * clear that line first, so that they do not run into it.
 */
#include "CliCommon.h"

#include "HostPaths.h"
#include "Platform.h"

#include <cstdio>

// Kept here: the names would otherwise leak into every command's file.
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace pilvane::cli {

TerminalConversation::TerminalConversation(Answers answer)
    : answer_(std::move(answer)), tty_(isatty(fileno(stderr)) != 0)
{
}

void TerminalConversation::message(const std::string& text)
{
    clearLine();
    std::fprintf(stderr, "%s\n", text.c_str());
}

void TerminalConversation::failure(const std::string& text, const std::string& details)
{
    message(text);
    if (!details.empty())
        std::fprintf(stderr, "Details: %s\n", ShortenForMessage(details, 1000).c_str());
}

void TerminalConversation::notice(Notice id, const std::string& text)
{
    switch (id) {
    case Notice::FmcProceed:
        // The window asks the user to leave it alone; a terminal has no window.
        clearLine();
        std::fputs("Updating the Corvath database; this can take a few minutes.\n", stderr);
        return;
    }
    message(text);
}

bool TerminalConversation::question(Question id, const std::string& text)
{
    // Without an answer function every question gets No; testing it first also avoids calling an
    // empty std::function, which would throw.
    const bool yes = answer_ && answer_(id);
    std::fprintf(stderr, "%s [%s]\n", text.c_str(), yes ? "Yes" : "No");
    return yes;
}

void TerminalConversation::yield()
{
    if (!tty_ || (file_.empty() && status_.empty()))
        return;
    const auto now = std::chrono::steady_clock::now();
    // Draws at most ten times a second, however often the run yields.
    if (now - lastDraw_ < std::chrono::milliseconds(100))
        return;
    lastDraw_ = now;
    draw();
}

void TerminalConversation::draw()
{
    // Text cut to 78 and padded to 79 columns covers what a longer line left behind, and stays
    // short of the 80th column, where a terminal might wrap.
    const std::string line = ShortenForMessage(status_ + "  " + file_, 78);
    std::fprintf(stderr, "\r%-79s", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void TerminalConversation::clearLine()
{
    if (drawn_)
        std::fprintf(stderr, "\r%79s\r", "");
    drawn_ = false;
}

std::string OptionValue(int argc, char** argv, int& i)
{
    if (i + 1 >= argc)
        throw UsageError(std::string(argv[i]) + " needs a value");
    return argv[++i];
}

std::filesystem::path DatabaseArgument(const std::string& value)
{
    const std::filesystem::path given = PathFromUtf8(value);
    return IsOdbcSource(given) ? given : std::filesystem::absolute(given);
}

TerminalConversation::Answers BulkOptions::answers() const
{
    // Copies the two flags into the function, so it may outlive the BulkOptions it came from.
    return [backup = backup, yes = yes](Question id) { return id == Question::Backup ? backup : yes; };
}

BulkOptions ParseBulkOptions(int argc, char** argv, const std::function<bool(const std::string& arg, int& i)>& own,
                             std::string (*unknown)(const std::string& arg))
{
    BulkOptions options;
    options.database = HostDatabasePath();
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // The command's own options come first; own may also move i over a value.
        if (own(arg, i))
            continue;
        if (arg == "--db")
            options.database = DatabaseArgument(OptionValue(argc, argv, i));
        else if (arg == "--backup")
            options.backup = true;
        else if (arg == "--yes")
            options.yes = true;
        else
            throw UsageError(unknown(arg));
    }
    return options;
}

int ReportOutcome(const CommandOutcome& outcome)
{
    if (outcome.result == CommandResult::Declined) {
        std::fputs("pilvane-cli: nothing was changed; --yes answers Yes to the warning.\n", stderr);
        return 1;
    }
    // The details were given with the failure's message.
    return outcome.result == CommandResult::Completed && outcome.compacted ? 0 : 1;
}

} // namespace pilvane::cli
