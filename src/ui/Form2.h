// The progress window: opened modally by Scan, it runs the scan from its
// timer's first tick and shows the file, the progress text and the six
// counters. Only its Exit button closes it, once the run has ended.
#pragma once

#include "ScanRun.h"
#include "WindowDialog.h"

#include <QDialog>

#include <array>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace pilvane::ui {

class Form1;

inline constexpr const char* kScanningStatus = "Scanning BGL files. This may take a moment...";
inline constexpr int kTimer1Interval = 500;

class Form2 : public QDialog, public ScanWindow {
    Q_OBJECT
public:
    Form2(Form1& main, WindowDialog& dialog, QWidget* parent = nullptr);

    void Form_Load();
    void Timer1_Timer();
    void Command1_Click();

    // ScanWindow
    void setCounter(CounterBox box, const std::string& text) override;
    void yield() override;
    void setFileName(const std::string& text) override;
    void setStatus(const std::string& text) override;
    void message(const std::string& text) override;
    void setExitEnabled(bool enabled) override;

    // How the last run ended, for whoever opened the window.
    const ScanOutcome& outcome() const { return outcome_; }

    QLineEdit* filenm = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
           *Label9 = nullptr;
    QLineEdit *NDB = nullptr, *VOR = nullptr, *APT = nullptr, *NDBD = nullptr, *VORD = nullptr, *APTD = nullptr;
    QPushButton* Command1 = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void reject() override; // Escape does not close the window

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLineEdit* box(CounterBox b) const;
    void useStatusFont();
    void showTexts();

    Form1& main_;
    WindowDialog& dialog_;
    // What the run shows waits here until the window can next be seen (a
    // turn of the event loop, a message, the end of the run): the counters
    // move a hundred thousand times in a scan, and a text box is slow to
    // take a new text.
    std::array<std::string, 6> counterText_;
    unsigned dirty_ = 0;
    std::string fileName_, status_;
    bool fileNameDirty_ = false, statusDirty_ = false;
    bool closing_ = false;
    ScanOutcome outcome_;
};

} // namespace pilvane::ui
