#include "tools/vorn-paint/ControlsPainter.h"

#include <algorithm>
#include <cmath>

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr Rgb kRim{0.15, 0.08, 0.03};
constexpr Rgb kGold{1.0, 0.88, 0.52};
constexpr Rgb kWoodLight{0.62, 0.40, 0.20};
constexpr Rgb kWoodDark{0.34, 0.20, 0.09};
constexpr Rgb kGroove{0.12, 0.07, 0.03};

// The four states' tints of a wooden face: normal, over (lighter), pressed
// (darker), disabled (greyed).
Rgb StateFace(int state, double shade)
{
    const Rgb face = Mix(kWoodLight, kWoodDark, shade);
    switch (state) {
        case 1: return Mix(face, kGold, 0.3);
        case 2: return Mix(face, kRim, 0.35);
        case 3: {
            const double grey = (face.r + face.g + face.b) / 3;
            return Mix(face, Rgb{grey, grey, grey}, 0.8);
        }
        default: return face;
    }
}

// A rounded wooden key of w x h with a dark rim and a gilded edge.
Paint Key(double x, double y, double w, double h, int state)
{
    const double inside = InsideRoundedBox(x, y, w, h, 3);
    if (inside <= 0) return {};
    if (inside < 1) return {kRim, 1};
    if (inside < 2) return {state == 3 ? Rgb{0.5, 0.5, 0.5} : kGold, 1};
    return {StateFace(state, y / h), 1};
}

// Inside the triangle pointing up or down, centred in w x h.
bool InArrow(double x, double y, double w, double h, bool up)
{
    const double cx = w / 2, half = w * 0.28, top = h * 0.32, bottom = h * 0.68;
    if (y < top || y > bottom) return false;
    const double t = up ? (y - top) / (bottom - top) : (bottom - y) / (bottom - top);
    return std::fabs(x - cx) <= half * t;
}

template <typename Cell>
platform::gfx::Image Strip(int cellWidth, int height, Cell cell)
{
    return PaintSampled(cellWidth * 4, height, 4, [cellWidth, cell](double x, double y) {
        const int state = std::min(3, int(x / cellWidth));
        return cell(x - state * cellWidth, y, state);
    });
}

platform::gfx::Image ArrowKeys(int size, bool up)
{
    return Strip(size, size, [size, up](double x, double y, int state) {
        const Paint key = Key(x, y, size, size, state);
        if (key.alpha > 0 && InArrow(x, y, size, size, up))
            return Paint{state == 3 ? Rgb{0.35, 0.35, 0.35} : Rgb{1.0, 0.93, 0.75}, 1};
        return key;
    });
}

}  // namespace

platform::gfx::Image PaintScrollArrowStrip(ArrowDirection direction)
{
    return ArrowKeys(16, direction == ArrowDirection::Up);
}

platform::gfx::Image PaintScrollThumbStrip()
{
    return Strip(12, 16, [](double x, double y, int state) { return Key(x, y, 12, 16, state); });
}

platform::gfx::Image PaintScrollTrack()
{
    return PaintSampled(16, 32, 4, [](double x, double y) {
        const double inside = InsideRoundedBox(x, y, 16, 32, 4);
        if (inside <= 0) return Paint{};
        if (inside < 1) return Paint{kRim, 1};
        return Paint{Mix(kGroove, kWoodDark, SmoothStep(1, 8, std::min(x, 16 - x)) * 0.4), 0.95};
    });
}

platform::gfx::Image PaintComboButtonStrip()
{
    return ArrowKeys(24, false);
}

platform::gfx::Image PaintCheckBox()
{
    return PaintSampled(20, 20, 4, [](double x, double y) {
        const double inside = InsideRoundedBox(x, y, 20, 20, 3);
        if (inside <= 0) return Paint{};
        if (inside < 1) return Paint{kRim, 1};
        if (inside < 2) return Paint{kGold, 1};
        return Paint{Mix(Rgb{0.98, 0.93, 0.80}, Rgb{0.85, 0.76, 0.58}, y / 20), 1};
    });
}

platform::gfx::Image PaintCheckMark()
{
    // Two strokes: down to the lower left third, then up to the right.
    return PaintSampled(14, 14, 4, [](double x, double y) {
        const auto distance = [x, y](double ax, double ay, double bx, double by) {
            const double dx = bx - ax, dy = by - ay;
            const double t = Clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
            return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
        };
        const double d = std::min(distance(2, 7.5, 5.5, 11), distance(5.5, 11, 12, 2.5));
        if (d > 1.8) return Paint{};
        return Paint{Rgb{0.45, 0.10, 0.05}, 1};
    });
}

platform::gfx::Image PaintSliderTrack()
{
    // A dark groove with a gilded edge, which shows on the dialogs' dark wood.
    return PaintSampled(200, 12, 4, [](double x, double y) {
        const double inside = InsideRoundedBox(x, y - 2, 200, 8, 4);
        if (inside <= 0) return Paint{};
        if (inside < 1) return Paint{kRim, 1};
        if (inside < 2) return Paint{kGold, 1};
        return Paint{Mix(kGroove, kWoodDark, 0.3), 1};
    });
}

platform::gfx::Image PaintSliderKnob()
{
    return PaintSampled(14, 24, 4, [](double x, double y) { return Key(x, y, 14, 24, 0); });
}

platform::gfx::Image PaintListBack()
{
    return PaintSampled(32, 32, 4, [](double x, double y) {
        const double inside = InsideRoundedBox(x, y, 32, 32, 5);
        if (inside <= 0) return Paint{};
        if (inside < 1) return Paint{kRim, 1};
        if (inside < 2) return Paint{kWoodLight, 1};
        return Paint{Rgb{0.17, 0.10, 0.05}, 0.92};
    });
}

// The list's back for a list that opens over other controls: opaque, so
// that nothing under it shows through, with a gilded edge.
platform::gfx::Image PaintDropListBack()
{
    return PaintSampled(32, 32, 4, [](double x, double y) {
        const double inside = InsideRoundedBox(x, y, 32, 32, 3);
        if (inside <= 0) return Paint{};
        if (inside < 1) return Paint{kRim, 1};
        if (inside < 2) return Paint{kGold, 1};
        return Paint{Rgb{0.17, 0.10, 0.05}, 1};
    });
}

// A thin upright bar with soft sides, in the light cream of the edits' text,
// outlined dark so that it shows on light backgrounds too.
platform::gfx::Image PaintCaret()
{
    return PaintSampled(4, 20, 4, [](double x, double y) {
        if (y < 0.5 || y > 19.5) return Paint{};
        const double d = std::fabs(x - 2);
        if (d < 1) return Paint{Rgb{1.0, 0.93, 0.75}, 1};
        if (d < 2) return Paint{kRim, 0.6};
        return Paint{};
    });
}

// The marked row of a table: the list's back in a warm red-brown with a
// gilded edge, dark enough for the light text over it.
platform::gfx::Image PaintRowMark()
{
    return PaintSampled(32, 32, 4, [](double x, double y) {
        const double inside = InsideRoundedBox(x, y, 32, 32, 5);
        if (inside <= 0) return Paint{};
        if (inside < 1) return Paint{kRim, 1};
        if (inside < 2) return Paint{kGold, 1};
        return Paint{Rgb{0.42, 0.14, 0.05}, 0.95};
    });
}

}  // namespace vorn::paint
