#pragma once
// Shows frames in an SDL window: a streaming ARGB texture copied to the
// window. In full screen the window covers the desktop (SDL's desktop full
// screen) and frames are scaled to it keeping their shape.
#include <vector>

#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/Presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform::gfx {

class SdlPresenter : public Presenter {
public:
    // The window is not owned and must outlive the presenter.
    explicit SdlPresenter(SDL_Window* window);
    ~SdlPresenter() override;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    bool Present(const uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch) override;
    bool SetFullscreen(bool fullscreen) override;

    // Each size of the first display's modes once, in SDL's order; none
    // while SDL's video is not initialised.
    static std::vector<DisplaySize> DisplaySizes();

private:
    // Present's work on the server, the renderer made (see platform::CallServer).
    bool ShowFrame(const uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch);

    SDL_Window* m_Window;
    SDL_Renderer* m_Renderer = nullptr;
    SDL_Texture* m_Texture = nullptr;
    uint32_t m_TextureWidth = 0;
    uint32_t m_TextureHeight = 0;
    int m_Scaled = -1;  // whether the texture is filtered; -1: not set yet
};

}  // namespace platform::gfx
