#pragma once
#include <list>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "core/LifeLink.h"
#include "quest/BaseSceneObject.h"
#include "quest/Scene.h"
#include "quest/TreeNode.h"

namespace hobe {

class CLevelHints;

// One level of the game: its scenes, two sound ids and two Lua scripts, the
// object under the player's focus, and whether child scenes show their areas.
class CLevel : public CTreeNode {
public:
    enum Sounds { SoundMovingToABox = 0, SoundOpenScene = 1, SoundCount = 2 };
    enum Scripts { ScriptLevel = 0, ScriptStart = 1, ScriptCount = 2 };

    using Ptr = boost::intrusive_ptr<CLevel>;
    using Scenes = std::list<CScene::Ptr>;
    using SceneIterator = vorn::misc::CGenericIterator<Scenes>;
    using ConstSceneIterator = vorn::misc::CConstGenericIterator<Scenes>;

    CLevel() = default;
    // A copy of the fields sharing the same scene objects (Clone copies deeply).
    CLevel(const CLevel& other) = default;

    // Every element equal to the scene; the scene keeps its parent level.
    virtual void RemoveScene(const CScene* scene);
    // After the reference, else at the front; the scene's parent level becomes this level.
    virtual void InsertScene(const CScene::Ptr& scene, const CScene* reference);

    SceneIterator GetScenes() { return SceneIterator(m_Scenes); }
    ConstSceneIterator GetScenes() const { return ConstSceneIterator(m_Scenes); }
    unsigned EnumScenes() const { return static_cast<unsigned>(m_Scenes.size()); }

    std::wstring GetId() const { return m_Id; }
    const std::wstring& GetIdRef() const { return m_Id; }
    void SetId(const std::wstring& id) { m_Id = id; }
    CScene* GetSceneById(const std::wstring& id) const;
    // Every scene's parent level becomes this level.
    void UpdateLinks();
    CBaseSceneObject* FindObjectById(const std::wstring& id, bool searchGroupChildren, bool includeRemoved) const;
    // The last top-level object of the id over all scenes leaves its scene,
    // taking the focus with it when it (or its group) held it.
    void RemoveObject(const std::wstring& id);
    // Indices outside the enumerations read empty and write nothing.
    std::string GetLuaScript(int index) const;
    void SetLuaScript(const std::string& text, int index);
    std::wstring GetSound(int index) const;
    void SetSound(const std::wstring& text, int index);
    bool GetShowChildSceneAreas() const { return m_ShowChildSceneAreas; }
    void SetShowChildSceneAreas(bool show) { m_ShowChildSceneAreas = show; }
    // Null once the object is destroyed.
    CBaseSceneObject* GetFocusedObject() const { return m_FocusedObject.Get(); }
    void SetFocusedObject(CBaseSceneObject* object) { m_FocusedObject = object; }
    // Define "quest.on_box_take" in the state "hobe_level" from the level
    // script (or the start script) and call it; nothing for an empty script.
    // The level is held by a counted reference while they run.
    void RunLevelScript();
    void RunStartLevelScript();
    // The object under the mouse (null: none): the old one's leave script,
    // the new one's enter script and the scripts' game cursor told.
    void UpdateFocusedObject(CBaseSceneObject* object);
    // Shows the focused object's hint on the game cursor again; nothing for
    // another object. When the level's hint reader names the object (or its
    // group) as the next one to click, the hint says so.
    void UpdateHint(CBaseSceneObject* object);
    // The reader UpdateHint asks; not owned: a reader detaches itself when it
    // goes, and it keeps the level alive while attached.
    void SetHints(CLevelHints* hints) { m_Hints.Reader = hints; }
    CLevelHints* GetHints() const { return m_Hints.Reader; }

    void Load(const vorn::core::CSettingsGroup& element, bool structureOnly);
    void Save(vorn::misc::CXmlElement& parent, bool structureOnly) const;
    // Deep copies of the scenes; the focus still points into this level.
    Ptr Clone() const;

private:
    void RunScript(int index);
    // The object's hint, else its group's, on the game cursor; empty for null.
    static void ShowHint(const CBaseSceneObject* object, bool next = false);

    Scenes m_Scenes;
    std::wstring m_Id;
    std::wstring m_Sounds[SoundCount];
    std::string m_Scripts[ScriptCount];
    vorn::misc::CLifeLink<CBaseSceneObject> m_FocusedObject;
    bool m_ShowChildSceneAreas = true;
    // A copy of the level starts without a reader: the reader only detaches from its own level.
    struct HintsLink {
        HintsLink() = default;
        HintsLink(const HintsLink&) {}
        HintsLink& operator=(const HintsLink&) { return *this; }
        CLevelHints* Reader = nullptr;
    } m_Hints;
};

}  // namespace hobe
