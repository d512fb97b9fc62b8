/*
 * Chooses where a window's frames go: to its SDL window when it has one and a window system is
 * running, otherwise to memory.
 */
#include "platform/WindowPresenter.h"

#include "platform/MemoryPresenter.h"
#include "platform/SdlPresenter.h"
#include "platform/WindowInternal.h"

namespace platform {

std::unique_ptr<gfx::Presenter> CreateWindowPresenter(HWND window)
{
    SDL_Window* sdlWindow = SdlWindowOf(window);
    if (sdlWindow && HasWindowSystem()) return std::make_unique<gfx::SdlPresenter>(sdlWindow);
    return std::make_unique<gfx::MemoryPresenter>();
}

}  // namespace platform
