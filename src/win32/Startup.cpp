#include "Startup.h"

#include "Controls.h"

namespace pilvane::win32 {

std::unique_ptr<Form1> OpenMainWindow(Win32Conversation& ui, const std::filesystem::path& programFolder,
                                      int showCommand)
{
    auto form = std::make_unique<Form1>(ui, programFolder);
    if (!form->logic().Form_Load())
        return nullptr;
    form->show(showCommand);
    return form;
}

int RunMessageLoop()
{
    MSG msg;
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0)
        if (got > 0)
            DispatchOne(msg);
    return static_cast<int>(msg.wParam);
}

} // namespace pilvane::win32
