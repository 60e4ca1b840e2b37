// What the windows need from the user beyond the core's dialog: the open and
// save file dialogs. The Qt implementation shows real dialogs; the scripted
// one answers from a script.
#pragma once

#include "UserDialog.h"

#include <optional>
#include <string>

namespace pilvane::ui {

class WindowDialog : public UserDialog {
public:
    // The file chosen (UTF-8), or nothing when the user cancelled.
    // filter is a Qt name filter such as "BGL List File (*.lst)".
    virtual std::optional<std::string> openFileName(const std::string& filter) = 0;
    virtual std::optional<std::string> saveFileName(const std::string& filter) = 0;
};

} // namespace pilvane::ui
