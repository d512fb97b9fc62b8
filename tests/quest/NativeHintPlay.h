#pragma once
// A level without scenes or scripts for the hint search: one flag byte per
// slot, a box of slots, the slots clicked in each scene, and a rule that
// decides what a click does and reports it to the search as the level's
// scripts would.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quest/HintSearch.h"
#include "quest/LevelSlots.h"

namespace vorn::test {

class NativeHintPlay : public hobe::IHintPlay {
public:
    static constexpr uint16_t kNone = hobe::CHintSearch::kNone;
    static constexpr uint8_t kRemoved = 4;

    using Rule = std::function<void(NativeHintPlay& level, uint16_t clicked, uint16_t held)>;

    std::vector<uint8_t> flags;
    std::vector<uint16_t> box;
    std::vector<std::vector<uint16_t>> scenes;
    std::vector<bool> popup;  // per scene: opens as a pop-up
    Rule rule;
    hobe::CHintSearch* search = nullptr;
    std::vector<std::string> clicks;  // "target/held" of every click played
    bool recordClicks = true;

    void Capture(uint8_t* bytes) override
    {
        std::copy(flags.begin(), flags.end(), bytes);
        for (uint16_t slot : box) bytes[slot] |= 0x80;
    }
    void Restore(const uint8_t* bytes) override
    {
        box.clear();
        for (size_t i = 0; i < flags.size(); ++i) {
            flags[i] = bytes[i] & 0x7F;
            if (bytes[i] & 0x80) box.insert(box.begin(), static_cast<uint16_t>(i));
        }
    }
    void Targets(unsigned scene, std::vector<uint16_t>& slots) override
    {
        slots.clear();
        for (uint16_t slot : scenes[scene])
            if (flags[slot] == 0 || flags[slot] == 16) slots.push_back(slot);
    }
    unsigned Attempts(uint16_t) override { return 1 + static_cast<unsigned>(box.size()); }
    uint16_t Click(uint16_t target, unsigned attempt) override
    {
        const uint16_t held = attempt > 0 && attempt <= box.size() ? box[attempt - 1] : kNone;
        if (recordClicks) clicks.push_back(std::to_string(target) + "/" + (held == kNone ? "-" : std::to_string(held)));
        if (rule) rule(*this, target, held);
        return held;
    }

    // What the scripts of a level do and report.
    void Take(uint16_t slot)
    {
        flags[slot] |= kRemoved;
        box.push_back(slot);
        search->SetTaken(slot);
    }
    void Drop(uint16_t slot) { box.erase(std::remove(box.begin(), box.end(), slot), box.end()); }
    bool Holds(uint16_t slot) const { return std::find(box.begin(), box.end(), slot) != box.end(); }
    void Open(unsigned scene)
    {
        search->SceneOpened(hobe::CLevelSlots::SceneBit(static_cast<int>(scene)), !popup[scene]);
    }
};

}  // namespace vorn::test
