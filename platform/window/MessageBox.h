#pragma once
// The message box, in the shape of its Win32 model. Main thread only.
//
// On a real window system it is SDL's message box (owned by the window when
// one is given) and waits for an answer. Headless (no video, or SDL's dummy or
// offscreen driver) the caption and text go to standard error and the call
// returns at once, as if the box was dismissed: IDOK for MB_OK, IDCANCEL when
// the box has a Cancel button, IDNO for MB_YESNO. A box with the same caption
// and text as one already shown is not shown again; the call gives the answer
// it gave then. Nothing here ever waits without a window system. While a box
// waits the main thread counts as parked (see Signals.h), so that a close
// request by signal is honoured meanwhile; a child process that shows the box
// (SDL does so under X) ends with the game.
#include <string>

#include "platform/window/WinTypes.h"

namespace platform {

// type: MB_OK, MB_OKCANCEL, MB_YESNO or MB_YESNOCANCEL, with MB_ICONERROR,
// MB_ICONWARNING, MB_ICONINFORMATION or MB_ICONQUESTION. Returns IDOK, IDCANCEL,
// IDYES or IDNO.
int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

}  // namespace platform
