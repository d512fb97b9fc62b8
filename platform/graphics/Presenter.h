#pragma once
// Where finished frames are shown: the SDL window, or memory when headless.
#include <cstdint>

namespace platform::gfx {

class Presenter {
public:
    virtual ~Presenter() = default;

    // Shows a frame of 0xAARRGGBB pixels (alpha ignored); pitch in bytes.
    virtual bool Present(const uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch) = 0;
    // Full screen shows frames scaled to the whole display (keeping their
    // shape); otherwise frames go to the window at their own size.
    virtual bool SetFullscreen(bool fullscreen) = 0;
};

}  // namespace platform::gfx
