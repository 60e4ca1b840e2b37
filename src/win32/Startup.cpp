#include "Startup.h"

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

} // namespace pilvane::win32
