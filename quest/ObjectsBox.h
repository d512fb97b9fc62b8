#pragma once
#include <list>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "core/ConstGenericIterator.h"
#include "core/GenericIterator.h"
#include "core/RefCountedObj.h"
#include "quest/BoxItem.h"

namespace hobe {

// The player's inventory: the scene objects the scripts have taken, in order
// (the first is shown leftmost), each with the state drawn for it. The same
// object may be held more than once. Main thread only.
class CObjectsBox : public vorn::misc::CRefCountedObj {
public:
    using Ptr = boost::intrusive_ptr<CObjectsBox>;
    using Items = std::list<BoxItem>;
    using Iterator = vorn::misc::CGenericIterator<Items>;
    using ConstIterator = vorn::misc::CConstGenericIterator<Items>;

    CObjectsBox() = default;

    // A new item for the object right after the first item holding `after`,
    // else at the front. A null object is refused (logged).
    void InsertObject(const CBaseSceneObject::Ptr& object, const CBaseSceneObject* after);
    // Every item whose object has the id.
    void RemoveObject(const std::wstring& id);
    bool FindObjectInBox(const std::wstring& id) const;
    // Each item of the id holding a state group shows the state after its
    // current one; the last state stays (no wrap).
    void SetItemNextState(const std::wstring& id);
    // Each item of the id holding a state group shows its first state of the
    // state id, when the group has one.
    void SetItemStateById(const std::wstring& id, const std::wstring& stateId);
    // Null when the index is not below the count.
    const BoxItem* GetObject(unsigned index) const;
    unsigned EnumObjects() const { return static_cast<unsigned>(m_Items.size()); }
    Iterator GetObjects() { return Iterator(m_Items); }
    ConstIterator GetObjects() const { return ConstIterator(m_Items); }
    void Clear() { m_Items.clear(); }

private:
    // The groups of the items holding the id, with their items.
    template <class Change>
    void ForEachGroupItem(const std::wstring& id, Change change);

    Items m_Items;
};

// The state drawn for an object: the object itself when it is no state group;
// for a group its state of the first id, else of the second, else its first
// state not hidden, else its first state; null for an empty group or no object.
CBaseSceneObject::Ptr FindShownState(CBaseSceneObject* object, const std::wstring& firstId,
                                     const std::wstring& secondId);
// The state the objects box draws for an object: "__inv" before "__cur".
CBaseSceneObject::Ptr FindObjectInventCondition(CBaseSceneObject* object);

}  // namespace hobe
