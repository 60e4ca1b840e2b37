// Everything the program says to or asks of the user. Each front end (the
// windows, the terminal) implements it once; the tests script it.
#pragma once

#include "Text.h"

#include <optional>
#include <string>

namespace pilvane {

// The questions the program asks, so that an answer can be given by what is
// asked rather than by its wording.
enum class Question {
    Backup,                 // back up the host database before a bulk change?
    ClearEntire,            // the warning before "Entire Database"
    ClearKeepIntersections, // the warning before "All Except Intersections"
    ImportFmc,              // the warning before the FMC data replaces the table
};

// Messages a front end may put in words of its own, told by their id.
enum class Notice {
    FmcProceed, // the import asks the user to leave the program alone meanwhile
};

// The two file dialogs.
enum class FileChoice { Open, Save };

// The six counter boxes of a scan run's progress.
enum class CounterBox { NDB, NDBD, VOR, VORD, APT, APTD };

class Conversation {
public:
    virtual ~Conversation() = default;

    // A message with a single OK button; returns when it is dismissed.
    virtual void message(const std::string& text) = 0;
    // A failure: its fixed message, and under it what went wrong and where
    // (the file, the reason, the byte, the engine's words), as the terminal's
    // Details line gives them. Shown as one message unless the front end
    // words it itself.
    virtual void failure(const std::string& text, const std::string& details)
    {
        message(details.empty() ? text : text + "\n\nDetails: " + ShortenForMessage(details, 1000));
    }
    // A message known by its id; shown as text unless the front end words it itself.
    virtual void notice(Notice, const std::string& text) { message(text); }
    // A Yes/No question; true for Yes.
    virtual bool question(Question id, const std::string& text) = 0;
    // The application-wide busy pointer on or off.
    virtual void setBusy(bool busy) = 0;
    // Lets the front end handle what the user did meanwhile, once.
    virtual void yield() = 0;
    // A file dialog: the file chosen (UTF-8), or nothing when the user
    // cancelled. filter reads "BGL List File (*.lst)"; several filters are
    // separated by ";;", the first one shown.
    virtual std::optional<std::string> chooseFile(FileChoice kind, const std::string& filter) = 0;

    // The progress of a scan run: the file being read, the status line, a
    // counter, and the end of the run (its window may then be closed).
    virtual void showFileName(const std::string& text) = 0;
    virtual void showStatus(const std::string& text) = 0;
    virtual void showCounter(CounterBox box, const std::string& text) = 0;
    virtual void runEnded() = 0;
};

// Busy pointer on for the life of the object, also when a step throws.
class BusyPointer {
public:
    explicit BusyPointer(Conversation& ui) : ui_(ui) { ui_.setBusy(true); }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    void restore()
    {
        if (on_)
            ui_.setBusy(false);
        on_ = false;
    }

private:
    Conversation& ui_;
    bool on_ = true;
};

} // namespace pilvane
