/*
 * Numbers a level's scene objects into a flat list of slots and packs each slot's state into one
 * byte. The constructor walks the scenes in order. Each top-level object or group gets a slot and
 * an id entry, each state of a group follows its group in a slot with no id, and each area gets a
 * slot with an id that is not top-level. The lookups index into that list with bounds checks.
 * Capture and Restore read and write a caller's buffer of GetCount() bytes in the same order, so
 * both must use slots built from a level of the same structure.
 */
#include "quest/LevelSlots.h"

#include <cstring>

#include "quest/Level.h"
#include "quest/ObjectsBox.h"
#include "quest/SceneGroup.h"

namespace hobe {

CLevelSlots::CLevelSlots(const CLevel* level)
{
    // With no level every container stays empty: lookups give kNone, null or -1, and Capture and
    // Restore touch no byte.
    if (!level) return;
    for (auto scenes = level->GetScenes(); !scenes.IsEnd(); scenes.Next()) {
        CScene* scene = scenes.Get().get();
        // The scenes are held through counted pointers, so GetScene keeps working even if the
        // level later drops a scene.
        m_Scenes.emplace_back(scene);
        auto add = [&](CBaseSceneObject* object, CBaseSceneObject* group, bool topLevel) {
            // The index is taken before the push_back, so it is the new slot's own index. A
            // repeated id overwrites the earlier entry, so FindSlot returns the last slot with
            // that id.
            m_Ids[object->GetIdRef()] = static_cast<uint16_t>(m_Slots.size());
            m_Slots.push_back(Slot{object, object->GetIdRef(), group, topLevel});
        };
        for (auto objects = scene->GetObjects(); !objects.IsEnd(); objects.Next()) {
            CBaseSceneObject* object = objects.Get().get();
            add(object, nullptr, true);
            // Only groups add further slots. A plain object occupies exactly one.
            if (object->GetType() != CBaseSceneObject::GroupType) continue;
            for (auto states = static_cast<CSceneGroup*>(object)->GetChilds(); !states.IsEnd(); states.Next()) {
                // States get no m_Ids entry, so FindSlot can never return them. They can only be
                // reached by index, following their group.
                m_Slots.push_back(Slot{states.Get(), std::wstring(), object, false});
            }
        }
        // Areas are numbered after all of the scene's objects. Because they are not top-level,
        // Restore never puts them back in the box.
        for (auto areas = scene->GetAreas(); !areas.IsEnd(); areas.Next()) add(areas.Get().get(), nullptr, false);
    }
}

uint16_t CLevelSlots::FindSlot(const std::wstring& id) const
{
    const auto found = m_Ids.find(id);
    return found == m_Ids.end() ? kNone : found->second;
}

const std::wstring& CLevelSlots::GetId(uint16_t slot) const
{
    static const std::wstring none;
    // An out-of-range slot, including kNone, gets a reference to a function-local static, so the
    // returned reference never dangles.
    return slot < m_Slots.size() ? m_Slots[slot].Id : none;
}

CBaseSceneObject* CLevelSlots::GetObject(uint16_t slot) const
{
    return slot < m_Slots.size() ? m_Slots[slot].Object.get() : nullptr;
}

bool CLevelSlots::IsTopLevel(uint16_t slot) const
{
    return slot < m_Slots.size() && m_Slots[slot].TopLevel;
}

int CLevelSlots::FindScene(const std::wstring& id) const
{
    // This is a linear search, and the first scene with the id wins.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetIdRef() == id) return static_cast<int>(i);
    return -1;
}

void CLevelSlots::Capture(const CObjectsBox& box, uint8_t* bytes) const
{
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        const Slot& slot = m_Slots[i];
        // Bit 0x80 is kept free for kInBox. For example, object flags 0x85 store as 0x05.
        int flags = slot.Object->GetObjectFlags() & 0x7F;
        // A state's byte also gets its group's ObjectFlagDoNotNeed bit. Restore then writes that
        // bit into the state's own flags.
        if (slot.Group) flags |= slot.Group->GetObjectFlags() & CBaseSceneObject::ObjectFlagDoNotNeed;
        bytes[i] = static_cast<uint8_t>(flags);
    }
    for (auto items = box.GetObjects(); !items.IsEnd(); items.Next()) {
        const BoxItem& item = items.Get();
        // Empty box entries are skipped. An item whose id is not in m_Ids leaves every byte
        // unchanged.
        if (!item.Item) continue;
        const uint16_t slot = FindSlot(item.Item->GetIdRef());
        if (slot != kNone) bytes[slot] |= kInBox;
    }
}

void CLevelSlots::Restore(CObjectsBox& box, const uint8_t* bytes) const
{
    // The box is emptied first, so after Restore it holds only the objects marked in the bytes.
    box.Clear();
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        const Slot& slot = m_Slots[i];
        slot.Object->SetObjectFlags(bytes[i] & 0x7F);
        // An area's or a state's 0x80 bit is read but ignored, because neither slot is top-level.
        if ((bytes[i] & kInBox) && slot.Group == nullptr && slot.TopLevel) box.InsertObject(slot.Object, nullptr);
    }
}

}  // namespace hobe
