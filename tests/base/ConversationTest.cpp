#include "Conversation.h"

#include <gtest/gtest.h>

#include <vector>

namespace pilvane {
namespace {

// Only a box's text: the windows show a failure through it.
class Boxes : public Conversation {
public:
    void message(const std::string& text) override { shown.push_back(text); }
    bool question(Question, const std::string&) override { return false; }
    void setBusy(bool) override {}
    void yield() override {}
    std::optional<std::string> chooseFile(FileChoice, const std::string&) override { return std::nullopt; }
    void showFileName(const std::string&) override {}
    void showStatus(const std::string&) override {}
    void showCounter(CounterBox, const std::string&) override {}
    void runEnded() override {}

    std::vector<std::string> shown;
};

// A failure's details stand under its fixed text, as the terminal's Details
// line gives them; a long one is shortened, keeping its start and its end.
TEST(Conversation, AFailureShowsItsDetailsUnderItsText)
{
    Boxes ui;
    ui.failure("Scan will be aborted.", "C:\\FS\\bad.bgl: NDB frequency digit above 9 (at byte 220)");
    ui.failure("Without details.", "");
    const std::string longDetail = "/start" + std::string(5000, 'x') + "/end.bgl";
    ui.failure("Long.", longDetail);
    ASSERT_EQ(ui.shown.size(), 3u);
    EXPECT_EQ(ui.shown[0],
              "Scan will be aborted.\n\nDetails: C:\\FS\\bad.bgl: NDB frequency digit above 9 (at byte 220)");
    EXPECT_EQ(ui.shown[1], "Without details.");
    EXPECT_TRUE(ui.shown[2].starts_with("Long.\n\nDetails: /start")) << ui.shown[2];
    EXPECT_TRUE(ui.shown[2].ends_with("/end.bgl")) << ui.shown[2];
    EXPECT_LT(ui.shown[2].size(), 1100u);
}

} // namespace
} // namespace pilvane
