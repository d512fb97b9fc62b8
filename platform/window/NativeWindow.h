#pragma once
// What the window layer shows of SDL to the presenters that draw into its
// windows: the video start, the SDL window behind a handle and its full screen.
#include "platform/window/WinTypes.h"

struct SDL_Window;

namespace platform {

// Starts SDL's video (with its events) once, on the main thread; false when
// no video driver works. Started here, it is also closed here.
bool EnsureVideo();
// True when video runs on a real window system, not SDL's dummy or offscreen driver.
bool HasWindowSystem();
// The gate of every call, here and in the presenters, that would reach the
// window system's server: false once its display is lost (DisplayLoss.h), and
// such a call then fails at once without reaching it.
bool ServerReachable();
// The SDL window behind a window handle; nullptr for an unknown handle.
SDL_Window* SdlWindowOf(HWND window);
// Takes an SDL window into SDL's desktop full screen or out of it, the
// pointer staying where it rests on the desktop. False when SDL refuses.
bool SetSdlFullScreen(SDL_Window* window, bool fullScreen);

}  // namespace platform
