// The progress window: the file being read, the progress text and the six
// counters. Its logic runs the scan; the run's progress reaches it through
// the conversation, which draws it here while the window is open.
#pragma once

#include "Layout.h"
#include "MainForm.h"
#include "MainView.h"
#include "ProgressConversation.h"
#include "ProgressForm.h"
#include "QtConversation.h"

#include <QDialog>

#include <array>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace pilvane::ui {

class Form2 : public QDialog, public forms::ProgressView, public forms::ProgressDisplay {
    Q_OBJECT
public:
    Form2(forms::MainForm& main, QtConversation& ui, QWidget* parent = nullptr);
    ~Form2() override;

    // ProgressView
    void startTimer(int intervalMs) override;
    void stopTimer() override;
    void closeWindow() override;

    // The widget of a control of the layout.
    QWidget* control(forms::ProgressControl id) const { return controls_[static_cast<size_t>(id)]; }

    QLineEdit* filenm = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
           *Label9 = nullptr;
    QLineEdit *NDB = nullptr, *VOR = nullptr, *APT = nullptr, *NDBD = nullptr, *VORD = nullptr, *APTD = nullptr;
    QPushButton* Command1 = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void reject() override; // Escape does not close the window

protected:
    // ProgressDisplay
    void drawFileName(const std::string& text) override;
    void drawStatus(const std::string& text) override;
    void drawCounter(CounterBox box, const std::string& text) override;
    void drawRunEnded() override;

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeControl(forms::ProgressControl id);

    QtConversation& ui_;
    forms::ProgressForm logic_;
    bool closing_ = false;
    std::array<QWidget*, forms::kProgressWindow.controls.size()> controls_{};
};

} // namespace pilvane::ui
