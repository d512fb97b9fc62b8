#pragma once
#include <list>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "core/ConstGenericIterator.h"
#include "core/GenericIterator.h"
#include "core/LifeLink.h"
#include "core/Poly.h"
#include "core/Vector.h"
#include "graphics/Color.h"
#include "quest/TreeNode.h"

namespace vorn::core {
class CSettingsGroup;
}
namespace vorn::graphics {
class CRenderer;
}
namespace vorn::misc {
class CXmlElement;
}

namespace hobe {

class CSceneGroup;

// Everything placed in a scene (picture, clip, state group, area): two flag
// words (the editor's and the game rules'), an id, a hint, the four click-flow
// scripts, the group it is a state of, and the alpha a running fade writes.
// Scene coordinates throughout; the front of every list is the topmost.
class CBaseSceneObject : public CTreeNode {
public:
    enum Flags { FlagSelected = 1, FlagNoDrag = 2, FlagInvisible = 4, FlagExpanded = 8 };
    enum SceneObjectFlags {
        ObjectFlagDisable = 1,
        ObjectFlagHidden = 2,
        ObjectFlagRemoved = 4,
        ObjectFlagDoNotNeed = 8,
        ObjectCanAlwaysTake = 16
    };
    enum Scripts {
        ScriptMouseClick = 0,
        ScriptMouseEnter = 1,
        ScriptMouseLeave = 2,
        ScriptInventoryClick = 3,
        ScriptCount = 4
    };
    enum Types { ObjectType = 1, GroupType = 2 };

    using Ptr = boost::intrusive_ptr<CBaseSceneObject>;
    using List = std::list<Ptr>;
    using Iterator = vorn::misc::CGenericIterator<List>;
    using ConstIterator = vorn::misc::CConstGenericIterator<List>;

    CBaseSceneObject() = default;
    ~CBaseSceneObject() override = default;

    bool IsSelected() const override;
    void SetSelected(bool selected) override;

    virtual std::wstring GetId() const { return m_Id; }
    virtual vorn::misc::Vector<float> GetPos() const;
    virtual vorn::misc::Vector<float> GetSize() const;
    virtual float GetAngle() const;
    virtual vorn::graphics::Color GetColor() const;
    virtual std::wstring GetHint() const { return m_Hint; }
    virtual void SetId(const std::wstring& id) { m_Id = id; }
    virtual void SetPos(const vorn::misc::Vector<float>& pos) {}
    virtual void SetSize(const vorn::misc::Vector<float>& size) {}
    virtual void SetAngle(float angle) {}
    virtual void SetColor(const vorn::graphics::Color& color) {}
    virtual void SetHint(const std::wstring& hint) { m_Hint = hint; }
    virtual void Update() {}
    // The object itself, with the transform already at its centre.
    virtual void Draw(vorn::graphics::CRenderer& renderer) const {}
    virtual void DoDrawForEditor(vorn::graphics::CRenderer& renderer) const;
    // Rotated and moved to the object's place, then Draw.
    virtual void DrawContent(vorn::graphics::CRenderer& renderer) const;
    // Under the object's colour (and fade), DrawContent.
    virtual void DrawGame(vorn::graphics::CRenderer& renderer) const;
    // Sets the bits when none of them is set yet; returns whether any was.
    virtual bool RaiseFlag(int flags);
    virtual void ClearFlag(int flags);
    virtual bool ReadFlag(int flags) const { return (m_Flags & flags) != 0; }
    virtual int GetFlags() const { return m_Flags; }
    virtual void SetFlags(int flags) { m_Flags = flags; }
    virtual bool RaiseObjectFlag(int flags);
    virtual void ClearObjectFlag(int flags);
    virtual bool ReadObjectFlag(int flags) const { return (m_ObjectFlags & flags) != 0; }
    virtual int GetObjectFlags() const { return m_ObjectFlags; }
    virtual void SetObjectFlags(int flags) { m_ObjectFlags = flags; }
    virtual int GetType() const { return ObjectType; }
    // Whether a point in scene coordinates hits the object.
    virtual bool HitTest(const vorn::misc::Vector<float>& point);
    // The quest file's element of the object under the parent element.
    virtual void Save(vorn::misc::CXmlElement& parent, bool structureOnly) const;
    virtual void Load(const vorn::core::CSettingsGroup& element, bool structureOnly);
    // A deep copy, or null for a kind that has none.
    virtual Ptr Clone() const = 0;

    // Indices outside ScriptMouseClick..ScriptInventoryClick read empty and write nothing.
    std::string GetLuaScript(int index) const;
    void SetLuaScript(const std::string& text, int index);
    CSceneGroup* GetParentGroup() const { return m_ParentGroup.Get(); }
    void SetParentGroup(CSceneGroup* group);
    // False when the parent group has FlagInvisible.
    bool IsParentGroupVisible() const;
    const std::wstring& GetIdRef() const { return m_Id; }
    // The rectangle of GetSize centred on GetPos, turned about it by GetAngle.
    vorn::misc::Poly<4> GetPoly() const;
    // -1 when no fade runs, else the fade's 0..1.
    float GetAlphaOverride() const { return m_AlphaOverride; }
    void SetAlphaOverride(float alpha) { m_AlphaOverride = alpha; }

protected:
    // Every field but the count, for the clones of the kinds.
    CBaseSceneObject(const CBaseSceneObject& other) = default;
    // Pushes the state, sets the colour, moves to the object's place and draws it.
    void DrawPlaced(vorn::graphics::CRenderer& renderer, const vorn::graphics::Color& color) const;

private:
    int m_Flags = 0;
    int m_ObjectFlags = 0;
    std::wstring m_Id;
    std::wstring m_Hint;
    std::string m_Scripts[ScriptCount];
    vorn::misc::CLifeLink<CSceneGroup> m_ParentGroup;
    float m_AlphaOverride = -1.0f;
};

}  // namespace hobe
