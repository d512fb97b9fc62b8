/*
 * Builds an image widget that enables itself and takes mouse events only where the pixel it shows
 * has an alpha other than 0. Moves, presses and releases all go through IsOpaque, which tests the
 * frame shown at the animation's current time; presses and releases share one test. Load runs the
 * image widget's own load, then gives frame 0's tile surfaces pixel buffers.
 */
#include "quest/AlphaImageWidget.h"

#include "graphics/AnimatedTexture.h"
#include "graphics/Surface.h"
#include "graphics/Texture.h"
#include "gui/WidgetLoadPath.h"
#include "quest/TexturePixel.h"

namespace hobe {

using vorn::misc::Vector;

CAlphaImageWidget::CAlphaImageWidget() : CAlphaImageWidget(std::wstring(), std::wstring(), 0, 0) {}

CAlphaImageWidget::CAlphaImageWidget(const std::wstring& imageId, const std::wstring& id, unsigned layer,
                                     int broadcastMask)
    : CImageWidget(imageId, id, layer, broadcastMask)
{
    // Both constructors clear FlagDisabled, so the widget starts enabled whichever way it is
    // built.
    RemFlags(FlagDisabled);
}

CAlphaImageWidget::CAlphaImageWidget(const vorn::graphics::CImage& image, const std::wstring& id, unsigned layer,
                                     int broadcastMask)
    : CImageWidget(image, id, layer, broadcastMask)
{
    RemFlags(FlagDisabled);
}

bool CAlphaImageWidget::IsOpaque(const Vector<int>& pos) const
{
    const vorn::graphics::CAnimatedTexture* texture = GetImage().GetTexture();
    if (!texture) return false;
    uint32_t pixel = 0;
    // The top byte is read as alpha, so 0x01FFFFFF counts as opaque and 0x00FFFFFF does not; a
    // failed read counts as transparent.
    return ReadTexturePixel(texture->GetTexture(GetImage().GetTime()), pos.X, pos.Y, pixel) && (pixel >> 24) != 0;
}

bool CAlphaImageWidget::OnMouseMove(const Vector<int>& pos, int modifiers, bool broadcast)
{
    // When the base handling consumes the move, the pixel is not tested and the parent is not
    // told.
    if (CImageWidget::OnMouseMove(pos, modifiers, broadcast)) return true;
    if (broadcast || !IsOpaque(pos)) return false;
    if (vorn::gui::CBaseWidget* parent = GetParentWidget()) parent->OnChildAction(L"mouse_move", this);
    return true;
}

bool CAlphaImageWidget::OnMouseButton(const Vector<int>& pos, bool broadcast) const
{
    return !broadcast && IsOpaque(pos);
}

bool CAlphaImageWidget::OnMouseDown(const Vector<int>& pos, int, int, bool broadcast)
{
    return OnMouseButton(pos, broadcast);
}

bool CAlphaImageWidget::OnMouseUp(const Vector<int>& pos, int, int, bool broadcast)
{
    return OnMouseButton(pos, broadcast);
}

void CAlphaImageWidget::Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates)
{
    const vorn::gui::CWidgetLoadPath path(element, this);
    // A refused load path leaves the widget untouched, the base load included.
    if (path.IsRefused()) return;
    CImageWidget::Load(element, templates);
    const vorn::graphics::CAnimatedTexture* texture = GetImage().GetTexture();
    // Only frame 0's tiles are given buffers here.
    const vorn::graphics::CTexture* frame = texture ? texture->GetTexture(0) : nullptr;
    if (!frame) return;
    // Only missing copies are made: one already filled is never read back again.
    for (const vorn::graphics::CTextureTile& tile : frame->GetTiles()) {
        vorn::graphics::CSurface* surface = tile.GetSurface();
        if (!surface || surface->GetBuffer()) continue;
        surface->CreateBuffer();
        surface->LoadBuffer();
    }
}

}  // namespace hobe
