/*
 * Gives every scene object its default behaviour: zero geometry, white colour, flag and script
 * storage, and the drawing path. Game and editor drawing go through DrawContent, which moves the
 * renderer to the object's place before calling the kind's Draw. Every drawing entry point wraps
 * its work in a renderer StateGuard. The transform and colour set for one object therefore end
 * with it.
 */
#include "quest/BaseSceneObject.h"

#include <algorithm>
#include <cmath>

#include "core/Matrix.h"
#include "graphics/Renderer.h"
#include "quest/Area.h"
#include "quest/SceneGroup.h"

namespace hobe {

using vorn::graphics::Color;
using vorn::graphics::CRenderer;
using vorn::misc::Vector;

bool CBaseSceneObject::IsSelected() const
{
    return ReadFlag(FlagSelected);
}

void CBaseSceneObject::SetSelected(bool selected)
{
    if (selected)
        RaiseFlag(FlagSelected);
    else
        ClearFlag(FlagSelected);
}

Vector<float> CBaseSceneObject::GetPos() const
{
    return Vector<float>();
}

Vector<float> CBaseSceneObject::GetSize() const
{
    return Vector<float>();
}

float CBaseSceneObject::GetAngle() const
{
    return 0;
}

Color CBaseSceneObject::GetColor() const
{
    return Color(255, 255, 255, 255);
}

void CBaseSceneObject::DrawPlaced(CRenderer& renderer, const Color& color) const
{
    CRenderer::StateGuard state(renderer);
    renderer.SetColor(color);
    // Calls the base DrawContent directly, so editor drawing bypasses any override of DrawContent.
    CBaseSceneObject::DrawContent(renderer);
}

void CBaseSceneObject::DoDrawForEditor(CRenderer& renderer) const
{
    CRenderer::StateGuard state(renderer);
    const bool selected = IsSelected();
    // An object hidden by its own flag or its parent group is drawn only while selected, at alpha
    // 100.
    if (ReadFlag(FlagInvisible) || !IsParentGroupVisible()) {
        if (selected) {
            Color faint = GetColor();
            faint.Alpha = 100;
            DrawPlaced(renderer, faint);
        }
    } else {
        DrawPlaced(renderer, GetColor());
    }

    // Unselected objects get no frame, and areas get none because they draw their own outline.
    if (!selected || dynamic_cast<const CArea*>(this)) return;
    const Color white(255, 255, 255, 255);
    renderer.SetColor(white);
    // This inner guard lets the frame's rotation end with it, while the white colour lasts until
    // the outer guard ends.
    CRenderer::StateGuard frame(renderer);
    const Vector<float> pos = GetPos();
    renderer.ApplyMatrix(vorn::misc::MatrixRotation(GetAngle(), pos.X, pos.Y));
    const Vector<float> half = GetSize() * 0.5f;
    // Corners of the unrotated rectangle around pos, e.g. pos (50,50) and size (20,10) give a
    // (40,45) and c (60,55).
    const Vector<float> a = pos - half, c = pos + half;
    const Vector<float> b(c.X, a.Y), d(a.X, c.Y);
    renderer.RenderLine(a, b, white);
    renderer.RenderLine(b, c, white);
    renderer.RenderLine(c, d, white);
    renderer.RenderLine(d, a, white);
}

void CBaseSceneObject::DrawContent(CRenderer& renderer) const
{
    const Vector<float> pos = GetPos();
    // Rotation about pos, then translation to pos, so Draw works with the object's centre at the
    // origin.
    renderer.ApplyMatrix(vorn::misc::MatrixRotation(GetAngle(), pos.X, pos.Y));
    renderer.ApplyMatrix(vorn::misc::MatrixTranslation(pos.X, pos.Y));
    Draw(renderer);
}

void CBaseSceneObject::DrawGame(CRenderer& renderer) const
{
    CRenderer::StateGuard state(renderer);
    Color color = GetColor();
    // -1 means no fade; otherwise alpha is scaled and truncated, e.g. 255 at 0.5 gives 127.
    if (m_AlphaOverride > -1) color.Alpha = vorn::misc::TruncateToInt(color.Alpha * double(m_AlphaOverride));
    Color current = renderer.GetColor();
    // Multiplied into the colour already on the renderer, so an outer tint combines with the
    // object's colour.
    current *= color;
    renderer.SetColor(current);
    DrawContent(renderer);
}

bool CBaseSceneObject::RaiseFlag(int flags)
{
    // With several bits, any one already set blocks them all: with bit 1 set, RaiseFlag(1|4)
    // returns true and leaves 4 clear.
    const bool was = ReadFlag(flags);
    if (!was) m_Flags |= flags;
    return was;
}

void CBaseSceneObject::ClearFlag(int flags)
{
    // Clears every given bit when at least one of them is set.
    if (ReadFlag(flags)) m_Flags &= ~flags;
}

bool CBaseSceneObject::RaiseObjectFlag(int flags)
{
    const bool was = ReadObjectFlag(flags);
    if (!was) m_ObjectFlags |= flags;
    return was;
}

void CBaseSceneObject::ClearObjectFlag(int flags)
{
    if (ReadObjectFlag(flags)) m_ObjectFlags &= ~flags;
}

bool CBaseSceneObject::HitTest(const Vector<float>& point)
{
    return false;
}

std::string CBaseSceneObject::GetLuaScript(int index) const
{
    return index >= 0 && index < ScriptCount ? m_Scripts[index] : std::string();
}

void CBaseSceneObject::SetLuaScript(const std::string& text, int index)
{
    if (index >= 0 && index < ScriptCount) m_Scripts[index] = text;
}

void CBaseSceneObject::SetParentGroup(CSceneGroup* group)
{
    m_ParentGroup = group;
}

bool CBaseSceneObject::IsParentGroupVisible() const
{
    const CSceneGroup* group = GetParentGroup();
    // Only the direct parent group is checked; no group counts as visible.
    return !group || !group->ReadFlag(FlagInvisible);
}

vorn::misc::Poly<4> CBaseSceneObject::GetPoly() const
{
    const Vector<float> pos = GetPos();
    const Vector<float> size = GetSize();
    const float width = std::fabs(size.X), height = std::fabs(size.Y);
    const float left = pos.X - size.X / 2, top = pos.Y - size.Y / 2;
    // Handles negative (mirrored) sizes: pos (10,0) with size (-4,2) gives left 12, x0 = min(12,
    // 8) = 8 and width 4, so x spans 8..12.
    const float x0 = std::min(left, left + size.X), y0 = std::min(top, top + size.Y);
    const vorn::misc::Matrix<float> turn = vorn::misc::MatrixRotation(GetAngle(), pos.X, pos.Y);
    // Each corner is turned about pos by the same rotation used for drawing.
    return vorn::misc::Poly4FromPoints(Vector<float>(x0, y0) * turn, Vector<float>(x0 + width, y0) * turn,
                                       Vector<float>(x0 + width, y0 + height) * turn,
                                       Vector<float>(x0, y0 + height) * turn);
}

}  // namespace hobe
