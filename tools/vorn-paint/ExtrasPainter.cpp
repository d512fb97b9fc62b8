#include "tools/vorn-paint/ExtrasPainter.h"

#include <cmath>

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

platform::gfx::Image PaintScrollArrowStripAcross(ArrowDirection direction)
{
    const platform::gfx::Image upright = PaintScrollArrowStrip(direction);
    const uint32_t cell = upright.height;
    platform::gfx::Image across = upright;
    // Mirroring each cell on its diagonal turns up into left and down into right.
    for (uint32_t first = 0; first < upright.width; first += cell)
        for (uint32_t y = 0; y < cell; ++y)
            for (uint32_t x = 0; x < cell; ++x)
                across.pixels[size_t(y) * across.width + first + x] = upright.At(first + y, x);
    return across;
}

platform::gfx::Image PaintDarkOverlay()
{
    // Nearly black, a little less so towards the middle, so the room shows faintly.
    return PaintSampled(256, 192, 1, [](double x, double y) {
        const double dx = (x - 128) / 128, dy = (y - 96) / 96;
        const double edge = Clamp01(std::sqrt(dx * dx + dy * dy) / 1.4);
        return Paint{Rgb{0.02, 0.02, 0.05}, Mix(0.9, 0.98, edge)};
    });
}

platform::gfx::Image PaintFlashlight()
{
    return PaintSampled(64, 64, 4, [](double x, double y) {
        const double r = std::sqrt((x - 32) * (x - 32) + (y - 32) * (y - 32));
        return Paint{Rgb{0, 0, 0}, SmoothStep(16, 28, r)};
    });
}

platform::gfx::Image PaintStar()
{
    // Inside the star when inside the pentagon of its inner points or one of its five tips.
    return PaintSampled(32, 32, 4, [](double x, double y) {
        const double cx = 16, cy = 17, outer = 15, inner = 6;
        double px[10], py[10];
        for (int i = 0; i < 10; ++i) {
            const double angle = -kPi / 2 + i * kPi / 5;
            const double radius = i % 2 ? inner : outer;
            px[i] = cx + radius * Cos(angle);
            py[i] = cy + radius * Sin(angle);
        }
        // Crossing count over the ten edges of the star's outline.
        bool inside = false;
        for (int i = 0, j = 9; i < 10; j = i++)
            if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
                inside = !inside;
        if (!inside) return Paint{};
        const double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return Paint{Mix(Rgb{1.0, 0.97, 0.70}, Rgb{0.95, 0.70, 0.15}, Clamp01(r / outer)), 1};
    });
}

}  // namespace vorn::paint
