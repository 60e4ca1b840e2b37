// The conversation as the windows hold it: message boxes without an icon
// under the title "Pilvane", standard file dialogs, the application-wide
// busy pointer, and a scan's progress drawn in the progress window.
#pragma once

#include "Layout.h"
#include "ProgressConversation.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QMessageBox>
#include <QMimeDatabase>

namespace pilvane::ui {

using forms::kApplicationTitle;

// How wide a window must be for the window manager to show its title whole
// beside the title bar's icon and buttons; message boxes are made so wide.
int TitleWidth(const QWidget& window);
void WidenForTitle(QMessageBox& box);

// Tells a file's type and icon by its name alone. Qt's own provider opens a
// file to read its first bytes, in the window's thread, as soon as the
// dialog lists its folder or completes a typed name: a file whose read never
// returns (/proc/kmsg, which root may read) froze the dialog for good.
class TypeByNameProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeDatabase mimeTypes_;
};

// The file dialog chooseFile shows, the tests too.
class FileDialog {
public:
    FileDialog(QWidget* owner, FileChoice kind, const QString& filter);
    QFileDialog& dialog() { return dialog_; }
    // The file chosen, or nothing when the dialog was cancelled.
    std::optional<std::string> exec();

private:
    TypeByNameProvider types_; // outlives the dialog, whose model asks it
    QFileDialog dialog_;
};

class QtConversation : public forms::ProgressConversation {
public:
    QtConversation() = default;
    ~QtConversation() override;
    QtConversation(const QtConversation&) = delete;
    QtConversation& operator=(const QtConversation&) = delete;

    void message(const std::string& text) override;
    bool question(Question id, const std::string& text) override;
    void setBusy(bool busy) override;
    void yield() override;
    std::optional<std::string> chooseFile(FileChoice kind, const std::string& filter) override;

protected:
    // Draws the progress when the event loop's next turn is due.
    void flushProgressIfDue();

private:
    bool busy_ = false;
};

} // namespace pilvane::ui
