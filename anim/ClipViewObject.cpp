/*
 * Adapts a nested CClip to the clip object interface. Geometry, colour and blend go straight to
 * the nested clip. Each time control call runs the base class first and then forwards to the
 * nested clip, so the object's keys and the nested animation move together.
 */
#include "anim/ClipViewObject.h"

#include <cmath>

#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/XmlElement.h"

namespace vorn::misc::anim {

namespace {

Poly<4> CentredRect(const Vector<float>& size)
{
    const float w = size.X / 2;
    const float h = size.Y / 2;
    // Corners in the order (-w,-h), (w,-h), (w,h), (-w,h), so points 0 and 2 are opposite; a 40x20
    // size gives -20..20 by -10..10.
    return Poly4FromPoints(Vector<float>(-w, -h), Vector<float>(w, -h), Vector<float>(w, h), Vector<float>(-w, h));
}

}  // namespace

CClipViewObject::CClipViewObject(const std::string& clipId)
{
    SetClip(clipId);
}

void CClipViewObject::SetClip(const std::string& clipId)
{
    m_ClipId = clipId;
    m_Clip.Load(clipId, true);
}

void CClipViewObject::Draw(graphics::CRenderer& renderer)
{
    if (IsVisible()) m_Clip.Draw(renderer);
}

void CClipViewObject::SetPoly(const Poly<4>& poly)
{
    // Only the absolute extent between points 0 and 2 survives, so a skewed or turned contour
    // loses its shape.
    m_Clip.SetSize(std::fabs(poly.Point(2).X - poly.Point(0).X), std::fabs(poly.Point(2).Y - poly.Point(0).Y));
}

Poly<4> CClipViewObject::GetPoly() const
{
    return CentredRect(m_Clip.GetSize());
}

void CClipViewObject::ResetPoly()
{
    SetPoly(CentredRect(m_Clip.GetViewSize()));
}

void CClipViewObject::Load(const core::CSettingsGroup& group, const LoadPathHelper& helper)
{
    // The nested clip is set before the base attributes load, so the keys read afterwards apply to
    // the new clip.
    SetClip(group.GetNarrowValue(L"clip_id"));
    CClipObject::Load(group, helper);
}

void CClipViewObject::DisableSounds(bool disable)
{
    CClipObject::DisableSounds(disable);
    m_Clip.DisableSounds(disable);
}

void CClipViewObject::SetTime(int time, bool update)
{
    CClipObject::SetTime(time, update);
    m_Clip.SetTime(time);
}

void CClipViewObject::Play()
{
    CClipObject::Play();
    m_Clip.Play();
}

void CClipViewObject::Pause()
{
    CClipObject::Pause();
    m_Clip.Pause();
}

void CClipViewObject::Stop()
{
    CClipObject::Stop();
    m_Clip.Stop();
}

void CClipViewObject::SaveAttributes(CXmlElement& element) const
{
    element.AttrText("clip_id", ToWide(m_ClipId, kSystemCodePage));
    CClipObject::SaveAttributes(element);
}

}  // namespace vorn::misc::anim
