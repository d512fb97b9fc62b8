/*
 * Draws an image clip object whose texture is looked up by id in the application's resource
 * manager. Setters that change contour, angle, position or flips mark the object dirty, so Draw
 * rebuilds the absolute, flipped polygon only when needed. Texture frames are chosen by the time
 * of a timer the object owns. The timer is attached on construction, cloned on copy and removed on
 * destruction or assignment.
 */
#include "anim/ImageObject.h"

#include <utility>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/Timer.h"
#include "core/XmlElement.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"

namespace vorn::misc::anim {

namespace {

// A running timer under the root; none without an application.
core::CTimer* NewAnimationTimer()
{
    core::CApplicationBase* application = core::GetApplication();
    // Null without an application; Draw then asks for the frame at time 0 and Play skips the
    // reset.
    return application ? application->GetTimeManager().AttachTimer(std::wstring(), nullptr) : nullptr;
}

core::CTimer* CloneAnimationTimer(core::CTimer* source)
{
    if (!source || !core::GetApplication()) return nullptr;
    // A null source stays null, so a copy of a timerless object is timerless too.
    return source->GetManager()->CloneTimer(source, nullptr);
}

}  // namespace

CImageObject::CImageObject() : CImageObject(std::string()) {}

CImageObject::CImageObject(const std::string& imageId) : m_AnimationTimer(NewAnimationTimer())
{
    SetImage(imageId);
    // ResetPoly needs the texture that SetImage just looked up; without one the contour keeps its
    // default.
    ResetPoly();
    SetAngle(0);
    SetPos(Vector<float>());
    m_Dirty = true;
}

CImageObject::CImageObject(const CImageObject& other)
    : CClipObject(other),
      m_Texture(other.m_Texture),
      m_ImageId(other.m_ImageId),
      m_Location(other.m_Location),
      m_Color(other.m_Color),
      m_AnimationTimer(CloneAnimationTimer(other.m_AnimationTimer)),
      m_AdditiveBlend(other.m_AdditiveBlend),
      m_FlipFlags(other.m_FlipFlags),
      m_DrawnPoly(other.m_DrawnPoly),
      m_Dirty(other.m_Dirty)
{
}

CImageObject& CImageObject::operator=(const CImageObject& other)
{
    if (this == &other) return *this;
    CClipObject::operator=(other);
    // The old timer is removed before the clone replaces the pointer, or it would stay attached to
    // the time manager.
    DestroyAnimationTimer();
    m_Texture = other.m_Texture;
    m_ImageId = other.m_ImageId;
    m_Location = other.m_Location;
    m_Color = other.m_Color;
    m_AnimationTimer = CloneAnimationTimer(other.m_AnimationTimer);
    m_AdditiveBlend = other.m_AdditiveBlend;
    m_FlipFlags = other.m_FlipFlags;
    m_DrawnPoly = other.m_DrawnPoly;
    m_Dirty = other.m_Dirty;
    return *this;
}

CImageObject::~CImageObject()
{
    DestroyAnimationTimer();
}

void CImageObject::DestroyAnimationTimer()
{
    // After the application is gone its time manager has deleted the timer itself.
    if (m_AnimationTimer && core::GetApplication()) m_AnimationTimer->GetManager()->RemoveTimer(m_AnimationTimer);
    m_AnimationTimer = nullptr;
}

void CImageObject::SetImage(const std::string& imageId)
{
    // Cleared first, so an empty or unknown id, or no resource manager, leaves the texture null.
    m_Texture = nullptr;
    m_ImageId = imageId;
    if (imageId.empty()) return;
    core::CApplicationBase* application = core::GetApplication();
    core::CResourceManager* resources = application ? application->GetResourceManager() : nullptr;
    if (resources) m_Texture = resources->GetTexture(ToWide(imageId, kSystemCodePage));
}

void CImageObject::SetPoly(const Poly<4>& poly)
{
    m_Location.Contour = poly;
    m_Dirty = true;
}

void CImageObject::ResetPoly()
{
    if (!m_Texture.Get()) return;
    const float w = static_cast<float>(m_Texture.Get()->GetWidth());
    const float h = static_cast<float>(m_Texture.Get()->GetHeight());
    // A 64x32 texture gives corners (-32,-16), (32,-16), (32,16), (-32,16).
    SetPoly(Poly4FromPoints(Vector<float>(-w / 2, -h / 2), Vector<float>(w / 2, -h / 2), Vector<float>(w / 2, h / 2),
                            Vector<float>(-w / 2, h / 2)));
}

void CImageObject::SetAngle(float angle)
{
    m_Location.Angle = angle;
    m_Dirty = true;
}

void CImageObject::SetFlipFlags(int flags)
{
    m_FlipFlags = flags;
    m_Dirty = true;
}

void CImageObject::SetPosition(const Vector<float>& pos)
{
    m_Location.Pos = pos;
    m_Dirty = true;
}

void CImageObject::Reload()
{
    SetImage(m_ImageId);
}

void CImageObject::Load(const core::CSettingsGroup& group, const LoadPathHelper& helper)
{
    SetImage(group.GetNarrowValue(L"i_id"));
    CClipObject::Load(group, helper);
}

void CImageObject::Play()
{
    CClipObject::Play();
    if (m_AnimationTimer) m_AnimationTimer->SetTime(0);
}

void CImageObject::SaveAttributes(CXmlElement& element) const
{
    CClipObject::SaveAttributes(element);
    element.AttrText("i_id", ToWide(m_ImageId, kSystemCodePage));
}

void CImageObject::Draw(graphics::CRenderer& renderer)
{
    if (!IsVisible() || !m_Texture.Get()) return;
    // Colour and blend are read on every draw and need no rebuild; only geometry and flips set the
    // dirty flag.
    if (m_Dirty) {
        Poly<4> p = m_Location.GetPoly();
        // Vertical flip swaps points 0 and 3 and points 1 and 2; horizontal swaps 0 and 1 and 3
        // and 2. With both set, point 0 ends at old point 2, a half-turn of the texture mapping.
        if (m_FlipFlags & FlipVertical) {
            std::swap(p.Point(0), p.Point(3));
            std::swap(p.Point(1), p.Point(2));
        }
        if (m_FlipFlags & FlipHorizontal) {
            std::swap(p.Point(0), p.Point(1));
            std::swap(p.Point(3), p.Point(2));
        }
        m_DrawnPoly = p;
        m_Dirty = false;
    }
    const graphics::CTexture* frame =
        m_Texture.Get()->GetTexture(m_AnimationTimer ? m_AnimationTimer->GetTime() : 0.0f);
    if (!m_AdditiveBlend) {
        renderer.RenderDistortedTexture(frame, m_DrawnPoly, m_Color);
        return;
    }
    // Only additive drawing changes the blend mode, inside a StateGuard scope; plain drawing
    // returns above without touching renderer state.
    graphics::CRenderer::StateGuard state(renderer);
    renderer.SetBlendMode(graphics::CRenderer::BlendAdditive);
    renderer.RenderDistortedTexture(frame, m_DrawnPoly, m_Color);
}

}  // namespace vorn::misc::anim
