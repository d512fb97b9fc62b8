#pragma once
// What the window layer shows of SDL to the presenters that draw into its
// windows: the video start, the SDL window behind a handle and its full screen,
// and the guard of every call that reaches the window system's server.
#include <csetjmp>
#include <utility>

#include "platform/window/WinTypes.h"

struct SDL_Window;

namespace platform {

// Starts SDL's video (with its events) once, on the main thread; false when
// no video driver works. Started here, it is also closed here.
bool EnsureVideo();
// True when video runs on a real window system, not SDL's dummy or offscreen driver.
bool HasWindowSystem();
// False once the window system's display is lost (DisplayLoss.h): a call
// that would reach its server then fails at once without reaching it.
bool ServerReachable();
// The SDL window behind a window handle; nullptr for an unknown handle.
SDL_Window* SdlWindowOf(HWND window);
// Takes an SDL window into SDL's desktop full screen or out of it, the
// pointer staying where it rests on the desktop. False when SDL refuses.
bool SetSdlFullScreen(SDL_Window* window, bool fullScreen);

namespace detail {

bool InServerCall();
void BeginServerCall(sigjmp_buf* jump);
void EndServerCall();

}  // namespace detail

// Runs call, which reaches the window system's server through SDL or the X
// library; false when the display was lost before it or is lost inside it.
// A connection lost inside the call leaves it at once: the X library's
// handler for the loss jumps back here (DisplayLoss.cpp), so neither the X
// library nor SDL goes on acting on replies that never came, and nothing of
// them runs again. The jump skips every frame between this one and the X
// library's, so call must hold no object with a destructor across a call of
// SDL or of the X library (strings it passes are made before). A guarded
// call made inside another runs as part of the outer one.
template <class Call>
bool CallServer(Call&& call)
{
    if (!ServerReachable()) return false;
    if (detail::InServerCall()) {
        std::forward<Call>(call)();
        return true;
    }
    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) != 0) return false;
    detail::BeginServerCall(&jump);
    try {
        std::forward<Call>(call)();
    } catch (...) {
        detail::EndServerCall();
        throw;
    }
    detail::EndServerCall();
    return true;
}

}  // namespace platform
