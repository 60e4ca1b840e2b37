#include "Form2.h"

#include "Twips.h"
#include "Widgets.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace pilvane::ui {

namespace {

const QColor kGrey(192, 192, 192);
const QColor kNavy(0, 0, 128);

QLineEdit* counterBox(QWidget* parent, int left, int top, int width)
{
    auto* box = new QLineEdit(parent);
    box->setGeometry(TwipsRect(left, top, width, 285));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    SetColors(box, kGrey, kNavy);
    return box;
}

} // namespace

Form2::Form2(forms::MainForm& main, QtConversation& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui_(ui), logic_(*this, ui, main)
{
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setModal(true);
    setFixedSize(Px(7290), Px(2730));

    filenm = new QLineEdit(this);
    filenm->setGeometry(TwipsRect(165, 255, 6960, 285));
    filenm->setReadOnly(true);
    filenm->setFocusPolicy(Qt::NoFocus);
    SetColors(filenm, kGrey, kNavy);

    Label7 = MakeLabel(this, "NDB", TwipsRect(2730, 1050, 600, 210));
    Label8 = MakeLabel(this, "VOR", TwipsRect(3450, 1065, 450, 180));
    Label9 = MakeLabel(this, "Airport", TwipsRect(4170, 1065, 480, 240));
    Label5 = MakeLabel(this, "Added", TwipsRect(1770, 1350, 630, 195));
    Label6 = MakeLabel(this, "Duplicate", TwipsRect(1755, 1725, 840, 195));

    NDB = counterBox(this, 2565, 1305, 645);
    VOR = counterBox(this, 3345, 1305, 630);
    APT = counterBox(this, 4095, 1305, 645);
    NDBD = counterBox(this, 2565, 1680, 645);
    VORD = counterBox(this, 3345, 1680, 630);
    APTD = counterBox(this, 4095, 1680, 645);

    Label4 = MakeLabel(this, forms::kScanningStatus, TwipsRect(225, 2205, 4995, 300));
    Label4->setWordWrap(false);
    SetColors(Label4, QColor(), kNavy);
    useStatusFont();

    Command1 = new WrapButton("Exit", this);
    Command1->setGeometry(TwipsRect(6180, 2040, 825, 480));
    Command1->setEnabled(false);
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

// The status line's font is the dialog font's family, bold, at 9.75 points
// where the dialog font has 8, and follows the window's font.
void Form2::useStatusFont()
{
    QFont statusFont = font();
    statusFont.setPointSizeF(font().pointSizeF() * 9.75 / 8.0);
    statusFont.setBold(true);
    Label4->setFont(statusFont);
}

void Form2::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && Label4)
        useStatusFont();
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
