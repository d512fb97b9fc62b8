#include "tools/vorn-paint/WindowBackgroundPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kW = kWindowBackgroundWidth, kH = kWindowBackgroundHeight;
constexpr double kCorner = 12;  // radius of the rounded corners
constexpr double kBand = 13;    // the moulding's width
constexpr double kRosette = 8;  // the corner rosettes' radius, centred 11 px in
constexpr double kRuby = 3.4;
// The nine-slice middle column and band: the grain repeats across both.
constexpr double kTileWidth = kWindowBackgroundWidth / 3;
constexpr double kTileHeight = kWindowBackgroundHeight / 3;
constexpr double kPlank = kTileHeight / 2;

const Rgb kGoldDark{0.30, 0.18, 0.05}, kGold{0.80, 0.60, 0.22}, kGoldLight{1.0, 0.95, 0.70};

Rgb Gold(double light)
{
    return light < 0.6 ? Mix(kGoldDark, kGold, Clamp01(light) / 0.6)
                       : Mix(kGold, kGoldLight, Clamp01((light - 0.6) / 0.4));
}

// The moulding's cross-section, by distance from the outer edge: a rim, a
// groove and a round bead; returns how much the point faces the light.
double Moulding(double d, bool upperLeft)
{
    const double slope = d < 3.5 ? Cos(kPi * d / 3.5) : d < 4.5 ? 0 : Cos(kPi * (d - 4.5) / (kBand - 1 - 4.5));
    // Outward slopes face the light on the upper and left sides.
    const double facing = upperLeft ? slope : -slope;
    return 0.55 + 0.4 * facing - (d >= 3.5 && d < 4.5 ? 0.35 : 0);
}

Paint Panel(double x, double y, double d)
{
    const int plank = static_cast<int>(std::floor(y / kPlank));
    const double within = y - plank * kPlank;
    if (within < 1) return {Rgb{0.08, 0.04, 0.02}, 0.95};
    const double u = x / kTileWidth;
    const double wave = 0.5 * Sin(2 * kPi * u + (plank % 2) * 2.1) + 0.15 * Sin(2 * kPi * 3 * u + 1.1);
    const double grain = 0.5 + 0.5 * Sin(2 * kPi * (15 * y / kTileHeight + wave));
    const Rgb tone = plank % 2 == 0 ? Rgb{0.27, 0.16, 0.08} : Rgb{0.24, 0.14, 0.07};
    // The moulding casts a soft shadow on the panel.
    const double shadow = SmoothStep(kBand + 7, kBand, d);
    return {tone * ((0.82 + 0.18 * grain) * (1 - 0.45 * shadow)), 0.95};
}

Paint Shade(double x, double y)
{
    const double inside = InsideRoundedBox(x, y, kW, kH, kCorner);
    if (inside <= 0) return {};
    const double cx = x < kW / 2 ? 11 : kW - 11, cy = y < kH / 2 ? 11 : kH - 11;
    const double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    if (r < kRuby) {
        const double t = r / kRuby;
        const double light = 0.5 + 0.5 * ((cx - x) + (cy - y)) / (kRuby * 1.5) * (1 - t * t);
        return {Mix(Rgb{0.40, 0.03, 0.08}, Rgb{1.0, 0.55, 0.62}, Clamp01(light)), 1};
    }
    if (r < kRosette) {
        const double t = (r - kRuby) / (kRosette - kRuby);
        // Eight petals round the stone.
        const double c = (x - cx) / r, s = (y - cy) / r;
        const double c2 = c * c - s * s, s2 = 2 * c * s, c4 = c2 * c2 - s2 * s2, s4 = 2 * c2 * s2;
        const double petals = 0.5 + 0.5 * (c4 * c4 - s4 * s4);
        return {Gold(0.95 - 0.55 * t + 0.15 * petals - (t > 0.9 ? 0.4 : 0)), 1};
    }
    if (inside < 1) return {Rgb{0.13, 0.07, 0.03}, 1};
    if (inside < kBand) {
        const bool upperLeft = std::min(x, y) < std::min(kW - x, kH - y);
        return {Gold(Moulding(inside - 1, upperLeft)), 1};
    }
    if (inside < kBand + 1) return {Rgb{0.13, 0.07, 0.03}, 1};
    return Panel(x, y, inside);
}

}  // namespace

platform::gfx::Image PaintWindowBackground()
{
    return PaintSampled(kWindowBackgroundWidth, kWindowBackgroundHeight, 4, Shade);
}

}  // namespace vorn::paint
