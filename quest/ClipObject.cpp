/*
 * Puts an animation clip into a scene as an object. SetClipId loads the clip and records its
 * natural view size, which Draw scales to the object's size. Update mutes the clip's sounds while
 * it or its group is hidden. HitTest can test the alpha of actual pixels. It maps the scene point
 * into the clip's natural space and walks nested clips and their images recursively.
 */
#include "quest/ClipObject.h"

#include <algorithm>
#include <cmath>

#include "anim/ClipViewObject.h"
#include "anim/ImageObject.h"
#include "core/StringConversion.h"
#include "core/Timer.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "quest/SceneGroup.h"
#include "quest/TexturePixel.h"

namespace hobe {

using vorn::misc::Vector;
namespace anim = vorn::misc::anim;

namespace {

// Double precision for the chain of space changes during hit testing.
struct PointD {
    double X, Y;
};

// A point moved into a space placed at pos, turned by angle and shown at
// shown for a natural size of natural, whose origin is its top-left corner.
PointD IntoSpace(const Vector<float>& point, const Vector<float>& pos, float angle, double naturalX, double naturalY,
                 double shownX, double shownY, double halfX, double halfY)
{
    // Rotates by the negative angle, scales from shown to natural size, then moves the origin to
    // the top-left. Example: pos (100,100), angle 0, natural 200x100 shown at 100x50, and point
    // (110,100) give dx 10, x = 20 + 100 = 120 and y = 0 + 50 = 50.
    const double dx = double(point.X) - pos.X, dy = double(point.Y) - pos.Y;
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    const double x = (c * dx + s * dy) * naturalX / shownX;
    const double y = (c * dy - s * dx) * naturalY / shownY;
    return PointD{x + halfX, y + halfY};
}

bool ClipHit(const anim::CClip& clip, double px, double py);

bool ImageHit(const anim::CImageObject& image, double px, double py)
{
    const vorn::graphics::CAnimatedTexture* texture = image.GetTexture();
    if (!texture) return false;
    const Vector<float> point{float(px), float(py)};
    // Points outside the image's contour are rejected before any texture read.
    if (!image.IsContains(point)) return false;
    const vorn::misc::Poly<4> contour = image.GetPoly();
    const double width = std::fabs(double(contour.Point(2).X) - contour.Point(0).X);
    const double height = std::fabs(double(contour.Point(2).Y) - contour.Point(0).Y);
    // Width and height come from opposite corners 0 and 2; sizes under 0.1 (or NaN) are rejected
    // before they can be divided by.
    if (!(width > 0.1) || !(height > 0.1)) return false;
    const int tw = texture->GetWidth(), th = texture->GetHeight();
    // The point is mapped into texture pixels, centred on the middle of the texture.
    const PointD uv = IntoSpace(point, image.GetPos(), image.GetAngle(), tw, th, width, height, tw / 2, th / 2);
    const vorn::core::CTimer* timer = image.GetAnimationTimer();
    uint32_t pixel = 0;
    // The frame is chosen by the image's animation timer (time 0 without one); a hit needs a
    // readable pixel with its top 8 bits non-zero.
    return ReadTexturePixel(texture->GetTexture(timer ? timer->GetTime() : 0.0f), uv.X, uv.Y, pixel) &&
           (pixel >> 24) != 0;
}

bool ClipHit(const anim::CClip& clip, double px, double py)
{
    const Vector<float> view = clip.GetViewSize();
    // A clip with a degenerate view size cannot be mapped into, so it never hits.
    if (!(std::fabs(view.X) > 0.1f) || !(std::fabs(view.Y) > 0.1f)) return false;
    for (const anim::CClipObject* object : clip.GetObjects()) {
        // Objects are tried in list order and the first hit wins; invisible ones are skipped.
        if (!object->IsVisible()) continue;
        if (const auto* nested = dynamic_cast<const anim::CClipViewObject*>(object)) {
            const anim::CClip& inner = nested->GetClip();
            const Vector<float> natural = inner.GetViewSize(), shown = inner.GetSize();
            // For a nested clip the point is moved into that clip's own natural space by its
            // position, angle and size before recursing.
            const PointD p = IntoSpace(Vector<float>(float(px), float(py)), inner.GetPos(), inner.GetAngle(), natural.X,
                                       natural.Y, shown.X, shown.Y, natural.X / 2.0, natural.Y / 2.0);
            if (ClipHit(inner, p.X, p.Y)) return true;
        } else if (const auto* image = dynamic_cast<const anim::CImageObject*>(object)) {
            // Images are tested with the point as it is, in the space of the clip that holds them.
            if (ImageHit(*image, px, py)) return true;
        }
    }
    return false;
}

}  // namespace

CBaseSceneObject::Ptr CClipObject::Clone() const
{
    return Ptr(new CClipObject(*this));
}

void CClipObject::SetClipId(const std::wstring& id)
{
    m_ClipId = id;
    // The id is narrowed to the system code page for loading.
    m_Clip.Load(vorn::misc::ToNarrow(id, vorn::misc::kSystemCodePage));
    m_Clip.SetTime(0);
    m_Clip.Update();
    // Taken after setting time 0 and updating, so the size is that of the clip's start.
    m_ClipSize = m_Clip.GetViewSize();
}

float CClipObject::GetClipTime(const anim::CClip& clip)
{
    // Stays -1 when no play-once object has any keys.
    float longest = -1;
    for (const anim::CClipObject* object : clip.GetObjects()) {
        if (object->GetAnimationType() != anim::CClipObject::AnimationTypeOnce) continue;
        const auto& keys = object->GetKeyStateList();
        if (!keys.empty()) longest = std::max(longest, float(keys.back().Time));
    }
    return longest;
}

void CClipObject::DisableSounds(bool disable)
{
    // DisableSounds is called only when the state actually changes.
    if (m_Clip.IsSoundsDisabled() != disable) m_Clip.DisableSounds(disable);
}

void CClipObject::Update()
{
    const CSceneGroup* group = GetParentGroup();
    // Hidden by the object's own ObjectFlagHidden or by its parent group's.
    const bool hidden = ReadObjectFlag(ObjectFlagHidden) || (group && group->ReadObjectFlag(ObjectFlagHidden));
    DisableSounds(hidden);
    m_Clip.Update();
}

void CClipObject::Draw(vorn::graphics::CRenderer& renderer) const
{
    // A zero clip size would divide by zero below, so nothing is drawn.
    if (m_ClipSize.X == 0 || m_ClipSize.Y == 0) return;
    // Scales the natural size to the object's size, e.g. object 100x50 over clip 200x100 gives 0.5
    // and 0.5.
    renderer.ApplyMatrix(vorn::misc::MatrixScale(m_Size.X / m_ClipSize.X, m_Size.Y / m_ClipSize.Y));
    m_Clip.Draw(renderer);
}

bool CClipObject::HitTest(const Vector<float>& point)
{
    // Without use_alpha the rectangle test of CObject decides.
    if (!m_UseAlpha) return CObject::HitTest(point);
    if (!GetPoly().IsContains(point)) return false;
    if (!(std::fabs(m_Size.X) > 0.1f) || !(std::fabs(m_Size.Y) > 0.1f)) return false;
    // The point goes into the clip's natural space through the object's position, angle and size,
    // then through the clip's contents.
    const PointD p = IntoSpace(point, m_Offset, m_Angle, m_ClipSize.X, m_ClipSize.Y, m_Size.X, m_Size.Y,
                               m_ClipSize.X / 2.0, m_ClipSize.Y / 2.0);
    return ClipHit(m_Clip, p.X, p.Y);
}

}  // namespace hobe
