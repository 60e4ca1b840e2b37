// How the core talks to the user. The Qt windows implement these; the
// headless tool and the tests do too.
#pragma once

#include <string>

namespace pilvane {

class UserDialog {
public:
    virtual ~UserDialog() = default;
    // A message box with a single OK button; returns when it is dismissed.
    virtual void message(const std::string& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(const std::string& text) = 0;
    // The application-wide busy pointer on or off.
    virtual void setBusy(bool busy) = 0;
    // Lets the user interface process its pending events once.
    virtual void yield() = 0;
};

} // namespace pilvane

namespace pilvane {

// How a bulk command ended.
enum class CommandResult {
    Completed, // done; its closing message has been shown
    Declined,  // the user answered No to its warning; nothing changed
    Failed,    // its failure message has been shown
};

} // namespace pilvane
