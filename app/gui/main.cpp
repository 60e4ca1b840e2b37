// Pilvane: the main window over the host database beside the program.
#include "Form1.h"
#include "Platform.h"
#include "QtConversation.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(pilvane::ui::kApplicationTitle));
    QApplication::setQuitOnLastWindowClosed(false); // the main window ends the program itself

    pilvane::ui::UseDialogFont();

    pilvane::ui::QtConversation conversation;
    pilvane::ui::Form1 form(conversation, pilvane::ProgramFolder());
    if (!form.logic().Form_Load())
        return 0;
    form.show();
    return QApplication::exec();
}
