// Pilvane for Windows: the main window over the host database beside the
// program.
#include "Platform.h"
#include "Startup.h"
#include "Win32Conversation.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    pilvane::win32::Win32Conversation conversation;
    const auto form = pilvane::win32::OpenMainWindow(conversation, pilvane::ProgramFolder(), showCommand);
    if (!form)
        return 0;
    return pilvane::win32::RunMessageLoop();
}
