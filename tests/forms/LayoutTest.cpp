// The layout table itself: every control lies within its window (one in a
// frame within the frame), no two share a place in the tab order, and Tab
// reaches each control that takes the focus once.
#include "Layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace pilvane::forms {
namespace {

bool Within(const TwipsRect& inner, const TwipsRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

template <class Id, std::size_t N> void ExpectWellFormed(const WindowLayout<Id, N>& layout)
{
    const TwipsRect client{0, 0, layout.client.width, layout.client.height};
    std::set<int> tabs;
    size_t focusable = 0;
    for (const ControlLayout<Id>& c : layout.controls) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(c.at.width, 0);
        EXPECT_GT(c.at.height, 0);
        EXPECT_TRUE(Within(layout.inWindow(c.id), client));
        if (c.container) {
            EXPECT_EQ(layout[*c.container].kind, Kind::Frame);
            EXPECT_TRUE(Within(layout.inWindow(c.id), layout.inWindow(*c.container)));
        }
        EXPECT_TRUE(tabs.insert(c.tab).second) << "tab " << c.tab << " twice";
        focusable += c.takesFocus() ? 1 : 0;
    }
    const std::vector<Id> order = layout.tabOrder();
    EXPECT_EQ(order.size(), focusable);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(layout[order[i - 1]].tab, layout[order[i]].tab);
}

TEST(Layout, MainWindowIsWellFormed)
{
    ExpectWellFormed(kMainWindow);
}

TEST(Layout, ProgressWindowIsWellFormed)
{
    ExpectWellFormed(kProgressWindow);
}

} // namespace
} // namespace pilvane::forms
