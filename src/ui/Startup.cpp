#include "Startup.h"

#include "Form1.h"
#include "Form2.h"
#include "ScriptedWindowDialog.h"
#include "Widgets.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace pilvane::ui {

namespace fs = std::filesystem;

std::optional<fs::path> FindHostDatabase(const fs::path& folder)
{
    static const std::string wanted = "kvfdb.mdb";
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != wanted.size())
            continue;
        const bool same = std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
        std::error_code typeError;
        if (same && it->is_regular_file(typeError))
            found.push_back(it->path());
    }
    if (found.empty())
        return std::nullopt;
    std::sort(found.begin(), found.end());
    for (const fs::path& p : found)
        if (p.filename() == wanted)
            return p;
    return found.front();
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
