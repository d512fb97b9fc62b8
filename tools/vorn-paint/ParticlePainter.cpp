/*
 * Paints the particle with one sample per pixel centre: alpha is the square of one minus the
 * distance from the middle over the half side, so it is zero from the inscribed circle outwards.
 */
#include "tools/vorn-paint/ParticlePainter.h"

#include "tools/vorn-paint/PaintMath.h"

namespace vorn::paint {

platform::gfx::Image PaintParticle()
{
    platform::gfx::Image image;
    image.width = kParticleSide;
    image.height = kParticleSide;
    image.pixels.assign(size_t(image.width) * image.height, 0);
    const double centre = kParticleSide / 2.0;
    for (int y = 0; y < kParticleSide; ++y)
        for (int x = 0; x < kParticleSide; ++x) {
            const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
            const double d = std::sqrt(dx * dx + dy * dy) / centre;
            // A squared fall-off keeps the core bright and the rim soft.
            const double falloff = 1.0 - Clamp01(d);
            const double alpha = falloff * falloff;
            // Halfway out alpha is 0.25, byte 64; pixels that round to byte 0 keep the cleared
            // value and stay fully transparent.
            if (ToByte(alpha) > 0) image.pixels[size_t(y) * image.width + x] = ToArgb({1, 1, 1}, alpha);
        }
    return image;
}

}  // namespace vorn::paint
