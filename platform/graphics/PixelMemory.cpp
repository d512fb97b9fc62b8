#include "platform/graphics/PixelMemory.h"

#include <sys/mman.h>

#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace platform::gfx {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

// An anonymous mapping of length bytes starting on a huge-page boundary, or null.
uint8_t* MapAligned(size_t length)
{
    const size_t reserved = length + kHugePage;
    void* area = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    auto* start = static_cast<uint8_t*>(area);
    auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > start) munmap(start, size_t(aligned - start));
    const size_t tail = size_t(start + reserved - (aligned + length));
    if (tail) munmap(aligned + length, tail);
#ifdef MADV_HUGEPAGE
    // Only a hint: without huge pages the mapping works as any other.
    madvise(aligned, length, MADV_HUGEPAGE);
#endif
    return aligned;
}

// Blocks given back and kept, oldest first, at most kKeptBytes in all. Their
// memory is marked free: the system takes it back when it runs short, and
// what it leaves keeps its old bytes. Never destroyed, as surfaces may go
// after the statics at exit.
constexpr size_t kKeptBytes = size_t(32) << 20;

struct KeptBlocks {
    std::mutex mutex;
    std::vector<std::pair<uint8_t*, size_t>> blocks;
    size_t bytes = 0;
};

KeptBlocks& Kept()
{
    static KeptBlocks* const kept = new KeptBlocks;
    return *kept;
}

uint8_t* TakeKept(size_t length)
{
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    for (auto block = kept.blocks.rbegin(); block != kept.blocks.rend(); ++block) {
        if (block->second != length) continue;
        uint8_t* const data = block->first;
        kept.bytes -= length;
        kept.blocks.erase(std::next(block).base());
        return data;
    }
    return nullptr;
}

void GiveBack(uint8_t* data, size_t length)
{
    if (length <= kKeptBytes) {
#ifdef MADV_FREE
        madvise(data, length, MADV_FREE);
#endif
        KeptBlocks& kept = Kept();
        std::lock_guard<std::mutex> lock(kept.mutex);
        try {
            kept.blocks.emplace_back(data, length);
            kept.bytes += length;
            data = nullptr;
        } catch (const std::bad_alloc&) {
            // Not kept: it goes back below.
        }
        while (kept.bytes > kKeptBytes) {
            munmap(kept.blocks.front().first, kept.blocks.front().second);
            kept.bytes -= kept.blocks.front().second;
            kept.blocks.erase(kept.blocks.begin());
        }
    }
    if (data) munmap(data, length);
}

}  // namespace

PixelMemory::PixelMemory(size_t bytes)
{
    if (bytes < kHugePage) {
        m_Data = new uint8_t[bytes];
        return;
    }
    // A tail past the last whole huge page would come a small page at a
    // time: it is rounded up to one more huge page when that adds at most a
    // third to the block (a 1024 x 768 picture takes 4 MB for its 3 MB).
    const size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    const size_t length = (whole - bytes) * 3 <= bytes ? whole : (bytes + kPage - 1) & ~(kPage - 1);
    m_Data = TakeKept(length);
    if (!m_Data) {
        m_Data = MapAligned(length);
        if (!m_Data) throw std::bad_alloc();
        m_Zeroed = true;
    }
    m_Mapped = length;
}

PixelMemory::~PixelMemory()
{
    if (m_Mapped) GiveBack(m_Data, m_Mapped);
    else delete[] m_Data;
}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept
{
    PixelMemory gone(std::move(other));
    swap(gone);
    return *this;
}

void PixelMemory::swap(PixelMemory& other) noexcept
{
    std::swap(m_Data, other.m_Data);
    std::swap(m_Mapped, other.m_Mapped);
    std::swap(m_Zeroed, other.m_Zeroed);
}

}  // namespace platform::gfx
