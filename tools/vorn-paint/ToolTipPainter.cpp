/*
 * Shades the tool tip by distance inwards from its rounded outline: a dark 1 px line, a 2 px rim
 * that is light where the top or left edge is nearer, then a panel at alpha 0.9 whose sheen fades
 * out from y 3 to y 7.
 */
#include "tools/vorn-paint/ToolTipPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kW = kToolTipWidth, kH = kToolTipHeight;
constexpr double kCorner = 5;

Paint Shade(double x, double y)
{
    const double inside = InsideRoundedBox(x, y, kW, kH, kCorner);
    if (inside <= 0) return {};
    if (inside < 1) return {Rgb{0.15, 0.08, 0.03}, 1};
    if (inside < 3) {
        const bool upperLeft = std::min(x, y) < std::min(kW - x, kH - y);
        return {upperLeft ? Rgb{1.0, 0.88, 0.52} : Rgb{0.72, 0.52, 0.18}, 1};
    }
    // A faint sheen along the top, within the corner band.
    const double sheen = SmoothStep(7, 3, y);
    return {Mix(Rgb{0.17, 0.10, 0.05}, Rgb{0.34, 0.22, 0.11}, sheen), 0.9};
}

}  // namespace

platform::gfx::Image PaintToolTip()
{
    return PaintSampled(kToolTipWidth, kToolTipHeight, 4, Shade);
}

}  // namespace vorn::paint
