#include "platform/graphics/PixelMemory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <map>
#include <memory>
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

// Smaller blocks share huge-page slabs, each block followed by a gap that
// AddressSanitizer builds keep poisoned, as the heap's blocks are, so that a
// write past a block's end is caught there. A slab whose blocks are all gone
// goes back to the system, but for one kept for the next blocks. Never
// destroyed, as the kept blocks.
constexpr size_t kBlockAlign = 64;
constexpr size_t kGap = 64;

struct Slab {
    uint8_t* base = nullptr;
    size_t fresh = 0;  // bytes from the start handed out before; the rest still reads as zero
    size_t used = 0;
    std::map<size_t, size_t> holes;  // offset -> length of the free ranges
};

struct SharedSlabs {
    std::mutex mutex;
    std::vector<std::unique_ptr<Slab>> slabs;
};

SharedSlabs& Shared()
{
    static SharedSlabs* const shared = new SharedSlabs;
    return *shared;
}

size_t SharedLength(size_t bytes)
{
    return (bytes + kGap + kBlockAlign - 1) & ~(kBlockAlign - 1);
}

// A block of length bytes from the first hole that holds it, bytes of it
// usable, or null when no slab can be had; zeroed tells whether it reads as zero.
uint8_t* TakeShared(size_t bytes, size_t length, bool& zeroed)
{
    SharedSlabs& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    Slab* slab = nullptr;
    auto hole = std::map<size_t, size_t>::iterator();
    for (const std::unique_ptr<Slab>& candidate : shared.slabs) {
        hole = std::find_if(candidate->holes.begin(), candidate->holes.end(),
                            [length](const std::pair<const size_t, size_t>& free) { return free.second >= length; });
        if (hole == candidate->holes.end()) continue;
        slab = candidate.get();
        break;
    }
    if (!slab) {
        auto added = std::make_unique<Slab>();
        added->holes.emplace(0, kHugePage);
        shared.slabs.reserve(shared.slabs.size() + 1);
        added->base = MapAligned(kHugePage);
        if (!added->base) return nullptr;
        ASAN_POISON_MEMORY_REGION(added->base, kHugePage);
        slab = added.get();
        hole = slab->holes.begin();
        shared.slabs.push_back(std::move(added));
    }
    const size_t offset = hole->first, rest = hole->second - length;
    auto node = slab->holes.extract(hole);
    if (rest) {
        node.key() = offset + length;
        node.mapped() = rest;
        slab->holes.insert(std::move(node));
    }
    slab->used += length;
    zeroed = offset >= slab->fresh;
    slab->fresh = std::max(slab->fresh, offset + length);
    ASAN_UNPOISON_MEMORY_REGION(slab->base + offset, bytes);
    return slab->base + offset;
}

void GiveBackShared(uint8_t* data, size_t length)
{
    SharedSlabs& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    const auto owner = std::find_if(
        shared.slabs.begin(), shared.slabs.end(),
        [data](const std::unique_ptr<Slab>& slab) { return data >= slab->base && data < slab->base + kHugePage; });
    Slab& slab = **owner;
    ASAN_POISON_MEMORY_REGION(data, length);
    slab.used -= length;
    // The range joins the holes on either side; a node of theirs is reused
    // where one is there, so that giving back allocates only for a lone hole.
    const size_t offset = size_t(data - slab.base);
    auto next = slab.holes.lower_bound(offset);
    auto before = next == slab.holes.begin() ? slab.holes.end() : std::prev(next);
    if (before != slab.holes.end() && before->first + before->second != offset) before = slab.holes.end();
    if (next != slab.holes.end() && next->first != offset + length) next = slab.holes.end();
    if (before != slab.holes.end()) {
        before->second += length + (next != slab.holes.end() ? next->second : 0);
        if (next != slab.holes.end()) slab.holes.erase(next);
    } else if (next != slab.holes.end()) {
        auto node = slab.holes.extract(next);
        node.key() = offset;
        node.mapped() += length;
        slab.holes.insert(std::move(node));
    } else {
        try {
            slab.holes.emplace(offset, length);
        } catch (const std::bad_alloc&) {
            // The range stays out of use until the slab goes.
        }
    }
    if (slab.used) return;
    const bool another =
        std::any_of(shared.slabs.begin(), shared.slabs.end(),
                    [&slab](const std::unique_ptr<Slab>& other) { return other.get() != &slab && other->used == 0; });
    if (!another) return;
    ASAN_UNPOISON_MEMORY_REGION(slab.base, kHugePage);
    munmap(slab.base, kHugePage);
    shared.slabs.erase(owner);
}

}  // namespace

PixelMemory::PixelMemory(size_t bytes)
{
    // A tail past the last whole huge page would come a small page at a
    // time: it is rounded up to one more huge page when that adds at most a
    // third to the block (a 1024 x 768 picture takes 4 MB for its 3 MB, an
    // 800 x 600 frame one huge page for its 1.9 MB).
    const size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    const bool rounded = (whole - bytes) * 3 <= bytes;
    if (bytes < kHugePage && !(bytes && rounded)) {
        const size_t length = SharedLength(bytes);
        if (bytes && (m_Data = TakeShared(bytes, length, m_Zeroed))) m_Shared = length;
        else m_Data = new uint8_t[bytes];
        return;
    }
    const size_t length = rounded ? whole : (bytes + kPage - 1) & ~(kPage - 1);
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
    else if (m_Shared) GiveBackShared(m_Data, m_Shared);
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
    std::swap(m_Shared, other.m_Shared);
    std::swap(m_Zeroed, other.m_Zeroed);
}

}  // namespace platform::gfx
