#include "Win32Conversation.h"

#include "Clock.h"
#include "Controls.h"
#include "Window.h"

#include <commdlg.h>

#include <chrono>

namespace pilvane::win32 {

namespace {

bool busy = false;
// Under Wine a turn that redraws the progress window costs several
// milliseconds; the time between turns grows with it, so that turns take
// at most a tenth of a scan, up to a tenth of a second between them.
forms::TurnPacer turns(std::chrono::milliseconds(5), 9, std::chrono::milliseconds(100));

// Boxes belong to the window the user works in, so that they stay above the
// progress window during a scan.
HWND ownerWindow()
{
    return GetActiveWindow();
}

int showBox(const std::string& text, UINT buttons)
{
    // The busy pointer must not hide the pointer the user answers with.
    const bool wasBusy = busy;
    busy = false;
    if (wasBusy)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    const int answer = MessageBoxW(ownerWindow(), Utf8ToWide(text).c_str(), Utf8ToWide(kApplicationTitle).c_str(), buttons);
    busy = wasBusy;
    if (busy)
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return answer;
}

// "Name (*.ext)" as the dialogs want it: the text, then the pattern, each
// ended by a null, and one more null at the end.
// "Name (pattern);;Name (pattern)" as the dialog takes it: each name, then
// its pattern, each ended by a NUL.
std::wstring dialogFilter(const std::string& filters)
{
    std::wstring out;
    size_t start = 0;
    while (start <= filters.size()) {
        size_t end = filters.find(";;", start);
        if (end == std::string::npos)
            end = filters.size();
        const std::string filter = filters.substr(start, end - start);
        start = end + 2;
        out += Utf8ToWide(filter);
        out.push_back(L'\0');
        const size_t open = filter.rfind('('), close = filter.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open)
            out += Utf8ToWide(filter.substr(open + 1, close - open - 1));
        else
            out += L"*.*";
        out.push_back(L'\0');
    }
    return out;
}

} // namespace

bool KeepBusyPointer()
{
    if (busy)
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return busy;
}

Win32Conversation::~Win32Conversation()
{
    setBusy(false);
}

void Win32Conversation::message(const std::string& text)
{
    flushProgress();
    showBox(text, MB_OK);
}

bool Win32Conversation::question(Question, const std::string& text)
{
    flushProgress();
    return showBox(text, MB_YESNO) == IDYES;
}

void Win32Conversation::setBusy(bool on)
{
    busy = on;
    SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

bool Win32Conversation::pumpIfDue()
{
    const Clock::time_point start = Now();
    if (!turns.due(start))
        return false;
    flushProgress();
    PumpMessages();
    turns.turned(start, Now());
    return true;
}

void Win32Conversation::yield()
{
    pumpIfDue();
}

std::optional<std::string> Win32Conversation::chooseFile(FileChoice kind, const std::string& filter)
{
    const std::wstring filters = dialogFilter(filter);
    wchar_t name[32768] = L"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ownerWindow();
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = static_cast<DWORD>(std::size(name));
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                (kind == FileChoice::Save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = kind == FileChoice::Open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    // The dialog's own question (replace the file?) can leave the window
    // that opened it inactive, so that no key reaches it until clicked.
    if (ofn.hwndOwner && IsWindow(ofn.hwndOwner) && GetActiveWindow() != ofn.hwndOwner)
        SetActiveWindow(ofn.hwndOwner);
    if (!chosen)
        return std::nullopt;
    return WideToUtf8(name);
}

} // namespace pilvane::win32
