/*
 * Lays out, resizes and draws a clip text object. Setting the text expands string-table references
 * and calls UpdateSize. That measures with a per-thread layout and passes the grown bound to
 * SetBoundRect with scaling. SetBoundRect resizes the object's contour and every key's contour
 * through Scale, keeping the anchored edges. Draw maps the bound onto the contour with one matrix,
 * then draws the back image box and then the text. Load sets flags and font before the bound and
 * text, because measuring and scaling both read them.
 */
#include "anim/TextObject.h"

#include <algorithm>
#include <cmath>

#include "anim/ClipValueReader.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/CheckedNumber.h"
#include "core/Geometry.h"
#include "core/Matrix.h"
#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/StringTable.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "graphics/TextRender.h"

namespace vorn::misc::anim {

namespace {

// Sizes up to this are flat: nothing maps onto or from them.
constexpr float kFlat = 0.001f;

// Null when there is no application. The setters then find no font, which keeps the current one,
// or no texture, which leaves the back image null.
core::CResourceManager* Resources()
{
    core::CApplicationBase* application = core::GetApplication();
    return application ? application->GetResourceManager() : nullptr;
}

// Measuring needs no renderer; a layout per thread keeps a clip loading away
// from the main thread clear of the renderer's (not re-entrant) one.
graphics::CTextRender& MeasuringLayout()
{
    // Created on first use in each thread and kept for that thread's lifetime.
    static thread_local graphics::CTextRender layout;
    return layout;
}

// A bound read from a file may hold any finite number: the layout's int box
// takes it half away from zero, saturated (and NaN as 0).
int Round(float v)
{
    return misc::TruncateToInt(std::round(v));
}

Vector<float> ContourSize(const Poly<4>& contour)
{
    // Corner 2 minus corner 0. This can be negative, so flatness is tested on absolute values.
    return contour.Point(2) - contour.Point(0);
}

bool IsFlat(float width, float height)
{
    return std::fabs(width) <= kFlat || std::fabs(height) <= kFlat;
}

}  // namespace

CTextObject::CTextObject() = default;

CTextObject::~CTextObject() = default;

void CTextObject::SetText(const std::wstring& text)
{
    // The unexpanded text is kept because it is what Save writes back.
    m_InitialText = text;
    m_Text = CStringTable::Instance().FormatByStringsID(text);
    UpdateSize();
}

void CTextObject::SetFont(graphics::CFont* font)
{
    m_Font = font;
}

graphics::CFont* CTextObject::SetFont(const std::wstring& id)
{
    core::CResourceManager* resources = Resources();
    graphics::CFont* font = resources ? resources->GetFont(id) : nullptr;
    if (font) m_Font = font;
    return font;
}

std::wstring CTextObject::GetFontId() const
{
    return m_Font.Get() ? m_Font.Get()->GetName() : std::wstring();
}

void CTextObject::SetBackImage(graphics::CAnimatedTexture* image)
{
    m_BackImage = image;
}

void CTextObject::SetBackImage(const std::string& id)
{
    // The id is stored even when no texture is found, so Save still writes it.
    m_BackImageId = id;
    core::CResourceManager* resources = Resources();
    m_BackImage = resources ? resources->GetTexture(ToWide(id, kSystemCodePage)) : nullptr;
}

void CTextObject::SetBoundRect(const Rect<float>& rect, bool scale)
{
    // A flat old bound gives no ratio, since it would divide by nearly zero. The new rect is then
    // stored without resizing anything.
    if (scale && std::fabs(m_Bound.Width) > kFlat && std::fabs(m_Bound.Height) > kFlat) {
        const Vector<float> ratio(rect.Width / m_Bound.Width, rect.Height / m_Bound.Height);
        Location own = GetLocation();
        Scale(own, ratio, m_TextFlags);
        m_Pos = own.Pos;
        m_Poly = own.Contour;
        // Every key's contour is resized by the same ratio, so the animated states keep their
        // proportions to the text.
        for (KeyState& key : GetKeyStateList()) {
            Location location(key.State.Pos, key.State.Poly, key.State.Angle);
            Scale(location, ratio, m_TextFlags);
            key.State.Pos = location.Pos;
            key.State.Poly = location.Contour;
        }
    }
    m_Bound = rect;
}

unsigned CTextObject::GetLayoutFlags() const
{
    // The six justification bits (1 to 32) are shifted into the layout's alignment bits, and the
    // anchor bits are masked off. HCenter | VCenter = 18 becomes 576.
    unsigned flags = (static_cast<unsigned>(m_TextFlags) & 0x3F) << 5;
    if (m_TextFlags & TextFlagWordBreak) flags |= graphics::CTextRender::TextRenderWordWrap;
    return flags;
}

void CTextObject::UpdateSize()
{
    if (!m_Font.Get()) return;
    graphics::CTextRender& layout = MeasuringLayout();
    const Rect<int> box(Round(m_Bound.X), Round(m_Bound.Y), Round(m_Bound.Width), Round(m_Bound.Height));
    int width = 0;
    int height = 0;
    if (m_TextFlags & TextFlagWordBreak) {
        // Index of the last character. The max keeps an empty text at index 0 rather than -1.
        const int last = std::max(0, static_cast<int>(m_Text.size()) - 1);
        Rect<int> r;
        // A text the layout refuses has no last character: a zero rectangle.
        if (!layout.GetCharPos(m_Font.Get(), m_Text.c_str(), box, GetLayoutFlags(), 0, last, r)) r = Rect<int>();
        // Wrapped text keeps the box width. Its height is the bottom of the last character: y 30
        // plus height 15 gives 45.
        width = box.Width;
        height = r.Y + r.Height;
    } else {
        Vector<int> size;
        if (!layout.MeasureText(m_Font.Get(), m_Text.c_str(), box, GetLayoutFlags(), 0, size)) size = Vector<int>();
        // Unwrapped text widens the box to the measured width but never narrows it.
        width = std::max(size.X, box.Width);
        height = size.Y;
    }
    height = std::max(height, box.Height);
    // The origin moves to (0, 0). With a 100 by 20 bound and text needing 150, the ratio (1.5, 1)
    // widens an 80-wide contour to 120.
    SetBoundRect(Rect<float>(0, 0, static_cast<float>(width), static_cast<float>(height)), true);
}

void CTextObject::Scale(Location& location, const Vector<float>& scale, int flags)
{
    // The position in the contour's local coordinates, taken before any corner moves.
    const Vector<float> unit = Poly4ConvertToLocalPos(location.GetPoly(), location.Pos);
    // A flat contour has no inside to keep the position in: it stays as it is.
    if (IsFlat(ContourSize(location.Contour).X, ContourSize(location.Contour).Y) || !std::isfinite(unit.X) ||
        !std::isfinite(unit.Y))
        return;
    Vector<float>& c0 = location.Contour.Point(0);
    Vector<float>& c1 = location.Contour.Point(1);
    Vector<float>& c2 = location.Contour.Point(2);
    Vector<float>& c3 = location.Contour.Point(3);
    // Corners 0 and 2 are opposite corners. Corner 1 shares Y with 0 and X with 2, and corner 3
    // shares X with 0. An axis with no anchor flag keeps its size.
    const float w = c2.X - c0.X;
    const float h = c2.Y - c0.Y;
    const float newW = w * scale.X;
    const float newH = h * scale.Y;

    // Take c0.X = 10, w = 80 and a scale of 1.5. Left keeps 10 and moves the right edge to 130.
    // HCenter moves each side by 20, giving -10 and 110. Right keeps the right edge and moves the
    // left to -30.
    if (flags & TextFlagAnchorLeft) {
        c1.X = c2.X = c0.X + newW;
    } else if (flags & TextFlagAnchorHCenter) {
        const float d = (newW - w) / 2;
        c0.X = c3.X = c0.X - d;
        c1.X = c2.X = c1.X + d;
    } else if (flags & TextFlagAnchorRight) {
        c0.X = c3.X = c1.X - newW;
    }

    if (flags & TextFlagAnchorTop) {
        c2.Y = c3.Y = c0.Y + newH;
    } else if (flags & TextFlagAnchorVCenter) {
        const float d = (newH - h) / 2;
        c0.Y = c1.Y = c0.Y - d;
        c2.Y = c3.Y = c2.Y + d;
    } else if (flags & TextFlagAnchorBottom) {
        c0.Y = c1.Y = c2.Y - newH;
    }

    // The position keeps its place inside the resized contour.
    const Vector<float> pos = Poly4ConvertToAbsPos(location.GetPoly(), unit);
    // The contour is shifted by how far the position moves, and the position then takes its old
    // local place in the new contour. Draw adds the position to the contour, so the anchored edges
    // stay where they were on screen.
    for (int i = 0; i < 4; ++i) {
        Vector<float>& point = location.Contour.Point(i);
        point = location.Pos + point - pos;
    }
    location.Pos = pos;
}

bool CTextObject::IsMappable() const
{
    const Vector<float> size = ContourSize(m_Poly);
    // Both ResetPoly and Draw divide by these sizes.
    return !IsFlat(m_Bound.Width, m_Bound.Height) && !IsFlat(size.X, size.Y);
}

void CTextObject::ResetPoly()
{
    if (!IsMappable()) return;
    const Vector<float> size = ContourSize(m_Poly);
    Location own = GetLocation();
    // The ratio is bound size over contour size. A 100 by 20 bound and a 50 by 10 contour give (2,
    // 2), so the contour becomes 100 by 20 and the text is drawn at one unit per pixel.
    Scale(own, Vector<float>(m_Bound.Width / size.X, m_Bound.Height / size.Y), m_TextFlags);
    m_Pos = own.Pos;
    m_Poly = own.Contour;
}

void CTextObject::Draw(graphics::CRenderer& renderer)
{
    // A flat bound or contour maps the text onto nothing (or from nothing).
    if (!IsVisible() || !IsMappable()) return;
    // The guard restores the blend mode, color and matrix when Draw returns.
    graphics::CRenderer::StateGuard state(renderer);
    if (m_Additive) renderer.SetBlendMode(graphics::CRenderer::BlendAdditive);

    const Vector<float> size = ContourSize(m_Poly);
    // Bound units are scaled to contour units.
    Matrix<float> m = MatrixScale(size.X / m_Bound.Width, size.Y / m_Bound.Height);
    // Each flip mirrors the axis and then shifts it back by the contour size, so the text stays
    // inside the contour.
    if (m_FlipFlags & FlipHorizontal) m = m * MatrixScale(-1, 1) * MatrixTranslation(size.X, 0);
    if (m_FlipFlags & FlipVertical) m = m * MatrixScale(1, -1) * MatrixTranslation(0, size.Y);
    const Vector<float>& c0 = m_Poly.Point(0);
    // Scaling and flipping come first, then the move to corner 0, the rotation and the move to the
    // position. The rotation therefore turns the contour about the position.
    m = m * MatrixTranslation(c0.X, c0.Y) * MatrixRotation(m_Angle) * MatrixTranslation(m_Pos.X, m_Pos.Y);
    renderer.ApplyMatrix(m);

    if (m_BackImage.Get()) {
        graphics::CRenderer::StateGuard back(renderer);
        // The inner guard keeps the back color tint off the text.
        renderer.SetColor(renderer.GetColor() * m_BackColor);
        // The bound is widened by the insets. A bound (0, 0, 100, 20) with insets of 5 gives (-5,
        // -5, 110, 30).
        const Rect<float> destination(m_Bound.X - m_Insets.Left, m_Bound.Y - m_Insets.Top,
                                      m_Bound.Width + m_Insets.Left + m_Insets.Right,
                                      m_Bound.Height + m_Insets.Top + m_Insets.Bottom);
        renderer.RenderTextureBox(m_BackImage.Get()->GetTexture(0), destination,
                                  Rect<int>(0, 0, m_BackImage.Get()->GetWidth(), m_BackImage.Get()->GetHeight()),
                                  graphics::Color(255, 255, 255, 255));
    }
    if (m_Font.Get()) {
        const graphics::Color none(0, 0, 0, 0);
        // Truncated toward zero, whereas UpdateSize rounds, so a fractional bound can lay out a
        // little differently when drawn.
        const Rect<int> box(TruncateToInt(m_Bound.X), TruncateToInt(m_Bound.Y), TruncateToInt(m_Bound.Width),
                            TruncateToInt(m_Bound.Height));
        renderer.RenderText(m_Font.Get(), m_Text.c_str(), box, GetLayoutFlags(), 0, m_Color, none, none, none, -1, -1);
    }
}

void CTextObject::Load(const core::CSettingsGroup& group, const LoadPathHelper& helper)
{
    const CClipValueReader reader(L"text object \"" + group.GetValueCopy(L"id") + L"\"");
    // An unknown id keeps whatever font was set before.
    SetFont(group.GetValueCopy(L"ft"));
    int flags = 0;
    reader.GetInt(group, L"tx_fl", flags);
    m_TextFlags = flags;
    // The four numbers are read as the first two points of a contour, the
    // rest missing: a value that is not numbers is logged and reads as zeros.
    Poly<4> bound;
    reader.GetPoly(group, L"bnd", bound);
    // Point 0 gives X and Y, and point 1 gives the width and height.
    SetBoundRect(Rect<float>(bound.Point(0).X, bound.Point(0).Y, bound.Point(1).X, bound.Point(1).Y), true);
    SetBackImage(ToNarrow(group.GetValueCopy(L"bk"), kSystemCodePage));
    // Starts as transparent black, not the member's opaque white.
    graphics::Color backColor(0, 0, 0, 0);
    reader.GetColor(group, L"bk_c", backColor);
    m_BackColor = backColor;
    Poly<4> insets;
    reader.GetPoly(group, L"ins", insets);
    m_Insets = Insets(insets.Point(0).X, insets.Point(0).Y, insets.Point(1).X, insets.Point(1).Y);
    CClipObject::Load(group, helper);
    // The text is set last, so UpdateSize measures with the loaded flags, font and bound. It then
    // resizes the contour and keys as they stand after the base load.
    SetText(group.GetValueCopy(L"tx"));
}

void CTextObject::SaveAttributes(CXmlElement& element) const
{
    CClipObject::SaveAttributes(element);
    element.AttrText("tx", m_InitialText);
    element.Attr("tx_fl", m_TextFlags);
    element.AttrText("ft", GetFontId());
    element.AttrText("bk", ToWide(m_BackImageId, kSystemCodePage));
    element.Attr("bk_c", XmlFormatColor(m_BackColor));
    // Written in the order Load reads them back.
    element.Attr("bnd", XmlFormatFloats(m_Bound.X, m_Bound.Y, m_Bound.Width, m_Bound.Height));
    element.Attr("ins", XmlFormatFloats(m_Insets.Left, m_Insets.Top, m_Insets.Right, m_Insets.Bottom));
}

}  // namespace vorn::misc::anim
