#pragma once
#include <list>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "core/LifeLink.h"
#include "quest/Area.h"
#include "quest/BaseSceneObject.h"
#include "quest/TreeNode.h"

namespace hobe {

class CLevel;

// One screen of a level: its objects and state groups, its clickable areas,
// and the total child list (the objects with every group replaced by its
// states), which the click test, the editor and Update walk. Scripts that
// change the object list rebuild the total child list themselves.
class CScene : public CTreeNode {
public:
    enum Flags { FlagMainScene = 1, FlagSceneInNewWindow = 2 };

    using Ptr = boost::intrusive_ptr<CScene>;
    using AreaPtr = boost::intrusive_ptr<CArea>;
    using Areas = std::list<AreaPtr>;
    using AreaIterator = vorn::misc::CGenericIterator<Areas>;
    using ConstAreaIterator = vorn::misc::CConstGenericIterator<Areas>;
    using Objects = CBaseSceneObject::List;
    using ObjectIterator = CBaseSceneObject::Iterator;
    using ConstObjectIterator = CBaseSceneObject::ConstIterator;

    CScene() = default;

    // Every element equal to the object; the total child list stays as it is.
    virtual void RemoveObject(const CBaseSceneObject* object);
    // After the reference, else at the front; the total child list stays as it is.
    virtual void InsertObject(const CBaseSceneObject::Ptr& object, const CBaseSceneObject* reference);
    virtual void RemoveArea(const CArea* area);
    virtual void InsertArea(const AreaPtr& area, const CArea* reference);

    ObjectIterator GetObjects() { return ObjectIterator(m_Objects); }
    ConstObjectIterator GetObjects() const { return ConstObjectIterator(m_Objects); }
    unsigned EnumObjects() const { return static_cast<unsigned>(m_Objects.size()); }
    ObjectIterator GetChilds() { return ObjectIterator(m_TotalChilds); }
    ConstObjectIterator GetChilds() const { return ConstObjectIterator(m_TotalChilds); }
    unsigned EnumChilds() const { return static_cast<unsigned>(m_TotalChilds.size()); }
    AreaIterator GetAreas() { return AreaIterator(m_Areas); }
    ConstAreaIterator GetAreas() const { return ConstAreaIterator(m_Areas); }
    unsigned EnumAreas() const { return static_cast<unsigned>(m_Areas.size()); }

    std::wstring GetId() const { return m_Id; }
    const std::wstring& GetIdRef() const { return m_Id; }
    void SetId(const std::wstring& id) { m_Id = id; }
    vorn::misc::Vector<float> GetSize() const { return m_Size; }
    void SetSize(const vorn::misc::Vector<float>& size) { m_Size = size; }
    vorn::misc::Vector<float> GetOffset() const { return m_Offset; }
    void SetOffset(const vorn::misc::Vector<float>& offset) { m_Offset = offset; }
    int GetFlags() const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }
    // Sets every bit when none is set yet, else changes nothing.
    void RaiseFlag(int flags);
    // Clears every bit when any is set.
    void ClearFlag(int flags);
    bool ReadFlag(int flags) const { return (m_Flags & flags) != 0; }
    std::string GetScript() const { return m_Script; }
    void SetScript(const std::string& script) { m_Script = script; }
    // Null once the level is destroyed; a scene removed from its level keeps it.
    CLevel* GetParentLevel() const { return m_ParentLevel.Get(); }
    void SetParentLevel(CLevel* level);

    // The top-level object (or area) of the id furthest back, or null.
    CBaseSceneObject* IsContentObject(const std::wstring& id) const;
    CArea* IsContentArea(const std::wstring& id) const;

    void UpdateTotalChildList();
    // Update of every element of the total child list, back to front.
    void Update();
    // Update of every top-level object not removed, back to front.
    void UpdateGame();
    // The game's picture, in the transform the caller set for the scene.
    void DrawGame(vorn::graphics::CRenderer& renderer) const;
    // The editor's picture of the total child list.
    void Draw(vorn::graphics::CRenderer& renderer) const;
    // The scene's rectangle, Draw and the areas, at the scene's offset.
    void DrawInEditor(vorn::graphics::CRenderer& renderer) const;

    void Load(const vorn::core::CSettingsGroup& element, bool structureOnly);
    void Save(vorn::misc::CXmlElement& element, bool structureOnly) const;
    // A deep copy of areas and objects; the parent level is the same.
    Ptr Clone() const;

private:
    Objects m_Objects;
    Areas m_Areas;
    Objects m_TotalChilds;
    std::wstring m_Id;
    vorn::misc::Vector<float> m_Size;
    vorn::misc::Vector<float> m_Offset;
    int m_Flags = 0;
    std::string m_Script;
    vorn::misc::CLifeLink<CLevel> m_ParentLevel;
};

}  // namespace hobe
