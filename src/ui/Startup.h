// The font the windows are drawn in.
#pragma once

namespace pilvane::ui {

// Makes the application font one in which every caption of both windows
// fits (measured on silent windows made for the purpose and thrown away);
// left alone on Windows, whose dialog font is the one the layout was drawn
// for.
void UseDialogFont();

} // namespace pilvane::ui
