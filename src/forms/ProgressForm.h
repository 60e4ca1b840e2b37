// The progress window's logic: opened modally by Scan, it runs the scan from
// its timer's first tick; only its Exit button closes it, once the run has
// ended. The run's progress reaches the window through the conversation.
#pragma once

#include "Conversation.h"
#include "Layout.h"
#include "MainForm.h"
#include "MainView.h"
#include "ScanRun.h"

namespace pilvane::forms {

inline constexpr int kTimer1Interval = 500;

class ProgressForm {
public:
    ProgressForm(ProgressView& view, Conversation& ui, MainForm& main) : view_(view), ui_(ui), main_(main) {}

    void Form_Load() { view_.startTimer(kTimer1Interval); }
    void Timer1_Timer()
    {
        view_.stopTimer();
        ScanFiles(ui_, main_.scanRequest(), main_.Counters); // the run shows how it ended
    }
    void Command1_Click() { view_.closeWindow(); }

private:
    ProgressView& view_;
    Conversation& ui_;
    MainForm& main_;
};

} // namespace pilvane::forms
