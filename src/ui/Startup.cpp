/*
 * Finds a database file by name in a folder, and picks the application font by measuring the
 * captions of two windows built only for that.
 */
#include "Startup.h"

#include "Form1.h"
#include "Form2.h"
#include "Platform.h"
#include "ScriptedWindowDialog.h"
#include "Widgets.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>


namespace pilvane::ui {

namespace fs = std::filesystem;

std::optional<fs::path> FindHostDatabase(const fs::path& folder)
{
    return FindNameNoCase(folder, "kvfdb.mdb", [](const fs::path& p) {
        std::error_code ec;
        // The error_code overload turns a failed lookup into false instead of an exception.
        return fs::is_regular_file(p, ec);
    });
}

void UseDialogFont()
{
#ifndef _WIN32
    ScriptedWindowDialog dialog; // an unreadable folder is reported by the real window
    Form1 main(dialog, {});
    Form2 progress(main, dialog);
    progress.Timer1->stop();
    QApplication::setFont(ChooseDialogFont({&main, &progress}, QFontDatabase::families()));
#endif
}

} // namespace pilvane::ui
