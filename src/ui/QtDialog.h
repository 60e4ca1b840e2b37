// The user dialogs as Qt shows them: message boxes without an icon under the
// title "Pilvane", standard file dialogs, the application-wide busy pointer.
#pragma once

#include "WindowDialog.h"

namespace pilvane::ui {

inline constexpr const char* kApplicationTitle = "Pilvane";

class QtDialog : public WindowDialog {
public:
    QtDialog() = default;
    ~QtDialog() override;
    QtDialog(const QtDialog&) = delete;
    QtDialog& operator=(const QtDialog&) = delete;

    void message(const std::string& text) override;
    bool question(const std::string& text) override;
    void setBusy(bool busy) override;
    void yield() override;
    std::optional<std::string> openFileName(const std::string& filter) override;
    std::optional<std::string> saveFileName(const std::string& filter) override;

private:
    bool busy_ = false;
};

} // namespace pilvane::ui
