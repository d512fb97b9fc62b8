#pragma once
// A presenter without a display: keeps a copy of the last frame shown, in
// memory taken once for the frame's size (a frame's worth of fresh memory at
// every present would cost more than the copy).
#include <cstddef>
#include <mutex>

#include "platform/graphics/Image.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/graphics/Presenter.h"

namespace platform::gfx {

class MemoryPresenter : public Presenter {
public:
    bool Present(const uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch) override;
    bool SetFullscreen(bool fullscreen) override;

    uint32_t PresentCount() const;
    bool IsFullscreen() const;
    Image LastFrame() const;

private:
    mutable std::mutex m_Mutex;
    PixelMemory m_Frame;
    size_t m_FrameBytes = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_PresentCount = 0;
    bool m_Fullscreen = false;
};

}  // namespace platform::gfx
