#include "Startup.h"

#include "Form1.h"
#include "Form2.h"
#include "Widgets.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>

#include <string>

namespace pilvane::ui {

void UseDialogFont()
{
#ifndef _WIN32
    // Windows that say nothing: an unreadable folder is reported by the real one.
    class Silent : public QtConversation {
    public:
        void message(const std::string&) override {}
    } silent;
    Form1 main(silent, {});
    Form2 progress(main.logic(), silent);
    progress.Timer1->stop();
    QApplication::setFont(ChooseDialogFont({&main, &progress}, QFontDatabase::families()));
#endif
}

} // namespace pilvane::ui
