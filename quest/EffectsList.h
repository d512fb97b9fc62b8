#pragma once
#include <list>

#include "quest/BaseEffect.h"

namespace hobe {

// The running effects on scene objects, swept once a frame by the game's
// per-frame hook: each effect stays in the list, and alive, until its Update
// answers false. Main thread only.
class CEffectsList {
public:
    static CEffectsList& Instance();
    // A list of one's own is swept by whoever made it; the game's frame
    // sweeps the instance.
    CEffectsList() = default;
    CEffectsList(const CEffectsList&) = delete;
    CEffectsList& operator=(const CEffectsList&) = delete;

    // Appends the effect; null is ignored.
    void AddEffect(const EffectPtr& effect);
    // Releases every effect; a fade released before its end puts back -1
    // (no alpha override).
    void Clear();
    // Calls each effect's Update from the first to the last and drops those
    // answering false; an effect added meanwhile is visited in the same sweep.
    void Update();

    size_t GetCount() const { return m_Effects.size(); }

private:
    std::list<EffectPtr> m_Effects;
    // Counts the Clear calls, so that a sweep notices one made from inside it.
    unsigned m_Clears = 0;
};

}  // namespace hobe
