#include "Form2.h"

#include "Twips.h"
#include "Widgets.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace pilvane::ui {

Form2::Form2(forms::MainForm& main, QtConversation& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui_(ui), logic_(*this, ui, main)
{
    const auto& layout = forms::kProgressWindow;
    setWindowTitle(QString::fromLatin1(layout.title));
    setModal(true);
    setFixedSize(Pixels(layout.client));
    for (const forms::ProgressControlLayout& c : layout.controls)
        controls_[static_cast<size_t>(c.id)] = Place(makeControl(c.id), c);
    SetLayoutFonts(layout, controls_, font());
    Command1->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, [this] { logic_.Command1_Click(); });

    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] { logic_.Timer1_Timer(); });

    CentreOnScreen(this);
    ui_.setProgressDisplay(this);
    logic_.Form_Load();
}

Form2::~Form2()
{
    ui_.setProgressDisplay(nullptr);
}

// The Qt widget of each control of the layout, kept in the control's member.
QWidget* Form2::makeControl(forms::ProgressControl id)
{
    using C = forms::ProgressControl;
    switch (id) {
    case C::filenm: return filenm = new QLineEdit(this);
    case C::Label7: return Label7 = new QLabel(this);
    case C::Label8: return Label8 = new QLabel(this);
    case C::Label9: return Label9 = new QLabel(this);
    case C::Label5: return Label5 = new QLabel(this);
    case C::Label6: return Label6 = new QLabel(this);
    case C::NDB: return NDB = new QLineEdit(this);
    case C::VOR: return VOR = new QLineEdit(this);
    case C::APT: return APT = new QLineEdit(this);
    case C::NDBD: return NDBD = new QLineEdit(this);
    case C::VORD: return VORD = new QLineEdit(this);
    case C::APTD: return APTD = new QLineEdit(this);
    case C::Label4: return Label4 = new QLabel(this);
    case C::Command1: return Command1 = new WrapButton(this);
    }
    return nullptr;
}

// The status line's font is the dialog font's family, bold and larger, and
// follows the window's font.
void Form2::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && controls_.front())
        SetLayoutFonts(forms::kProgressWindow, controls_, font());
    QDialog::changeEvent(event);
}

void Form2::startTimer(int intervalMs)
{
    Timer1->setInterval(intervalMs);
    Timer1->start();
}

void Form2::stopTimer()
{
    Timer1->stop();
}

void Form2::closeWindow()
{
    closing_ = true;
    accept();
}

void Form2::drawFileName(const std::string& text)
{
    filenm->setText(QString::fromStdString(text));
}

void Form2::drawStatus(const std::string& text)
{
    Label4->setText(QString::fromStdString(text));
}

void Form2::drawCounter(CounterBox b, const std::string& text)
{
    forms::CounterBoxOf(b, NDB, VOR, APT, NDBD, VORD, APTD)->setText(QString::fromStdString(text));
}

void Form2::drawRunEnded()
{
    Command1->setEnabled(true);
    Command1->setFocus();
}

void Form2::reject()
{
}

// Exit gets the focus without a Tab; its focus frame shows all the same.
void Form2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void Form2::closeEvent(QCloseEvent* event)
{
    if (closing_)
        event->accept();
    else
        event->ignore();
}

} // namespace pilvane::ui
