#pragma once
// A presenter without a display: keeps a copy of the last frame shown.
#include <mutex>

#include "platform/graphics/Image.h"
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
    Image m_Frame;
    uint32_t m_PresentCount = 0;
    bool m_Fullscreen = false;
};

}  // namespace platform::gfx
