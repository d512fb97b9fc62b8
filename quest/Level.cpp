/*
 * Keeps a level's scene list and links each scene back to the level, finds objects by id across
 * the scenes, and runs the level's scripts and the mouse-focus scripts. The focus is a life link,
 * so it reads null once its object is gone. UpdateFocusedObject and UpdateHint both end in
 * ShowHint, which writes the object's hint, or its group's, to the game cursor.
 */
#include "quest/Level.h"

#include "quest/ChildList.h"
#include "quest/Cursor.h"
#include "quest/LevelHints.h"
#include "quest/SceneGroup.h"
#include "quest/SceneWidget.h"
#include "quest/ScriptCalls.h"

namespace hobe {

namespace {
// Follows the hint of the object the level's hint reader names as the next one to click.
const wchar_t* const kNextMark = L" (next)";
}  // namespace

void CLevel::RemoveScene(const CScene* scene)
{
    RemoveEvery(m_Scenes, scene);
}

void CLevel::InsertScene(const CScene::Ptr& scene, const CScene* reference)
{
    if (!scene) return;
    InsertAfterReference(m_Scenes, scene, reference);
    scene->SetParentLevel(this);
}

CScene* CLevel::GetSceneById(const std::wstring& id) const
{
    for (const CScene::Ptr& scene : m_Scenes)
        if (scene->GetIdRef() == id) return scene.get();
    return nullptr;
}

void CLevel::UpdateLinks()
{
    for (const CScene::Ptr& scene : m_Scenes) scene->SetParentLevel(this);
}

// Scenes are searched in order, each one's objects before its areas. Removed objects are skipped
// unless includeRemoved is set, while areas match whatever their flags; a group's state children
// are searched only with searchGroupChildren.
CBaseSceneObject* CLevel::FindObjectById(const std::wstring& id, bool searchGroupChildren, bool includeRemoved) const
{
    for (const CScene::Ptr& scene : m_Scenes) {
        for (auto objects = scene->GetObjects(); !objects.IsEnd(); objects.Next()) {
            CBaseSceneObject* object = objects.Get().get();
            if (!includeRemoved && object->ReadObjectFlag(CBaseSceneObject::ObjectFlagRemoved)) continue;
            if (object->GetIdRef() == id) return object;
            if (searchGroupChildren && object->GetType() == CBaseSceneObject::GroupType)
                if (CBaseSceneObject* state = static_cast<CSceneGroup*>(object)->GetStateById(id)) return state;
        }
        for (auto areas = scene->GetAreas(); !areas.IsEnd(); areas.Next())
            if (areas.Get()->GetIdRef() == id) return areas.Get().get();
    }
    return nullptr;
}

void CLevel::RemoveObject(const std::wstring& id)
{
    CScene* owner = nullptr;
    CBaseSceneObject::Ptr found;
    // There is no break, so the last match in the last scene that has one wins.
    for (const CScene::Ptr& scene : m_Scenes) {
        for (auto objects = scene->GetObjects(); !objects.IsEnd(); objects.Next()) {
            if (objects.Get()->GetIdRef() != id) continue;
            owner = scene.get();
            found = objects.Get();
        }
    }
    if (!found) return;
    const CBaseSceneObject* focused = GetFocusedObject();
    // The focus is also dropped when a child of the removed group holds it, so no hint stays on
    // the cursor for an object that is gone.
    if (focused && (focused == found.get() || focused->GetParentGroup() == found.get())) {
        SetFocusedObject(nullptr);
        CCursor::Instance().SetHintText(std::wstring(), false);
    }
    // owner is set whenever found is, so it is not null here.
    owner->RemoveObject(found.get());
    owner->UpdateTotalChildList();
}

std::string CLevel::GetLuaScript(int index) const
{
    return index >= 0 && index < ScriptCount ? m_Scripts[index] : std::string();
}

void CLevel::SetLuaScript(const std::string& text, int index)
{
    if (index >= 0 && index < ScriptCount) m_Scripts[index] = text;
}

std::wstring CLevel::GetSound(int index) const
{
    return index >= 0 && index < SoundCount ? m_Sounds[index] : std::wstring();
}

void CLevel::SetSound(const std::wstring& text, int index)
{
    if (index >= 0 && index < SoundCount) m_Sounds[index] = text;
}

void CLevel::RunLevelScript()
{
    RunScript(ScriptLevel);
}

void CLevel::RunStartLevelScript()
{
    RunScript(ScriptStart);
}

void CLevel::RunScript(int index)
{
    // A copy, so the text being run does not depend on SetLuaScript calls the script makes.
    const std::string script = m_Scripts[index];
    if (script.empty()) return;
    const Ptr self(this);
    // The script becomes the body of quest.on_box_take, defined only when a state is returned; the
    // call is made in either case.
    if (vorn::lua::CLua* lua = CScriptCalls::LevelState("quest.on_box_take"))
        lua->Run("function quest.on_box_take()\n" + script + "\nend");
    CScriptCalls::CallLevel("quest.on_box_take");
}

void CLevel::UpdateFocusedObject(CBaseSceneObject* object)
{
    const CBaseSceneObject::Ptr focused(GetFocusedObject());
    if (object == focused.get()) return;
    const Ptr self(this);
    // The level and both objects are held by counted references, so the rest of this method still
    // reaches them if the scripts remove them.
    const CBaseSceneObject::Ptr held(object);
    if (focused) CSceneWidget::RunMouseLeaveScript(focused.get());
    if (object) {
        CSceneWidget::RunMouseEnterScript(object);
        const CSceneGroup* group = object->GetParentGroup();
        // A member of a group reports its group's id to the cursor script.
        CScriptCalls::CallLevel("cursor_lua_widget.SetGameCursor", group ? group->GetId() : object->GetId());
    } else {
        CScriptCalls::CallLevel("cursor_lua_widget.DropGameCursor");
    }
    // The plain hint, without the next mark, which only UpdateHint adds.
    ShowHint(object);
    SetFocusedObject(object);
}

void CLevel::UpdateHint(CBaseSceneObject* object)
{
    if (!object || object != GetFocusedObject()) return;
    bool next = false;
    if (m_Hints.Reader) {
        const std::wstring id = m_Hints.Reader->GetHintObject();
        const CSceneGroup* group = object->GetParentGroup();
        // An empty id from the reader marks nothing.
        next = !id.empty() && (id == object->GetIdRef() || (group && id == group->GetIdRef()));
    }
    ShowHint(object, next);
}

void CLevel::ShowHint(const CBaseSceneObject* object, bool next)
{
    std::wstring hint;
    if (object) {
        hint = object->GetHint();
        if (hint.empty() && object->GetParentGroup()) hint = object->GetParentGroup()->GetHint();
    }
    if (next && !hint.empty()) hint += kNextMark;
    CCursor::Instance().SetHintText(hint, false);
}

CLevel::Ptr CLevel::Clone() const
{
    Ptr copy(new CLevel);
    copy->m_Id = m_Id;
    for (int i = 0; i < SoundCount; ++i) copy->m_Sounds[i] = m_Sounds[i];
    for (int i = 0; i < ScriptCount; ++i) copy->m_Scripts[i] = m_Scripts[i];
    copy->m_ShowChildSceneAreas = m_ShowChildSceneAreas;
    copy->m_FocusedObject = m_FocusedObject;
    for (const CScene::Ptr& scene : m_Scenes) {
        CScene::Ptr sceneCopy = scene->Clone();
        sceneCopy->SetParentLevel(copy.get());
        copy->m_Scenes.push_back(sceneCopy);
    }
    return copy;
}

}  // namespace hobe
