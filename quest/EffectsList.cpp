#include "quest/EffectsList.h"

namespace hobe {

CEffectsList& CEffectsList::Instance()
{
    // Never destroyed: its effects release scene objects, whose destructors
    // must not run after the statics they use are gone.
    static CEffectsList* const list = new CEffectsList;
    return *list;
}

void CEffectsList::AddEffect(const EffectPtr& effect)
{
    if (effect) m_Effects.push_back(effect);
}

void CEffectsList::Clear()
{
    ++m_Clears;
    // Released outside the list: a released effect may reach the list again.
    std::list<EffectPtr> released;
    released.swap(m_Effects);
}

void CEffectsList::Update()
{
    // List iterators survive appends, so an effect added during the sweep is
    // visited in it; a Clear during the sweep ends it.
    const unsigned clears = m_Clears;
    for (auto effect = m_Effects.begin(); effect != m_Effects.end();) {
        EffectPtr current = *effect;
        const bool keep = current->Update();
        if (m_Clears != clears) return;
        if (keep) {
            ++effect;
            continue;
        }
        effect = m_Effects.erase(effect);
        current.reset();
        if (m_Clears != clears) return;
    }
}

}  // namespace hobe
