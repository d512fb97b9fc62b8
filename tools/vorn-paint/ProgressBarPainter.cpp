#include "tools/vorn-paint/ProgressBarPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kW = kProgressWidth, kH = kProgressHeight;
constexpr double kCorner = 8;
constexpr double kRim = 4;      // the outline and the rim, from the outer edge
constexpr double kStripe = 18;  // three stripes to the middle column

double Inside(double x, double y)
{
    return InsideRoundedBox(x, y, kW, kH, kCorner);
}

Paint Frame(double x, double y)
{
    const double inside = Inside(x, y);
    if (inside <= 0) return {};
    if (inside < 1) return {Rgb{0.15, 0.08, 0.03}, 1};
    if (inside < kRim) {
        const bool upperLeft = std::min(x, y) < std::min(kW - x, kH - y);
        const double bead = Sin(kPi * (inside - 1) / (kRim - 1));
        const Rgb edge = upperLeft ? Rgb{0.80, 0.60, 0.22} : Rgb{0.50, 0.34, 0.10};
        return {Mix(edge, Rgb{1.0, 0.93, 0.62}, 0.5 * bead), 1};
    }
    // The groove lies in the shadow of its upper rim.
    const double shadow = SmoothStep(kRim + 5, kRim, y);
    return {Rgb{0.11, 0.06, 0.03} * (1 - 0.5 * shadow), 1};
}

Paint Fill(double x, double y)
{
    if (Inside(x, y) < kRim) return {};
    const double stripe = 0.5 + 0.5 * Sin(2 * kPi * (x + y) / kStripe);
    // Brightest a little above the middle, like a lit glass tube.
    const double across = std::fabs(y - kH * 0.4) / (kH * 0.5 - kRim);
    const Rgb amber = Mix(Rgb{1.0, 0.86, 0.45}, Rgb{0.78, 0.38, 0.06}, Clamp01(across));
    return {amber * (0.86 + 0.14 * stripe), 1};
}

}  // namespace

platform::gfx::Image PaintProgressFrame()
{
    return PaintSampled(kProgressWidth, kProgressHeight, 4, Frame);
}

platform::gfx::Image PaintProgressFill()
{
    return PaintSampled(kProgressWidth, kProgressHeight, 4, Fill);
}

}  // namespace vorn::paint
