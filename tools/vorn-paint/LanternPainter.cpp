#include "tools/vorn-paint/LanternPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kAxis = 32;
constexpr Point kFlame{32, 56};

// Blackened iron, lit from the left: lighter towards the left edge of a part
// spanning half-width hw about the axis.
Paint Iron(double x, double hw)
{
    const double across = Clamp01((x - (kAxis - hw)) / (2 * hw));
    const double light = 1.35 - 0.8 * across + 0.5 * SmoothStep(0.12, 0.02, std::fabs(across - 0.22));
    return {Rgb{0.17, 0.14, 0.13} * light, 1};
}

double Distance(Point a, double x, double y)
{
    return std::sqrt((x - a.x) * (x - a.x) + (y - a.y) * (y - a.y));
}

// A teardrop: a round bottom under a point at (32, 45).
bool InFlame(double x, double y)
{
    if (Distance({kFlame.x, kFlame.y + 1}, x, y) < 4) return true;
    if (y < 45 || y > kFlame.y + 1) return false;
    const double t = (y - 45) / (kFlame.y + 1 - 45);
    return std::fabs(x - kFlame.x) < 4 * std::sqrt(t);
}

Paint Glass(double x, double y)
{
    const double d = Distance(kFlame, x, y) / 26;
    const double glow = (1 - Clamp01(d)) * (1 - Clamp01(d));
    if (InFlame(x, y)) {
        const double core = 1 - Clamp01(Distance({kFlame.x, kFlame.y + 1}, x, y) / 5.5);
        return {Mix(Rgb{1.0, 0.62, 0.16}, Rgb{1.0, 0.98, 0.86}, core), 1};
    }
    Rgb colour = Mix(Rgb{0.72, 0.34, 0.08}, Rgb{1.0, 0.88, 0.52}, glow);
    double alpha = 0.72 + 0.28 * glow;
    // A sheen down the left of the glass.
    const double sheen = SmoothStep(2.2, 0.4, std::fabs(x - 20));
    colour = Mix(colour, Rgb{1, 1, 0.92}, 0.45 * sheen);
    alpha = std::max(alpha, 0.85 * sheen);
    return {colour, alpha};
}

Paint Shade(double x, double y)
{
    const double dx = std::fabs(x - kAxis);
    // The ring and the stem that holds it.
    if (std::fabs(Distance({kAxis, 7}, x, y) - 4.5) < 1.6) return Iron(x, 6);
    if (y >= 11 && y < 13 && dx < 2) return Iron(x, 2);
    // The cap: a roof widening to a rim.
    if (y >= 13 && y < 23 && dx < 6 + (y - 13) * 1.6) return Iron(x, 22);
    if (y >= 23 && y < 26 && dx < 24) return Iron(x, 24);
    // The glass between four posts and two thin glazing bars.
    if (y >= 26 && y < 75 && dx < 18) {
        if (dx > 15.5) return Iron(x, 18);
        if (std::fabs(dx - 8.5) < 0.7) return {Rgb{0.2, 0.14, 0.1}, 0.9};
        return Glass(x, y);
    }
    // The base, narrowing to a knob.
    if (y >= 75 && y < 78 && dx < 23) return Iron(x, 23);
    if (y >= 78 && y < 85 && dx < 21 - (y - 78) * 0.6) return Iron(x, 21);
    if (Distance({kAxis, 87.5}, x, y) < 3.2) return Iron(x, 3.2);
    return {};
}

}  // namespace

platform::gfx::Image PaintLantern()
{
    return PaintSampled(kLanternWidth, kLanternHeight, 4, Shade);
}

}  // namespace vorn::paint
