#include "tools/vorn-paint/ButterflyPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kAxis = kButterflySide / 2.0;
// How far the wings are spread in each frame: 1 flat open, 0 edge on.
constexpr double kSpread[kButterflyFrames] = {1.0, 0.62, 0.25, 0.62};

const Rgb kDark{0.1, 0.07, 0.06};

double Ellipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return std::sqrt(u * u + v * v);
}

// Distance from the point to the segment a-b.
double ToSegment(Point a, Point b, double x, double y)
{
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double t = Clamp01(((x - a.x) * vx + (y - a.y) * vy) / (vx * vx + vy * vy));
    const double dx = x - (a.x + t * vx), dy = y - (a.y + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// One wing pair in the wing's own space: wx runs outwards from the body, wy
// down; the upper wing is the larger.
Paint Wing(double wx, double wy, double spread)
{
    const double upper = Ellipse(wx, wy, 11, 18, 12, 10);
    const double lower = Ellipse(wx, wy, 8.5, 31, 8.5, 7.5);
    const double r = std::min(upper, lower);
    if (r >= 1 || wx < 0) return {};
    Rgb colour = Mix(Rgb{0.62, 0.24, 0.05}, Rgb{0.98, 0.58, 0.12}, SmoothStep(0, 9, wx));
    if (r > 0.74) {
        colour = kDark;
        const Point spots[] = {{19, 11.5}, {21.5, 16}, {21, 21}, {13, 36}};
        for (const Point& spot : spots)
            if (Ellipse(wx, wy, spot.x, spot.y, 1.3, 1.3) < 1) colour = Rgb{0.98, 0.96, 0.9};
    } else if (std::fabs(upper - 0.45) < 0.05 && wy < 20) {
        colour = colour * 0.7;  // a vein round the middle of the upper wing
    }
    // Tilted away from the light, the wings darken as they close.
    return {colour * (0.7 + 0.3 * spread), 1};
}

Paint Shade(double x, double y, double spread)
{
    const double dx = x - kAxis;
    // Head, body and antennae cover the wings.
    if (Ellipse(x, y, kAxis, 13, 2.6, 2.6) < 1) return {Rgb{0.14, 0.11, 0.1}, 1};
    if (Ellipse(x, y, kAxis, 26, 2.2, 11) < 1) {
        const double light = 1.0 + 0.8 * SmoothStep(1.5, 0, std::fabs(dx + 0.7));
        return {Rgb{0.16, 0.12, 0.1} * light, 1};
    }
    for (double side : {-1.0, 1.0}) {
        const Point tip{kAxis + side * 6, 4};
        if (ToSegment({kAxis + side * 1, 12}, tip, x, y) < 0.6 || Ellipse(x, y, tip.x, tip.y, 1.3, 1.3) < 1)
            return {kDark, 1};
    }
    return Wing(std::fabs(dx) / spread, y, spread);
}

}  // namespace

platform::gfx::Image PaintButterfly()
{
    platform::gfx::Image strip;
    strip.width = kButterflySide * kButterflyFrames;
    strip.height = kButterflySide;
    strip.pixels.assign(size_t(strip.width) * strip.height, 0);
    for (int frame = 0; frame < kButterflyFrames; ++frame) {
        const double spread = kSpread[frame];
        const platform::gfx::Image one = PaintSampled(kButterflySide, kButterflySide, 4,
                                                      [spread](double x, double y) { return Shade(x, y, spread); });
        for (int y = 0; y < kButterflySide; ++y)
            for (int x = 0; x < kButterflySide; ++x)
                strip.pixels[size_t(y) * strip.width + frame * kButterflySide + x] =
                    one.pixels[size_t(y) * kButterflySide + x];
    }
    return strip;
}

}  // namespace vorn::paint
