#include "tools/vorn-paint/StudyObjectsPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

double Distance(double x, double y, double cx, double cy)
{
    return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
}

// Brass, brighter along the upper edge of a part centred at height cy.
Paint Brass(double y, double cy)
{
    return {Mix(Rgb{1.0, 0.86, 0.45}, Rgb{0.55, 0.38, 0.1}, Clamp01((y - cy + 4) / 8)), 1};
}

Paint Key(double x, double y)
{
    // The bow: a ring about (10, 12).
    const double r = Distance(x, y, 10, 12);
    if (r < 9 && r > 4.5) return Brass(y, 12);
    // The shaft and two bits hanging from its end.
    if (x >= 18 && x < 46 && std::fabs(y - 12) < 2) return Brass(y, 12);
    if (y >= 12 && y < 20 && ((x >= 38 && x < 41) || (x >= 43 && x < 46))) return Brass(y, 16);
    return {};
}

Paint Book(double x, double y)
{
    const double inside = InsideRoundedBox(x - 2, y - 4, 60, 34, 3);
    if (inside <= 0) return {};
    // Pages showing along the bottom and the right.
    if (y > 32 || x > 58) {
        const double line = 0.85 + 0.15 * Sin(y * 2 * kPi / 2.5);
        return {Rgb{0.93, 0.9, 0.8} * line, 1};
    }
    Rgb cover{0.6, 0.1, 0.1};
    if (x < 10) cover = cover * 0.75;                            // the spine
    if (std::fabs(y - 12) < 1 || std::fabs(y - 24) < 1) cover = Rgb{0.85, 0.7, 0.3};  // gilt bands
    return {cover * (0.9 + 0.1 * Noise(x * 0.5, y * 0.5, 31)), 1};
}

Paint Candle(double x, double y)
{
    const double dx = std::fabs(x - 12);
    // The holder: a dish and a short stem.
    if (y >= 50 && dx < 11 - (y - 50) * 0.2) return Brass(y, 51);
    if (y >= 46 && y < 50 && dx < 4) return Brass(y, 48);
    // The wax and the wick.
    if (y >= 20 && y < 46 && dx < 5) return {Mix(Rgb{1, 0.97, 0.88}, Rgb{0.8, 0.76, 0.66}, dx / 5), 1};
    if (y >= 16 && y < 20 && dx < 0.7) return {Rgb{0.1, 0.08, 0.06}, 1};
    // The flame: a teardrop over the wick, inside a soft glow.
    const double t = (y - 4) / 13;
    if (t >= 0 && t < 1 && dx < 3.2 * std::sqrt(t) * (1 - 0.3 * t)) {
        const double core = SmoothStep(0.3, 0.9, t) * SmoothStep(2, 0, dx);
        return {Mix(Rgb{1, 0.62, 0.12}, Rgb{1, 0.98, 0.85}, core), 1};
    }
    const double glow = 1 - Clamp01(Distance(x, y, 12, 13) / 11);
    if (glow <= 0) return {};
    return {Rgb{1, 0.8, 0.35}, 0.55 * glow * glow};
}

}  // namespace

platform::gfx::Image PaintKey()
{
    return PaintSampled(kKeyWidth, kKeyHeight, 4, Key);
}

platform::gfx::Image PaintBook()
{
    return PaintSampled(kBookWidth, kBookHeight, 4, Book);
}

platform::gfx::Image PaintCandle()
{
    return PaintSampled(kCandleWidth, kCandleHeight, 4, Candle);
}

}  // namespace vorn::paint
