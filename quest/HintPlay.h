#pragma once
#include <cstdint>
#include <vector>

namespace hobe {

// What the hint search needs of the level it plays. The real one drives the
// game's click flow; tests and benchmarks play a native model. Clicks report
// what happened (taken slot, opened scene, mini-game, completion) through
// the search that called them.
class IHintPlay {
public:
    virtual ~IHintPlay() = default;

    // The state bytes of the level as it is now, one per slot.
    virtual void Capture(uint8_t* bytes) = 0;
    // Object flags and the objects box back to the bytes.
    virtual void Restore(const uint8_t* bytes) = 0;
    // The slots to click in the scene of that index as the level is now:
    // its clickable objects, then its areas, in order.
    virtual void Targets(unsigned scene, std::vector<uint16_t>& slots) = 0;
    // The clicks of one target's turn: the empty hand and one per box item now.
    virtual unsigned Attempts(uint16_t target) = 0;
    // Click 0 with the empty hand, click i holding the i-th box item (from
    // 1); returns the held item's slot (0xFFFF for the empty hand).
    virtual uint16_t Click(uint16_t target, unsigned attempt) = 0;
};

}  // namespace hobe
