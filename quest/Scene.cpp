/*
 * Keeps a scene's top-level objects and its areas in ordered lists, and derives a third list, the
 * total child list, in which each group is replaced by its states. Game updating and drawing walk
 * the top-level objects. Update, editor drawing and the widget's hit test walk the total child
 * list. Insert and remove calls change only the first two lists, so UpdateTotalChildList must run
 * before the total child list shows the change.
 */
#include "quest/Scene.h"

#include "core/Matrix.h"
#include "graphics/Renderer.h"
#include "quest/ChildList.h"
#include "quest/Level.h"
#include "quest/SceneGroup.h"

namespace hobe {

using vorn::graphics::Color;
using vorn::graphics::CRenderer;
using vorn::misc::Vector;

// Until UpdateTotalChildList runs, a removed object can still be reached through the total child
// list, so Draw, Update and hit testing still see it.
void CScene::RemoveObject(const CBaseSceneObject* object)
{
    RemoveEvery(m_Objects, object);
}

void CScene::InsertObject(const CBaseSceneObject::Ptr& object, const CBaseSceneObject* reference)
{
    if (object) InsertAfterReference(m_Objects, object, reference);
}

void CScene::RemoveArea(const CArea* area)
{
    RemoveEvery(m_Areas, area);
}

void CScene::InsertArea(const AreaPtr& area, const CArea* reference)
{
    if (area) InsertAfterReference(m_Areas, area, reference);
}

// A partial overlap counts as set: with m_Flags 1, RaiseFlag(3) finds bit 1 already set and leaves
// bit 2 clear.
void CScene::RaiseFlag(int flags)
{
    if (!ReadFlag(flags)) m_Flags |= flags;
}

void CScene::ClearFlag(int flags)
{
    if (ReadFlag(flags)) m_Flags &= ~flags;
}

void CScene::SetParentLevel(CLevel* level)
{
    m_ParentLevel = level;
}

CBaseSceneObject* CScene::IsContentObject(const std::wstring& id) const
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if ((*it)->GetIdRef() == id) return it->get();
    return nullptr;
}

CArea* CScene::IsContentArea(const std::wstring& id) const
{
    for (auto it = m_Areas.rbegin(); it != m_Areas.rend(); ++it)
        if ((*it)->GetIdRef() == id) return it->get();
    return nullptr;
}

// Groups are flattened one level only. Objects [A, G{S1, S2}, B] give [A, S1, S2, B], and G itself
// is left out. A group that is a state of another group stays a single element. Clearing first
// keeps repeated calls from duplicating entries, and objects flagged as removed are kept.
void CScene::UpdateTotalChildList()
{
    m_TotalChilds.clear();
    for (const CBaseSceneObject::Ptr& object : m_Objects) {
        if (object->GetType() == CBaseSceneObject::GroupType) {
            const auto& group = static_cast<const CSceneGroup&>(*object);
            for (auto states = group.GetChilds(); !states.IsEnd(); states.Next()) m_TotalChilds.push_back(states.Get());
        } else {
            m_TotalChilds.push_back(object);
        }
    }
}

void CScene::Update()
{
    for (auto it = m_TotalChilds.rbegin(); it != m_TotalChilds.rend(); ++it) (*it)->Update();
}

void CScene::UpdateGame()
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (!(*it)->ReadObjectFlag(CBaseSceneObject::ObjectFlagRemoved)) (*it)->Update();
}

void CScene::DrawGame(CRenderer& renderer) const
{
    CRenderer::StateGuard state(renderer);
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) {
        const CBaseSceneObject& object = **it;
        if (object.ReadObjectFlag(CBaseSceneObject::ObjectFlagRemoved)) continue;
        // A hidden object is still drawn while its alpha override is above -1.
        if (object.ReadObjectFlag(CBaseSceneObject::ObjectFlagHidden) && !(object.GetAlphaOverride() > -1)) continue;
        object.DrawGame(renderer);
    }
    const CLevel* level = GetParentLevel();
    // Areas are drawn only when the parent level asks for them, so a scene without a level draws
    // none.
    if (level && level->GetShowChildSceneAreas())
        for (auto it = m_Areas.rbegin(); it != m_Areas.rend(); ++it) (*it)->Draw(renderer);
}

void CScene::Draw(CRenderer& renderer) const
{
    CRenderer::StateGuard state(renderer);
    for (auto it = m_TotalChilds.rbegin(); it != m_TotalChilds.rend(); ++it) (*it)->DoDrawForEditor(renderer);
}

void CScene::DrawInEditor(CRenderer& renderer) const
{
    CRenderer::StateGuard state(renderer);
    renderer.ApplyMatrix(vorn::misc::MatrixTranslation(m_Offset.X, m_Offset.Y));
    const Color white(255, 255, 255, 255);
    const float w = m_Size.X, h = m_Size.Y;
    renderer.RenderLine(Vector<float>(0, 0), Vector<float>(w, 0), white);
    renderer.RenderLine(Vector<float>(0, 0), Vector<float>(0, h), white);
    renderer.RenderLine(Vector<float>(w, 0), Vector<float>(w, h), white);
    renderer.RenderLine(Vector<float>(0, h), Vector<float>(w, h), white);
    Draw(renderer);
    for (auto it = m_Areas.rbegin(); it != m_Areas.rend(); ++it) {
        // Each area gets its own guard, so the negative translation that cancels its position is
        // undone before the next area is drawn.
        CRenderer::StateGuard areaState(renderer);
        const Vector<float> pos = (*it)->GetPos();
        renderer.ApplyMatrix(vorn::misc::MatrixTranslation(-pos.X, -pos.Y));
        (*it)->DoDrawForEditor(renderer);
    }
}

CScene::Ptr CScene::Clone() const
{
    Ptr copy(new CScene);
    copy->m_Id = m_Id;
    copy->m_Size = m_Size;
    copy->m_Offset = m_Offset;
    copy->m_Flags = m_Flags;
    copy->m_Script = m_Script;
    copy->m_ParentLevel = m_ParentLevel;
    for (const AreaPtr& area : m_Areas) {
        CBaseSceneObject::Ptr areaCopy = area->Clone();
        copy->m_Areas.push_back(AreaPtr(static_cast<CArea*>(areaCopy.get())));
    }
    // An object whose Clone gives null is dropped from the copy; plain CSceneObject instances are
    // therefore never copied, since their Clone returns null.
    for (const CBaseSceneObject::Ptr& object : m_Objects)
        if (CBaseSceneObject::Ptr objectCopy = object->Clone()) copy->m_Objects.push_back(objectCopy);
    // The total child list is rebuilt rather than copied, so it points at the copied objects and
    // not at the originals.
    copy->UpdateTotalChildList();
    return copy;
}

}  // namespace hobe
