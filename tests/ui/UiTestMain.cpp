// One QApplication for every widget test, on the offscreen platform unless
// the caller chose another, in the font the program chooses. Every yield
// runs the event loop, so what a test reads at a yield is what the user
// would see there.
#include "Startup.h"
#include "Widgets.h"

#include <QApplication>

#include <gtest/gtest.h>


int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pilvane::ui::SetEventLoopInterval(std::chrono::microseconds(0));
    pilvane::ui::UseDialogFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
