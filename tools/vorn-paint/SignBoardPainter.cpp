#include "tools/vorn-paint/SignBoardPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kW = kSignBoardWidth, kH = kSignBoardHeight;
constexpr double kCorner = 7;  // radius of the rounded corners
constexpr double kFrame = 5;   // width of the frame
constexpr double kPlank = 20;  // the planks' seams lie on multiples of it
// The nine-slice middle column: from a third of the width, as wide as what is left.
constexpr double kTileLeft = kSignBoardWidth / 3;
constexpr double kTileWidth = kSignBoardWidth - 2 * kTileLeft;

const Rgb kPlankTones[] = {{0.55, 0.34, 0.17}, {0.50, 0.31, 0.15}, {0.57, 0.36, 0.19}};

// Distance inwards from the outline of the rounded rectangle (negative outside).
double Inside(double x, double y)
{
    const double cx = std::min(std::max(x, kCorner), kW - kCorner);
    const double cy = std::min(std::max(y, kCorner), kH - kCorner);
    if (cx == x || cy == y) return std::min(std::min(x, kW - x), std::min(y, kH - y));
    return kCorner - std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
}

// Wavy grain along the planks, periodic across the middle column.
double Grain(double x, double y, int plank)
{
    const double u = (x - kTileLeft) / kTileWidth;
    const double wave = 0.55 * Sin(2 * kPi * u) + 0.2 * Sin(2 * kPi * 3 * u + plank * 1.7);
    return 0.5 + 0.5 * Sin(2 * kPi * (y * 0.33 + wave + plank * 0.37));
}

Paint Shade(double x, double y)
{
    const double inside = Inside(x, y);
    if (inside <= 0) return {};
    if (inside < kFrame) {
        // A bevel: the frame's top and left face the light.
        const bool lit = std::min(x, y) < std::min(kW - x, kH - y);
        const double bevel = lit ? 1.25 : 0.72;
        return {Rgb{0.30, 0.17, 0.08} * (bevel * (0.85 + 0.15 * SmoothStep(0, kFrame, inside))), 1};
    }
    for (const Point nail : {Point{9, 9}, Point{kW - 9, 9}, Point{9, kH - 9}, Point{kW - 9, kH - 9}}) {
        const double dx = x - nail.x, dy = y - nail.y;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r < 2.4) {
            const double light =
                0.9 + 0.9 * SmoothStep(1.6, 0, std::sqrt((dx + 0.8) * (dx + 0.8) + (dy + 0.8) * (dy + 0.8)));
            return {Rgb{0.35, 0.34, 0.33} * light, 1};
        }
    }
    const int plank = y < kPlank ? 0 : y < 2 * kPlank ? 1 : 2;
    if (plank > 0 && y < plank * kPlank + 1) return {Rgb{0.2, 0.11, 0.05}, 1};
    // The top of each plank catches a little light.
    const double edge = 1 + 0.12 * SmoothStep(3, 1, y - plank * kPlank);
    return {kPlankTones[plank] * ((0.82 + 0.18 * Grain(x, y, plank)) * edge), 1};
}

}  // namespace

platform::gfx::Image PaintSignBoard()
{
    return PaintSampled(kSignBoardWidth, kSignBoardHeight, 4, Shade);
}

}  // namespace vorn::paint
