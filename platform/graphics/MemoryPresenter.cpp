#include "platform/graphics/MemoryPresenter.h"

#include <cstring>

namespace platform::gfx {

bool MemoryPresenter::Present(const uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Frame.width = width;
    m_Frame.height = height;
    m_Frame.pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(m_Frame.pixels.data() + static_cast<size_t>(y) * width,
                    reinterpret_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(pitch) * y, width * 4u);
    }
    ++m_PresentCount;
    return true;
}

bool MemoryPresenter::SetFullscreen(bool fullscreen)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Fullscreen = fullscreen;
    return true;
}

uint32_t MemoryPresenter::PresentCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PresentCount;
}

bool MemoryPresenter::IsFullscreen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Fullscreen;
}

Image MemoryPresenter::LastFrame() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Frame;
}

}  // namespace platform::gfx
