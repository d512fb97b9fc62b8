#include "quest/TexturePixel.h"

#include <cmath>

#include "core/Vector.h"
#include "graphics/Surface.h"
#include "graphics/Texture.h"

namespace hobe {

namespace {

bool ToPixelIndex(double value, int& index)
{
    const vorn::misc::Checked<int> whole = vorn::misc::CheckWhole<int>(value);
    index = whole.Value;
    return whole.IsExact();
}

// The surface of the first tile covering the pixel, as FindPixel looks it up.
vorn::graphics::CSurface* CoveringSurface(const vorn::graphics::CTexture& frame, int x, int y)
{
    for (const vorn::graphics::CTextureTile& tile : frame.GetTiles())
        if (tile.GetDestRect().IsContains(x, y)) return tile.GetSurface();
    return nullptr;
}

}  // namespace

bool ReadTexturePixel(const vorn::graphics::CTexture* frame, double u, double v, uint32_t& pixel)
{
    int x = 0, y = 0;
    if (!frame || !ToPixelIndex(u, x) || !ToPixelIndex(v, y)) return false;
    const uint32_t* found = frame->FindPixel(x, y);
    if (!found) {
        // The pixel copy caches the surface's pixels; making it changes no picture.
        vorn::graphics::CSurface* surface = CoveringSurface(*frame, x, y);
        if (!surface || surface->GetBuffer()) return false;
        surface->CreateBuffer();
        surface->LoadBuffer();
        found = frame->FindPixel(x, y);
        if (!found) return false;
    }
    pixel = *found;
    return true;
}

}  // namespace hobe
