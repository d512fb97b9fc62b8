/*
 * Keeps the inventory list in order and picks the state each item draws. Each item pairs an object
 * with the state found for it on insertion by FindObjectInventCondition. Later state changes go
 * through ForEachGroupItem, which hands each matching item whose object is a state group to a
 * change that both switches the group's current state and records the new state in the item.
 * Removals, lookups and state changes match by id, so every item holding that id is affected.
 */
#include "quest/ObjectsBox.h"

#include <iterator>

#include "core/SubSystemLogClient.h"
#include "quest/SceneGroup.h"

namespace hobe {

namespace {

CSceneGroup* AsGroup(CBaseSceneObject* object)
{
    // The type tag is checked before the dynamic_cast, so a non-group object returns null without
    // a cast, and a group-typed object that is not a CSceneGroup also yields null.
    return object && object->GetType() == CBaseSceneObject::GroupType ? dynamic_cast<CSceneGroup*>(object) : nullptr;
}

}  // namespace

CBaseSceneObject::Ptr FindShownState(CBaseSceneObject* object, const std::wstring& firstId,
                                     const std::wstring& secondId)
{
    const CSceneGroup* group = AsGroup(object);
    if (!group) return object;
    if (CBaseSceneObject* state = group->GetStateById(firstId)) return state;
    if (CBaseSceneObject* state = group->GetStateById(secondId)) return state;
    CBaseSceneObject::Ptr first;
    // Returns the first state not hidden; e.g. states A (hidden), B (shown) give B, while A and B
    // both hidden give A, the remembered first.
    for (auto states = group->GetChilds(); !states.IsEnd(); states.Next()) {
        if (!states.Get()->ReadObjectFlag(CBaseSceneObject::ObjectFlagHidden)) return states.Get();
        if (!first) first = states.Get();
    }
    return first;
}

CBaseSceneObject::Ptr FindObjectInventCondition(CBaseSceneObject* object)
{
    return FindShownState(object, L"__inv", L"__cur");
}

void CObjectsBox::InsertObject(const CBaseSceneObject::Ptr& object, const CBaseSceneObject* after)
{
    if (!object) {
        vorn::core::GetCoreLog().LogString(vorn::core::CLogClient::Warning,
                                           L"Objects box: no object to insert; nothing inserted");
        return;
    }
    // The front stays the place when `after` is null or no item holds it; e.g. items [X, Y] with
    // after X insert between X and Y, and with an unheld after Z at the front.
    auto place = m_Items.begin();
    if (after) {
        for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
            if (it->Item.get() != after) continue;
            place = std::next(it);
            break;
        }
    }
    // The drawn state is fixed here and changes only through SetItemNextState or SetItemStateById.
    m_Items.insert(place, BoxItem{object, FindObjectInventCondition(object.get())});
}

void CObjectsBox::RemoveObject(const std::wstring& id)
{
    m_Items.remove_if([&](const BoxItem& item) { return item.Item->GetIdRef() == id; });
}

bool CObjectsBox::FindObjectInBox(const std::wstring& id) const
{
    for (const BoxItem& item : m_Items)
        if (item.Item->GetIdRef() == id) return true;
    return false;
}

template <class Change>
void CObjectsBox::ForEachGroupItem(const std::wstring& id, Change change)
{
    for (BoxItem& item : m_Items) {
        if (item.Item->GetIdRef() != id) continue;
        if (CSceneGroup* group = AsGroup(item.Item.get())) change(*group, item);
    }
}

void CObjectsBox::SetItemNextState(const std::wstring& id)
{
    ForEachGroupItem(id, [](CSceneGroup& group, BoxItem& item) {
        // An item with no state (an empty group) has nothing to step from and stays unchanged.
        if (!item.InventState) return;
        const std::wstring& current = item.InventState->GetIdRef();
        // Finds the item's current state among the group's states and steps once past it; e.g.
        // states s1, s2, s3 with current s2 move to s3, and current s3 stays. A current state not
        // found among the children changes nothing.
        for (auto states = group.GetChilds(); !states.IsEnd(); states.Next()) {
            if (states.Get()->GetIdRef() != current) continue;
            states.Next();
            if (states.IsEnd()) return;
            const CBaseSceneObject::Ptr next = states.Get();
            // The group and the item are updated together so the box draws what the group shows.
            group.SetCurrent(next->GetIdRef(), false, 0, nullptr);
            item.InventState = next;
            return;
        }
    });
}

void CObjectsBox::SetItemStateById(const std::wstring& id, const std::wstring& stateId)
{
    ForEachGroupItem(id, [&](CSceneGroup& group, BoxItem& item) {
        CBaseSceneObject* state = group.GetStateById(stateId);
        // An unknown state id leaves both the group and the item untouched.
        if (!state) return;
        group.SetCurrent(stateId, false, 0, nullptr);
        item.InventState = state;
    });
}

const BoxItem* CObjectsBox::GetObject(unsigned index) const
{
    // The bounds check must precede the walk, since advancing a list iterator past its end is
    // undefined; the walk costs one step per index.
    if (index >= m_Items.size()) return nullptr;
    auto it = m_Items.begin();
    std::advance(it, index);
    return &*it;
}

}  // namespace hobe
