/*
 * Copies each presented frame into a buffer that only grows. One mutex guards every member, so the
 * thread that presents and the threads reading the frame, the count or the full-screen flag never
 * see a half-written state.
 */
#include "platform/graphics/MemoryPresenter.h"

#include <cstring>

namespace platform::gfx {

bool MemoryPresenter::Present(const uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    // The buffer is replaced only when a frame needs more bytes than it holds; a smaller frame
    // reuses it, and the stored width and height tell how much of it is the frame.
    if (bytes > m_FrameBytes) {
        m_Frame = PixelMemory(bytes);
        m_FrameBytes = bytes;
    }
    m_Width = width;
    m_Height = height;
    // Source rows lie pitch bytes apart, while here they are packed tightly; the bytes test skips
    // the copy for an empty frame.
    for (uint32_t y = 0; bytes && y < height; ++y) {
        std::memcpy(m_Frame.get() + static_cast<size_t>(y) * width * 4,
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
    Image frame;
    frame.width = m_Width;
    frame.height = m_Height;
    const auto* pixels = reinterpret_cast<const uint32_t*>(m_Frame.get());
    // Before any buffer exists the pixel list stays empty.
    if (pixels) frame.pixels.assign(pixels, pixels + static_cast<size_t>(m_Width) * m_Height);
    return frame;
}

}  // namespace platform::gfx
