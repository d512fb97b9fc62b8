/*
 * Needs both an SDL window for the handle and a running window system before it picks the SDL
 * presenter; a window lacking either presents into memory.
 */
#include "platform/graphics/WindowPresenter.h"

#include "platform/graphics/MemoryPresenter.h"
#include "platform/graphics/SdlPresenter.h"
#include "platform/window/NativeWindow.h"

namespace platform {

std::unique_ptr<gfx::Presenter> CreateWindowPresenter(HWND window)
{
    SDL_Window* sdlWindow = SdlWindowOf(window);
    if (sdlWindow && HasWindowSystem()) return std::make_unique<gfx::SdlPresenter>(sdlWindow);
    return std::make_unique<gfx::MemoryPresenter>();
}

}  // namespace platform
