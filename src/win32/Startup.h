// Starting the Windows program: the main window over the host database
// beside the program, and the message loop that runs it.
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

// Runs until the program ends; returns its exit code.
int RunMessageLoop();

} // namespace pilvane::win32
