// The file dialogs as the windows show them: nothing typed or listed in
// them may hang the program, and the window that opened one takes the
// keyboard back when it closes.
#include "UiTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

namespace pilvane::ui::test {
namespace {

namespace fs = std::filesystem;

// Runs the event loop for a while, or until done says so.
void RunEventLoop(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The names of the files in folder that were opened since watching began.
class OpenedFiles {
public:
    explicit OpenedFiles(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
    }
    ~OpenedFiles()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool watching() const { return fd_ >= 0; }
    std::set<std::string> names()
    {
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) // the folder's own opening has no name
                    names_.insert(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return names_;
    }

private:
    int fd_;
    std::set<std::string> names_;
};

// Telling a file's type from its first bytes meant reading every file the
// dialog listed, in the window's thread: one whose read never returns
// (/proc/kmsg for root) froze the program. The dialog lists and completes
// without opening a file.
TEST(FileDialogs, ListAndCompleteWithoutOpeningAFile)
{
    TempDir folder;
    // Names that tell no type (and that the dialogs show), and bytes that would.
    const char* const names[] = {"kmsg.lst", "list.lst", "old.lst"};
    for (const char* name : names)
        pilvane::test::WriteBytes(folder / name, "%PDF-1.4\n");
    OpenedFiles opened(folder.path());
    ASSERT_TRUE(opened.watching());

    for (FileChoice kind : {FileChoice::Open, FileChoice::Save}) {
        SCOPED_TRACE(kind == FileChoice::Open ? "Open" : "Save");
        FileDialog file(nullptr, kind, QString::fromLatin1(kListFileFilter));
        QFileDialog& d = file.dialog();
        d.setDirectory(Q(folder.path()));
        d.show();
        // A name typed: the completer lists the folder too.
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText(Q(folder.path()) + "/k");
        auto* model = d.findChild<QFileSystemModel*>();
        ASSERT_TRUE(model);
        // Listed, with each file's type, which is where Qt's own provider
        // read the file.
        RunEventLoop(5000, [&] {
            const QModelIndex top = model->index(Q(folder.path()));
            if (model->rowCount(top) < 3)
                return false;
            for (int row = 0; row < 3; ++row)
                if (model->data(model->index(row, 2, top)).toString().isEmpty())
                    return false;
            return true;
        });
        EXPECT_EQ(model->rowCount(model->index(Q(folder.path()))), 3);
        EXPECT_NE(S(model->data(model->index(Q(folder / "kmsg.lst"), 2)).toString()), "PDF document");
        d.reject();
    }
    EXPECT_EQ(opened.names(), std::set<std::string>{});
}

// Typing a path under /proc into the dialog, as root, froze it for good
// once /proc/kmsg was listed. A watchdog ends the test program if the event
// loop stops.
TEST(FileDialogs, TypingAKernelFolderLeavesTheDialogResponsive)
{
    if (::access("/proc/kmsg", R_OK) != 0)
        GTEST_SKIP() << "/proc/kmsg cannot be read here (not root)";
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            std::fprintf(stderr, "the file dialog froze with /proc typed into it\n");
            std::_Exit(1);
        }
    });

    FileDialog file(nullptr, FileChoice::Save, QString::fromLatin1(kListFileFilter));
    file.dialog().show();
    auto* name = file.dialog().findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    for (const char* typed : {"/", "/proc/", "/proc/1", "/proc/k", "/proc/kmsg"}) {
        name->setText(QString::fromLatin1(typed));
        RunEventLoop(400);
    }
    file.dialog().reject();

    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}

// A dialog's own question (replace the file?) left the main window inactive
// when the dialog closed, and keys reached no control until it was clicked.
class FileDialogFocus : public UiTest {};

TEST_F(FileDialogFocus, TheWindowThatOpenedTheDialogIsActiveAgainAfterItsQuestion)
{
    const fs::path old = data / "old.lst";
    Touch(old);
    form->show();
    form->activateWindow();
    RunEventLoop(2000, [&] { return QApplication::activeWindow() == form.get(); });
    ASSERT_EQ(QApplication::activeWindow(), form.get());
    form->Command4->setFocus();

    // The user's hand: the name of a file that exists, Save, then Yes to
    // the dialog's question whether to replace it.
    bool asked = false, typed = false;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            asked = true;
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Yes)->click(); });
        } else if (auto* d = qobject_cast<QFileDialog*>(modal); d && !typed) {
            typed = true;
            QTimer::singleShot(0, d, [d, &old] {
                auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                name->setText(Q(old));
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(name, &press);
            });
        }
    });
    hand.start(50);
    const std::optional<std::string> chosen = dialog.QtConversation::chooseFile(FileChoice::Save, kListFileFilter);
    hand.stop();

    EXPECT_TRUE(asked);
    EXPECT_EQ(chosen, PathToUtf8(old));
    RunEventLoop(2000, [&] { return QApplication::activeWindow() == form.get(); });
    EXPECT_EQ(QApplication::activeWindow(), form.get());
    EXPECT_EQ(QApplication::focusWidget(), form->Command4);
    form->hide();
}

} // namespace
} // namespace pilvane::ui::test
