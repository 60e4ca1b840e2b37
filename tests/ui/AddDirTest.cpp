// Add Dir in the window: the buttons, the status line and the list follow
// the search while it runs. What the search finds, leaves out and how
// Cancel and Exit end it is the form logic's, tested there; the keys and
// the focus are in WindowUseTest.
#include "UiTestSupport.h"

namespace pilvane::ui::test {
namespace {

namespace fs = std::filesystem;

using AddDir = UiTest;

TEST_F(AddDir, ButtonsStatusLineAndListFollowTheSearch)
{
    const fs::path a = data / "A";
    for (const char* f : {"a1.bgl", "B/b1.bgl"})
        Touch(a / f);
    AddEntries({"pre.bgl"});
    OpenFolder(a);

    std::vector<std::string> statuses;
    bool searchingState = true;
    dialog.onYield = [&] {
        if (statuses.empty() || statuses.back() != Status())
            statuses.push_back(Status());
        searchingState = searchingState && !form->Command7->isEnabled() && form->Command8->isEnabled();
    };

    form->Command7->click();

    EXPECT_EQ(statuses, (std::vector<std::string>{S(Q(a)) + S(Sep()), S(Q(a / "B")) + S(Sep())}));
    EXPECT_TRUE(searchingState);
    EXPECT_EQ(Entries(*form), (std::vector<std::string>{"pre.bgl", PathToUtf8(a / "a1.bgl"),
                                                         PathToUtf8(a / "B" / "b1.bgl")}));
    EXPECT_EQ(form->List1->count(), 3);
    EXPECT_EQ(Status(), "3 file(s) added to list."); // the whole list's count
    EXPECT_TRUE(form->Command7->isEnabled());
    EXPECT_FALSE(form->Command8->isEnabled());
    EXPECT_TRUE(dialog.log.empty());
}

} // namespace
} // namespace pilvane::ui::test
