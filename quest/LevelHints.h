#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/RefCountedObj.h"
#include "quest/BaseSceneObject.h"
#include "quest/LevelSlots.h"

namespace hobe {

class CLevel;
class CObjectsBox;
class CSceneWidget;

// Answers the scripts' hint questions during play from the level's hints
// file: the object to click next, the objects the empty hand can take now,
// and what each move from the current situation does. The file is read once
// at construction; every question captures the level afresh. A file that
// does not hold together (counts, targets, slots, flags) or was written for
// another slot count is reported once and leaves the reader empty; a
// missing file leaves it empty silently. Main thread only.
class CLevelHints : public vorn::misc::CRefCountedObj {
public:
    enum Actions {
        ActionCanApply = 0,
        ActionMinigame = 1,
        ActionMiniscene = 2,
        ActionCompleteLevel = 3,
        ActionTaken = 4,
        ActionCount = 5
    };
    using Ptr = boost::intrusive_ptr<CLevelHints>;
    // Counted: an object a list holds (a script's list included) stays valid
    // after it leaves its scene.
    using Objects = std::vector<CBaseSceneObject::Ptr>;
    using ObjectPair = std::pair<CBaseSceneObject::Ptr, CBaseSceneObject::Ptr>;
    using ObjectPairs = std::vector<ObjectPair>;
    using ObjectsActions = std::vector<ObjectPairs>;

    struct Move {
        uint8_t Kind;
        uint16_t Clicked;
        uint16_t Held;
        uint16_t Target;
        uint16_t Taken;
    };
    struct Node {
        uint8_t Mask = 0;
        bool Complete = false;
        std::vector<uint8_t> State;
        std::vector<Move> Moves;
    };

    // Without a level there are no hints; without a box, an empty one.
    CLevelHints(CLevel* level, CObjectsBox* box, CSceneWidget* sceneWidget);
    ~CLevelHints() override;

    bool IsLoaded() const { return m_Loaded; }
    // Empty when there is no hint. The same situation always gets the same answer.
    std::wstring GetHintObject() const;
    void GetPossibleTakeObjects(Objects& list) const;
    // Five lists, indexed by the action constants.
    void GetObjectActions(ObjectsActions& lists) const;

    // Reads a hints file's bytes for a level of slotCount slots. False for a
    // file that does not hold together, with the offset of the fault and why.
    static bool Parse(const uint8_t* data, size_t size, unsigned slotCount, std::vector<Node>& nodes,
                      size_t& faultOffset, std::string& fault);

private:
    uint8_t CurrentMask(bool countDead) const;
    void CaptureState(std::vector<uint8_t>& state, bool normalise) const;
    // The first node matching the state and mask, from `from` on; -1 for none.
    int FindNode(const std::vector<uint8_t>& state, uint8_t mask, size_t from) const;
    CBaseSceneObject::Ptr SlotObject(uint16_t slot, bool includeRemoved) const;

    boost::intrusive_ptr<CLevel> m_Level;
    boost::intrusive_ptr<CObjectsBox> m_Box;
    boost::intrusive_ptr<CSceneWidget> m_SceneWidget;
    CLevelSlots m_Slots;
    bool m_Loaded = false;
    std::vector<Node> m_Nodes;
};

}  // namespace hobe
