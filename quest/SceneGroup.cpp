/*
 * Holds the ordered states of a group object and passes updating and drawing on to them. The group
 * draws nothing of its own and never passes a hit test, so clicks reach its states through the
 * scene's total child list. Which state shows is set only by ObjectFlagHidden on each state.
 * InsertChild refuses any state that would make the group contain itself.
 */
#include "quest/SceneGroup.h"

#include "core/SubSystemLogClient.h"
#include "quest/ChildList.h"

namespace hobe {

using vorn::misc::Vector;

// States whose Clone gives null are skipped, and each copy is reparented to the new group rather
// than the source group.
CSceneGroup::CSceneGroup(const CSceneGroup& other) : CBaseSceneObject(other)
{
    for (const Ptr& state : other.m_States) {
        Ptr copy = state->Clone();
        if (!copy) continue;
        copy->SetParentGroup(this);
        m_States.push_back(copy);
    }
}

CBaseSceneObject::Ptr CSceneGroup::Clone() const
{
    return Ptr(new CSceneGroup(*this));
}

// Example: visible states at (0, 0) and (10, 0) plus a hidden one at (100, 100) give (5, 0).
Vector<float> CSceneGroup::GetPos() const
{
    Vector<float> sum;
    int count = 0;
    for (const Ptr& state : m_States) {
        if (state->ReadObjectFlag(ObjectFlagHidden)) continue;
        sum = sum + state->GetPos();
        ++count;
    }
    if (count == 0) {
        for (const Ptr& state : m_States) sum = sum + state->GetPos();
        count = static_cast<int>(m_States.size());
    }
    // A group without states has no place of its own.
    return count ? sum / float(count) : Vector<float>();
}

void CSceneGroup::Update()
{
    for (auto it = m_States.rbegin(); it != m_States.rend(); ++it) (*it)->Update();
}

void CSceneGroup::DrawContent(vorn::graphics::CRenderer& renderer) const
{
    for (auto it = m_States.rbegin(); it != m_States.rend(); ++it) {
        const CBaseSceneObject& state = **it;
        // This is the same rule as the scene's game drawing: a hidden state is still drawn while
        // its alpha override is above -1.
        if (state.ReadObjectFlag(ObjectFlagHidden) && !(state.GetAlphaOverride() > -1)) continue;
        state.DrawGame(renderer);
    }
}

bool CSceneGroup::Holds(const CBaseSceneObject* object) const
{
    if (object == this) return true;
    for (const Ptr& state : m_States) {
        if (state.get() == object) return true;
        if (state->GetType() == GroupType && static_cast<const CSceneGroup&>(*state).Holds(object)) return true;
    }
    return false;
}

bool CSceneGroup::InsertChild(const Ptr& state, const CBaseSceneObject* reference)
{
    if (!state) return false;
    // A group among its own states would be drawn, updated and searched without end.
    if (state->GetType() == GroupType && static_cast<const CSceneGroup&>(*state).Holds(this)) {
        vorn::core::GetCoreLog().LogFormat(vorn::core::CLogClient::Warning,
                                           L"Group \"%s\" cannot become a state of group \"%s\": it would hold itself",
                                           state->GetIdRef(), GetIdRef());
        return false;
    }
    InsertAfterReference(m_States, state, reference);
    return true;
}

void CSceneGroup::RemoveChild(const CBaseSceneObject* state)
{
    RemoveEvery(m_States, state);
}

CBaseSceneObject* CSceneGroup::GetStateById(const std::wstring& id) const
{
    // Unlike the scene's id lookups, the first match from the front wins.
    for (const Ptr& state : m_States)
        if (state->GetIdRef() == id) return state.get();
    return nullptr;
}

bool CSceneGroup::FindState(const std::wstring& id) const
{
    return GetStateById(id) != nullptr;
}

bool CSceneGroup::IsCurrent(const std::wstring& id) const
{
    for (const Ptr& state : m_States)
        if (state->GetIdRef() == id && !state->ReadObjectFlag(ObjectFlagHidden)) return true;
    return false;
}

std::wstring CSceneGroup::GetFirstVisibleState() const
{
    for (const Ptr& state : m_States)
        if (!state->ReadObjectFlag(ObjectFlagHidden)) return state->GetIdRef();
    return std::wstring();
}

void CSceneGroup::SetCurrentByNumber(int n)
{
    int number = 1;
    for (const Ptr& state : m_States) {
        // Any n outside 1 to the state count, such as 0, hides every state. With three states, n =
        // 2 hides the first and third and shows the second.
        if (number++ == n)
            state->ClearObjectFlag(ObjectFlagHidden);
        else
            state->RaiseObjectFlag(ObjectFlagHidden);
    }
}

}  // namespace hobe
