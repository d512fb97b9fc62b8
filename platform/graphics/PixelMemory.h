#pragma once
// Memory for a surface's pixels, left uninitialised. A block of 1.5 MB or
// more is mapped on its own, starting on a 2 MB boundary and marked for huge
// pages: its memory then arrives in a few page faults instead of one for each
// 4 KB page, which is most of what filling a new surface with a decoded
// picture otherwise costs (a fault is dear in a virtual machine). A mapped
// block given back is kept a while for the next block of its length: a
// level's pictures take the places of the last level's, and a kept block
// spares the faults and the system's zero-filling too. Smaller blocks share
// huge-page slabs of 2 MB, so that the many small pictures of a game fault
// their memory in a slab at a time; the heap serves them only when no slab
// can be mapped.
#include <cstddef>
#include <cstdint>

namespace platform::gfx {

class PixelMemory {
public:
    PixelMemory() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit PixelMemory(size_t bytes);
    ~PixelMemory();
    PixelMemory(PixelMemory&& other) noexcept { swap(other); }
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;

    uint8_t* get() const { return m_Data; }
    explicit operator bool() const { return m_Data != nullptr; }
    // Whether the block came zero-filled (a fresh mapping does), so that it
    // reads as zero until first written without being cleared.
    bool CameZeroed() const { return m_Zeroed; }
    void swap(PixelMemory& other) noexcept;

private:
    uint8_t* m_Data = nullptr;
    size_t m_Mapped = 0;  // the mapping's length; 0 for a heap or shared block
    size_t m_Shared = 0;  // the length taken from a shared slab, gap included
    bool m_Zeroed = false;
};

}  // namespace platform::gfx
