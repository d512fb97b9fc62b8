#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/RefCountedObj.h"
#include "quest/HintPlay.h"
#include "quest/LevelSlots.h"

namespace platform {
class OutputFile;
}
namespace vorn::lua {
class CLua;
}

namespace hobe {

class CCursor;
class CHintSearch;
class CLevel;
class CObjectsBox;
class CSceneWidget;

// Plays a level offline through the scene widget's click sequence, clicking
// every clickable object and area with the empty hand and with each item of
// the objects box, and writes the graph of the situations it reaches, with
// the moves on a shortest way to completion marked, to "hints/" + level id.
// The level's scripts report what a click did through ObjectTaken,
// SceneOpened, Minigame and LevelComplete. The search goes to
// "hints/hints.log". Main thread only.
class CLevelHintsGenerator : public vorn::misc::CRefCountedObj, private IHintPlay {
public:
    using Ptr = boost::intrusive_ptr<CLevelHintsGenerator>;

    // Without a level there is nothing to play; without a cursor or a box
    // the generator uses empty ones of its own.
    CLevelHintsGenerator(CLevel* level, CCursor* cursor, CObjectsBox* box, CSceneWidget* sceneWidget);
    ~CLevelHintsGenerator() override;

    // Whether the level can be completed; every run starts afresh.
    bool Generate();
    unsigned GetStatesCount() const;
    void ObjectTaken(const std::wstring& id);
    void SceneOpened(const std::wstring& id);
    bool IsSceneOpened(const std::wstring& id) const;
    void Minigame();
    void LevelComplete();

    // A smaller node pool (at most the usual one), for tests.
    void SetMaxNodes(unsigned count);

private:
    void Capture(uint8_t* bytes) override;
    void Restore(const uint8_t* bytes) override;
    void Targets(unsigned scene, std::vector<uint16_t>& slots) override;
    unsigned Attempts(uint16_t target) override;
    uint16_t Click(uint16_t target, unsigned attempt) override;

    std::wstring LevelId() const;
    void ClickObject(CBaseSceneObject* object);
    void CallConstructionState(const char* name) const;
    bool WriteHintsFile() const;

    boost::intrusive_ptr<CLevel> m_Level;
    boost::intrusive_ptr<CCursor> m_Cursor;
    boost::intrusive_ptr<CObjectsBox> m_Box;
    boost::intrusive_ptr<CSceneWidget> m_SceneWidget;
    CLevelSlots m_Slots;
    std::unique_ptr<CHintSearch> m_Search;
    vorn::lua::CLua* m_Lua;
    std::unique_ptr<platform::OutputFile> m_LogFile;
};

}  // namespace hobe
