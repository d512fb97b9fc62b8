#pragma once
#include <string>

#include "quest/BaseSceneObject.h"

namespace vorn::core {
class CTimer;
}

namespace hobe {

// One logical object of a scene with alternative looks, its states: scripts
// show one state and hide the others, at once or fading between them. The
// group draws its visible states and is found where they are.
class CSceneGroup : public CBaseSceneObject {
public:
    CSceneGroup() = default;

    // The average position of the states not hidden; when all are hidden, of
    // all states; (0, 0) without states.
    vorn::misc::Vector<float> GetPos() const override;
    void Update() override;
    void Draw(vorn::graphics::CRenderer& renderer) const override {}
    void DrawContent(vorn::graphics::CRenderer& renderer) const override;
    int GetType() const override { return GroupType; }
    bool HitTest(const vorn::misc::Vector<float>& point) override { return false; }
    void Save(vorn::misc::CXmlElement& parent, bool structureOnly) const override;
    void Load(const vorn::core::CSettingsGroup& element, bool structureOnly) override;
    Ptr Clone() const override;

    Iterator GetChilds() { return Iterator(m_States); }
    ConstIterator GetChilds() const { return ConstIterator(m_States); }
    unsigned EnumChilds() const { return static_cast<unsigned>(m_States.size()); }
    // After the reference, else at the front. Refuses (logged) the group
    // itself and a group that holds this one at any depth.
    bool InsertChild(const Ptr& state, const CBaseSceneObject* reference);
    // Every occurrence.
    void RemoveChild(const CBaseSceneObject* state);

    CBaseSceneObject* GetStateById(const std::wstring& id) const;
    bool FindState(const std::wstring& id) const;
    // Whether a state without ObjectFlagHidden has the id.
    bool IsCurrent(const std::wstring& id) const;
    // Empty when every state is hidden.
    std::wstring GetFirstVisibleState() const;
    // State n (from 1 at the front) shown, every other hidden.
    void SetCurrentByNumber(int n);
    // The state of the id shown and every other hidden, fading over time
    // (milliseconds) on a timer under the parent timer when time is above 0.01.
    void SetCurrent(const std::wstring& id, bool hold, float time, vorn::core::CTimer* parentTimer);

    // Whether the group is this one or holds it among its states at any depth.
    bool Holds(const CBaseSceneObject* object) const;

private:
    CSceneGroup(const CSceneGroup& other);

    List m_States;
};

}  // namespace hobe
