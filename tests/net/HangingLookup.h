#pragma once
// A name whose lookup hangs until the test lets it go, for every resolver of
// the test program: the system's HTTP library looks names up with the C
// library's getaddrinfo on a thread of its own, which this program replaces
// (the name below hangs, every other name goes on to the C library); the
// socket layer's lookups go to its resolver hook while a HangingLookup lives,
// which knows no other name.
namespace vorn::net::testing {

class HangingLookup {
public:
    // Compared without regard to case: the clients upper-case their hosts.
    static constexpr const char* kName = "hanging.vorn.test";
    // A hanging lookup gives up by itself after this long, so that a fault
    // shows as a failed test rather than as a test program that never ends.
    static constexpr int kGiveUpMs = 5000;

    HangingLookup();
    // Lets the lookups it hangs go (they find nothing).
    ~HangingLookup();
    HangingLookup(const HangingLookup&) = delete;
    HangingLookup& operator=(const HangingLookup&) = delete;

    // Lookups of the name hanging now.
    int Hanging() const;
};

}  // namespace vorn::net::testing
