#pragma once
// The message queue of the main thread, in the shape of its Win32 model.
//
// - PeekMessage first reads what arrived since the last call (close signals,
//   single-instance notices, SDL events translated into messages) and then
//   looks into the queue. Main thread only.
// - Typed text arrives as WM_CHAR, one per UTF-16 unit, queued straight after
//   the key that produced it. TranslateMessage adds only what SDL never types:
//   WM_CHAR 8, 9, 13 and 27 for Backspace, Tab, Enter and Escape, and 1..26 for
//   Ctrl+A..Z (without Alt). So no character arrives twice, and text typed
//   without a key (an input method) still arrives.
// - Messages caused by window functions are posted, never sent (Window.h).
// - PostMessage may be called from any thread.
#include <string>

#include "platform/window/WinTypes.h"

namespace platform {

// hwnd 0 takes every message, a window only its own; filterMin = filterMax = 0
// takes every kind, else those in the range. PM_REMOVE takes the message out.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage);
// Queues the character of a WM_KEYDOWN (see above) to be the next message.
// Nonzero when a character was queued.
BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window. A thread message (hwnd 0), or a
// message of a window that no longer exists, reaches nobody and gives 0.
LRESULT DispatchMessage(const MSG* msg);
// To a window, to every window of the process (HWND_BROADCAST), or to the thread
// (hwnd 0). 0 with ERROR_INVALID_WINDOW_HANDLE for an unknown window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Does nothing and returns 0 for every message. In particular WM_CLOSE does not
// destroy the window: the engine decides itself when its window goes.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Message ids from 0xC000, the same for the same name (compared without case);
// 0 for an empty name or when the ids are used up.
UINT RegisterWindowMessage(const wchar_t* name);

}  // namespace platform
