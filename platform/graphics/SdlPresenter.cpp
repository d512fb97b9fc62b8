#include "platform/graphics/SdlPresenter.h"

#include <SDL.h>

namespace platform::gfx {

SdlPresenter::SdlPresenter(SDL_Window* window) : m_Window(window) {}

SdlPresenter::~SdlPresenter()
{
    if (m_Texture) SDL_DestroyTexture(m_Texture);
    if (m_Renderer) SDL_DestroyRenderer(m_Renderer);
}

bool SdlPresenter::Present(const uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch)
{
    if (!m_Window) return false;
    if (!m_Renderer) {
        m_Renderer = SDL_CreateRenderer(m_Window, -1, 0);
        if (!m_Renderer) m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_Renderer) return false;
    }
    if (!m_Texture || width != m_TextureWidth || height != m_TextureHeight) {
        if (m_Texture) SDL_DestroyTexture(m_Texture);
        m_Texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      static_cast<int>(width), static_cast<int>(height));
        if (!m_Texture) return false;
        SDL_SetTextureScaleMode(m_Texture, SDL_ScaleModeLinear);
        m_TextureWidth = width;
        m_TextureHeight = height;
        SDL_RenderSetLogicalSize(m_Renderer, static_cast<int>(width), static_cast<int>(height));
    }
    if (SDL_UpdateTexture(m_Texture, nullptr, pixels, pitch) != 0) return false;
    SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_Renderer);
    if (SDL_RenderCopy(m_Renderer, m_Texture, nullptr, nullptr) != 0) return false;
    SDL_RenderPresent(m_Renderer);
    return true;
}

bool SdlPresenter::SetFullscreen(bool fullscreen)
{
    return m_Window && SDL_SetWindowFullscreen(m_Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

std::vector<DisplaySize> SdlPresenter::DisplaySizes()
{
    std::vector<DisplaySize> sizes;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return sizes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        const DisplaySize size{static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h)};
        bool known = false;
        for (const DisplaySize& s : sizes) known = known || (s.width == size.width && s.height == size.height);
        if (!known) sizes.push_back(size);
    }
    return sizes;
}

}  // namespace platform::gfx
