#pragma once
// Keyboard and mouse state, mouse capture and the cursor position, in the
// shape of their Win32 models. Main thread only.
#include <functional>

#include "platform/window/WinTypes.h"

namespace platform {

// VK_SHIFT, VK_CONTROL, VK_MENU and the mouse buttons (VK_LBUTTON, VK_RBUTTON,
// VK_MBUTTON); negative (bit 15 set) while down. GetKeyState answers as of the
// last input message removed from the queue, as Windows does, with SDL's
// modifier and button state at the time of that event; GetAsyncKeyState asks
// SDL for the state right now. Other keys read as up.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

// The capture is ours to record; SDL is asked to keep reporting the mouse
// outside the window while it is held. SetCapture returns the previous holder.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Screen coordinates (see Window.h for a full-screen window).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Confines the mouse to a screen rectangle inside the focused (or else the
// first) window; nullptr frees it everywhere.
BOOL ClipCursor(const RECT* rect);

// Where the pointer is on the desktop right now, asked of the window system
// rather than taken from the events so far (which say nothing of a pointer
// that has not moved over a window since it appeared); false where the
// window system cannot tell (headless, or one without a global pointer).
bool QueryPointer(POINT& desktop);
// While set, QueryPointer asks the hook instead (tests); an empty hook restores it.
using PointerQueryHook = std::function<bool(POINT& desktop)>;
void SetPointerQueryHook(PointerQueryHook hook);

}  // namespace platform
