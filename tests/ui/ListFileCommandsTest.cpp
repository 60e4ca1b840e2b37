// Save List File and Load List File reach their handlers through the file
// dialogs. How a list file's lines become entries and back is the form
// logic's, tested there.
#include "UiTestSupport.h"

namespace pilvane::ui::test {
namespace {

namespace fs = std::filesystem;
using pilvane::test::ReadBytes;

using ListFileCommands = UiTest;

// Each gives the focus back to its own button once its dialog has closed.
TEST_F(ListFileCommands, SaveAndLoadGoThroughTheirFileDialogs)
{
    const std::vector<std::string> entries = {"C:\\FS98\\SCENERY\\WORLD.BGL", "/s/caf\xe9.bgl"};
    AddEntries(entries);
    const fs::path file = data / "list.lst";
    form->show();

    form->Command1->setFocus();
    dialog.fileNames = {PathToUtf8(file)};
    form->Command4->click();
    EXPECT_EQ(ReadBytes(file), "C:\\FS98\\SCENERY\\WORLD.BGL\r\n/s/caf\xe9.bgl\r\n");
    EXPECT_EQ(form->focusWidget(), form->Command4);

    form->Command6->click();
    form->Command1->setFocus();
    dialog.fileNames = {PathToUtf8(file)};
    form->Command5->click();
    EXPECT_EQ(Entries(*form), entries);
    EXPECT_EQ(form->List1->count(), 2);
    EXPECT_EQ(Status(), "2 files added to list.");
    EXPECT_EQ(form->focusWidget(), form->Command5);
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"save:" + std::string(kListFileFilter),
                                                    "open:" + std::string(kLoadListFilter)}));
    form->hide();
}

} // namespace
} // namespace pilvane::ui::test
