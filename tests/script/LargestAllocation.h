#pragma once
#include <cstddef>

namespace vorn::test {

// The largest block operator new gave while the watch lived (this test
// program replaces operator new to count it), so that a test can bound the
// memory an operation touches without timing it.
class LargestAllocation {
public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    size_t Bytes() const;
};

}  // namespace vorn::test
