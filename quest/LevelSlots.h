#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "quest/BaseSceneObject.h"

namespace hobe {

class CLevel;
class CObjectsBox;
class CScene;

// The numbering of a level's objects that hints are written in: scene by
// scene, each object of the scene's list (a state group followed by its
// states), then the scene's areas. The state of the level is one byte per
// slot: the object flags, a state's byte with its group's
// ObjectFlagDoNotNeed, and 0x80 when the object is in the objects box.
class CLevelSlots {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr uint8_t kInBox = 0x80;

    // A null level has no slots.
    explicit CLevelSlots(const CLevel* level);

    unsigned GetCount() const { return static_cast<unsigned>(m_Slots.size()); }
    unsigned GetSceneCount() const { return static_cast<unsigned>(m_Scenes.size()); }
    // The slot of an object, group or area id (not of a group's state); kNone when unknown.
    uint16_t FindSlot(const std::wstring& id) const;
    // The id of a slot; empty for a group's state and for kNone.
    const std::wstring& GetId(uint16_t slot) const;
    CBaseSceneObject* GetObject(uint16_t slot) const;
    // Whether the slot is a top-level object or group of its scene.
    bool IsTopLevel(uint16_t slot) const;
    // The scene's index in the level, -1 when the level has no scene of the id.
    int FindScene(const std::wstring& id) const;
    CScene* GetScene(unsigned index) const { return m_Scenes[index].get(); }
    // The bit of a scene index in the open-scene mask: none from the ninth
    // on, and none for -1 (no scene of the level).
    static uint8_t SceneBit(int index) { return index >= 0 && index < 8 ? static_cast<uint8_t>(1u << index) : 0; }

    void Capture(const CObjectsBox& box, uint8_t* bytes) const;
    // Flags from the low seven bits; the box emptied, then every top-level
    // object with 0x80 put at its front in slot order.
    void Restore(CObjectsBox& box, const uint8_t* bytes) const;

private:
    struct Slot {
        CBaseSceneObject::Ptr Object;
        std::wstring Id;
        CBaseSceneObject* Group;
        bool TopLevel;
    };

    std::vector<Slot> m_Slots;
    std::vector<boost::intrusive_ptr<CScene>> m_Scenes;
    std::unordered_map<std::wstring, uint16_t> m_Ids;
};

}  // namespace hobe
