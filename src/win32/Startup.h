// Starting the Windows program: the main window over the host database
// beside the program; RunMessageLoop (Window.h) then runs it.
#pragma once

#include "Form1.h"
#include "Win32Conversation.h"

#include <filesystem>
#include <memory>

namespace pilvane::win32 {

// The main window, shown with showCommand; nothing when the start-up check
// failed (its message has then been shown, and no window was shown).
std::unique_ptr<Form1> OpenMainWindow(Win32Conversation& ui, const std::filesystem::path& programFolder,
                                      int showCommand);

} // namespace pilvane::win32
