/*
 * Draws the debug editor's small pictures, each as a lambda from a point to a Paint that
 * PaintSampled evaluates over the picture. Most are built from Framed boxes, a fill inside a
 * one-pixel kDark rim, tested in order so that the first shape covering a point decides its
 * colour. The tree mark and key point are strips: they pick their frame from x and draw it in
 * local coordinates.
 */
#include "tools/vorn-paint/EditorPainter.h"

#include <algorithm>
#include <cmath>

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

const Rgb kDark{0.10, 0.08, 0.06};

bool InBox(double x, double y, double x0, double y0, double x1, double y1)
{
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// A filled box with a dark rim one pixel wide.
Paint Framed(double x, double y, double x0, double y0, double x1, double y1, Rgb fill)
{
    if (!InBox(x, y, x0, y0, x1, y1)) return Paint{};
    if (InBox(x, y, x0 + 1, y0 + 1, x1 - 1, y1 - 1)) return Paint{fill, 1};
    return Paint{kDark, 1};
}

}  // namespace

platform::gfx::Image PaintEditorIcon(EditorIcon kind)
{
    return PaintSampled(16, 16, 4, [kind](double x, double y) {
        switch (kind) {
        case EditorIcon::Level:
            // A stack of two pages.
            if (Framed(x, y, 5, 1, 15, 12, {}).alpha > 0) return Framed(x, y, 5, 1, 15, 12, Rgb{0.75, 0.75, 0.80});
            return Framed(x, y, 1, 4, 11, 15, Rgb{0.95, 0.95, 1.0});
        case EditorIcon::Scene: {
            // A framed picture with a hill.
            const Paint frame = Framed(x, y, 1, 2, 15, 14, Rgb{0.55, 0.80, 1.0});
            // The hill's top is y = 9 + 2 sin((x - 2) / 3): 9 at the left edge, dipping to 11 near
            // x = 6.7 and rising to about 7.5 at x = 14.
            if (frame.alpha > 0 && InBox(x, y, 2, 3, 14, 13) && y > 9 + 2 * std::sin((x - 2) / 3)) {
                return Paint{Rgb{0.30, 0.65, 0.25}, 1};
            }
            return frame;
        }
        case EditorIcon::Group:
            // A folder.
            if (InBox(x, y, 1, 3, 7, 5)) return Paint{Rgb{0.90, 0.70, 0.25}, 1};
            return Framed(x, y, 1, 5, 15, 14, Rgb{0.95, 0.78, 0.30});
        case EditorIcon::Image:
            return Framed(x, y, 2, 2, 14, 14, Rgb{0.85, 0.40, 0.35});
        case EditorIcon::Clip: {
            // A film strip: holes along both edges.
            const Paint strip = Framed(x, y, 2, 1, 14, 15, Rgb{0.35, 0.35, 0.40});
            // int(y) % 3 == 0 opens holes on pixel rows 3, 6, 9 and 12 of each edge column.
            const bool hole = (InBox(x, y, 3, 2, 5, 14) || InBox(x, y, 11, 2, 13, 14)) && int(y) % 3 == 0;
            if (strip.alpha > 0 && hole) return Paint{Rgb{0.95, 0.95, 0.90}, 1};
            return strip;
        }
        }
        return Paint{};
    });
}

platform::gfx::Image PaintEditorTreeMark()
{
    return PaintSampled(24, 12, 4, [](double x, double y) {
        const bool collapsed = x >= 12;
        // The right half is shifted onto the left half's coordinates, so both frames share one box
        // and bar; only the collapsed frame adds the upright.
        const double cx = collapsed ? x - 12 : x;
        const Paint box = Framed(cx, y, 1, 1, 11, 11, Rgb{0.95, 0.92, 0.85});
        if (box.alpha == 0) return box;
        const bool across = InBox(cx, y, 3, 5.5, 9, 6.5);
        const bool upright = collapsed && InBox(cx, y, 5.5, 3, 6.5, 9);
        return across || upright ? Paint{kDark, 1} : box;
    });
}

platform::gfx::Image PaintEditorHandle()
{
    return PaintSampled(8, 8, 4, [](double x, double y) { return Framed(x, y, 0, 0, 8, 8, Rgb{1, 1, 1}); });
}

platform::gfx::Image PaintEditorPivot()
{
    return PaintSampled(12, 12, 4, [](double x, double y) {
        const double r = std::sqrt((x - 6) * (x - 6) + (y - 6) * (y - 6));
        if (r < 1.5) return Paint{kDark, 1};
        if (r > 3.5 && r < 5.5) return Paint{r < 4.5 ? Rgb{1, 1, 1} : kDark, 1};
        return Paint{};
    });
}

platform::gfx::Image PaintEditorTurnCursor()
{
    return PaintSampled(24, 24, 4, [](double x, double y) {
        const double dx = x - 12, dy = y - 12;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double angle = std::atan2(dy, dx);
        // Three quarters of a ring, with an arrow head where it ends.
        const bool ring = r > 6 && r < 9 && angle > -kPi / 2;
        const double ax = x - 12, ay = y - 3.5;
        const bool head = ax >= 0 && ax < 5 && std::fabs(ay) < 5 - ax;
        if (!ring && !head) return Paint{};
        // The rim is the ring's inner and outer pixel bands plus a one-pixel band along the head's
        // slanted edges and tip.
        const bool rim = (ring && (r < 7 || r > 8)) || (head && (ax > 4 || std::fabs(ay) > 4 - ax));
        return Paint{rim ? kDark : Rgb{1, 1, 1}, 1};
    });
}

// The time line's key point: a diamond in the four states of a button strip,
// 12 x 20 each: gold, lighter under the pointer, orange-red selected, grey
// disabled.
platform::gfx::Image PaintEditorKeyPoint()
{
    static const Rgb kFills[] = {{0.95, 0.78, 0.35}, {1.0, 0.92, 0.60}, {0.95, 0.35, 0.10}, {0.60, 0.60, 0.60}};
    return PaintSampled(48, 20, 4, [](double x, double y) {
        const int state = std::min(3, int(x / 12));
        // This gives a diamond 5.5 px half-wide and 9.5 px half-high about the cell's centre. In
        // cell 2, (30, 12) gives 0.21 and is filled, while (30, 18) gives 0.84 and falls in the
        // rim band above 0.75.
        const double diamond = std::fabs(x - state * 12 - 6) / 5.5 + std::fabs(y - 10) / 9.5;
        if (diamond > 1) return Paint{};
        if (diamond > 0.75) return Paint{kDark, 1};
        return Paint{kFills[state], 1};
    });
}

}  // namespace vorn::paint
