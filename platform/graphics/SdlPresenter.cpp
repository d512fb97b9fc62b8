#include "platform/graphics/SdlPresenter.h"

#include <SDL.h>

#include "platform/system/Threads.h"
#include "platform/window/NativeWindow.h"

namespace platform::gfx {
namespace {

// The frame's alpha is not shown, so a window whose pixels are 0xXXRRGGBB
// takes its bytes as they are in a texture of its own format: SDL's
// software renderer then copies the rows instead of converting each pixel.
Uint32 TextureFormat(SDL_Window* window)
{
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    return format == SDL_PIXELFORMAT_RGB888 ? format : Uint32(SDL_PIXELFORMAT_ARGB8888);
}

}  // namespace

SdlPresenter::SdlPresenter(SDL_Window* window) : m_Window(window) {}

SdlPresenter::~SdlPresenter()
{
    // Those of a lost display are left to the end of the process, with its window.
    platform::CallServer([this] {
        if (m_Texture) SDL_DestroyTexture(m_Texture);
        if (m_Renderer) SDL_DestroyRenderer(m_Renderer);
    });
}

bool SdlPresenter::Present(const uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch)
{
    if (!m_Window) return false;
    if (!m_Renderer) {
        // The main thread is pinned to one processor and threads inherit
        // their creator's set: SDL's renderer starts its threads (a software
        // GL's drawing threads) with the whole set, or draws on one processor.
        const platform::AllowedProcessorsScope wholeSet;
        if (!platform::CallServer([this] {
                m_Renderer = SDL_CreateRenderer(m_Window, -1, 0);
                if (!m_Renderer) m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
            }) ||
            !m_Renderer)
            return false;
    }
    bool shown = false;
    return platform::CallServer([&] { shown = ShowFrame(pixels, width, height, pitch); }) && shown;
}

bool SdlPresenter::ShowFrame(const uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch)
{
    if (!m_Texture || width != m_TextureWidth || height != m_TextureHeight) {
        if (m_Texture) SDL_DestroyTexture(m_Texture);
        m_Texture = SDL_CreateTexture(m_Renderer, TextureFormat(m_Window), SDL_TEXTUREACCESS_STREAMING,
                                      static_cast<int>(width), static_cast<int>(height));
        if (!m_Texture) return false;
        m_TextureWidth = width;
        m_TextureHeight = height;
        m_Scaled = -1;
        SDL_RenderSetLogicalSize(m_Renderer, static_cast<int>(width), static_cast<int>(height));
    }
    if (SDL_UpdateTexture(m_Texture, nullptr, pixels, pitch) != 0) return false;
    // A frame the size of the window covers it, one texel to a pixel: it
    // needs no clearing around it, and no filtering.
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(m_Renderer, &outputWidth, &outputHeight);
    const int scaled = outputWidth != static_cast<int>(width) || outputHeight != static_cast<int>(height);
    if (scaled != m_Scaled) {
        SDL_SetTextureScaleMode(m_Texture, scaled ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        m_Scaled = scaled;
    }
    if (scaled) {
        SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_Renderer);
    }
    if (SDL_RenderCopy(m_Renderer, m_Texture, nullptr, nullptr) != 0) return false;
    SDL_RenderPresent(m_Renderer);
    return true;
}

bool SdlPresenter::SetFullscreen(bool fullscreen)
{
    return m_Window && platform::SetSdlFullScreen(m_Window, fullscreen);
}

std::vector<DisplaySize> SdlPresenter::DisplaySizes()
{
    std::vector<DisplaySize> sizes;
    // SDL asks the server for the modes the first time.
    int count = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !platform::CallServer([&] { count = SDL_GetNumDisplayModes(0); }))
        return sizes;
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
