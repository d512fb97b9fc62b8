/*
 * Replaces the global `operator new` and `delete` forms with `malloc` and `free`. While a
 * `LargestAllocation` object lives, the largest size any `new` requests is recorded. The
 * constructor resets the record and starts watching, the destructor stops watching, and `Bytes`
 * reads the largest size seen.
 */
#include "tests/script/LargestAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_Watching{false};
std::atomic<size_t> g_Largest{0};

void* Allocate(size_t size)
{
    if (g_Watching.load(std::memory_order_relaxed)) {
        size_t seen = g_Largest.load(std::memory_order_relaxed);
        // The loop raises `g_Largest` only while `size` is larger. A failed exchange reloads
        // `seen`, so concurrent callers end with the maximum.
        while (size > seen && !g_Largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    // `malloc(0)` may return null, so asking for one byte keeps null meaning failure, which `new`
    // must report by throwing.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}

void* operator new[](size_t size)
{
    return Allocate(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}

namespace vorn::test {

LargestAllocation::LargestAllocation()
{
    g_Largest = 0;
    g_Watching = true;
}

LargestAllocation::~LargestAllocation()
{
    g_Watching = false;
}

size_t LargestAllocation::Bytes() const
{
    return g_Largest.load();
}

}  // namespace vorn::test
