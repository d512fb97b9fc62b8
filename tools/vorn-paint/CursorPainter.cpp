/*
 * Draws the four mouse cursors: each shape is a function from a point to a Paint, which
 * PaintCursor passes to PaintSampled for a kCursorSide-square picture. Shapes are signed
 * distances, negative inside, to polygons, capsules and rounded boxes. Outlined turns a distance
 * into the fill, a kInk rim kOutline wide just outside the shape, or nothing. All shapes are
 * placed about kHot, the centre.
 */
#include "tools/vorn-paint/CursorPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kHot = kCursorSide / 2;
constexpr double kOutline = 1.4;

const Rgb kInk{0.16, 0.08, 0.03};

// Gold lit from the upper left of the cursor's own extent.
Rgb Gold(double x, double y, double size)
{
    // t grows down and to the right of the hot spot and is clamped. With size 22, a point 11 px
    // right and 11 px down gives t = 1, the darkest gold, while points up and left of kHot stay
    // lightest.
    const double t = Clamp01(((x - kHot) + (y - kHot)) / size);
    return Mix(Rgb{1.0, 0.94, 0.66}, Rgb{0.78, 0.55, 0.18}, t);
}

// Fills a shape given by its signed distance, with an outline round it.
Paint Outlined(double distance, Rgb fill)
{
    if (distance < 0) return {fill, 1};
    if (distance < kOutline) return {kInk, 1};
    return {};
}

double Capsule(Point a, Point b, double radius, double x, double y)
{
    return SegmentDistance(a, b, x, y) - radius;
}

Paint Pointer(double x, double y)
{
    constexpr double k = 1.15;
    const Point arrow[] = {{kHot, kHot},
                           {kHot, kHot + 17 * k},
                           {kHot + 4 * k, kHot + 13.2 * k},
                           {kHot + 7 * k, kHot + 19.5 * k},
                           {kHot + 9.6 * k, kHot + 18.3 * k},
                           {kHot + 6.7 * k, kHot + 12.2 * k},
                           {kHot + 12 * k, kHot + 12.2 * k}};
    return Outlined(PolygonDistance(arrow, x, y), Gold(x, y, 22));
}

// Front to back, each with its own outline, so the fingers stand apart.
Paint Hand(double x, double y)
{
    const double hx = kHot, hy = kHot;
    struct Part {
        double distance;
        double shade;
    };
    // The index finger's capsule starts at hy + 2.6 with radius 2.6, so its top reaches hy and the
    // fingertip sits on the hot spot.
    const Part parts[] = {
        {Capsule({hx, hy + 2.6}, {hx, hy + 13}, 2.6, x, y), 0},
        {Capsule({hx + 5.2, hy + 10}, {hx + 5.2, hy + 15}, 2.5, x, y), 0.06},
        {Capsule({hx + 10, hy + 11.5}, {hx + 10, hy + 16}, 2.4, x, y), 0.12},
        {Capsule({hx + 14.4, hy + 13.5}, {hx + 14.4, hy + 17}, 2.2, x, y), 0.18},
        {Capsule({hx - 6.5, hy + 13.5}, {hx - 2, hy + 19.5}, 2.5, x, y), 0.1},
        {InsideRoundedBox(x - (hx - 2.8), y - (hy + 12), 19.6, 10.5, 4) * -1, 0.08},
    };
    // The first part whose fill or rim covers the point wins, so a nearer finger's rim is drawn
    // over the parts behind it; shade darkens the parts further back.
    for (const Part& part : parts) {
        const Paint paint = Outlined(part.distance, Gold(x, y, 24) * (1 - part.shade));
        if (paint.alpha > 0) return paint;
    }
    return {};
}

Paint Text(double x, double y)
{
    const double stem = Capsule({kHot, kHot - 10}, {kHot, kHot + 10}, 1.2, x, y);
    const double top = Capsule({kHot - 4.5, kHot - 10.5}, {kHot + 4.5, kHot - 10.5}, 1.2, x, y);
    const double bottom = Capsule({kHot - 4.5, kHot + 10.5}, {kHot + 4.5, kHot + 10.5}, 1.2, x, y);
    return Outlined(std::min(stem, std::min(top, bottom)), Rgb{1.0, 0.9, 0.6});
}

Paint Hourglass(double x, double y)
{
    const double capTop = -InsideRoundedBox(x - (kHot - 10), y - (kHot - 14), 20, 3.5, 1.5);
    const double capBottom = -InsideRoundedBox(x - (kHot - 10), y - (kHot + 10.5), 20, 3.5, 1.5);
    const double caps = std::min(capTop, capBottom);
    // The caps are tested first and filled without a rim, so they cover the glass where the two
    // meet.
    if (caps < 0) return {Gold(x, y, 20), 1};
    const Point glass[] = {{kHot - 8.5, kHot - 10.5}, {kHot + 8.5, kHot - 10.5}, {kHot + 1.4, kHot},
                           {kHot + 8.5, kHot + 10.5}, {kHot - 8.5, kHot + 10.5}, {kHot - 1.4, kHot}};
    const double distance = PolygonDistance(glass, x, y);
    if (distance < 0) {
        // Sand lies below kHot + 5, in a band of the upper bowl, and in a stream 1.2 px wide under
        // the waist; the rest of the glass is pale and partly transparent.
        const bool sand = y > kHot + 5 || (y > kHot - 6.5 && y < kHot - 2) || (std::fabs(x - kHot) < 0.6 && y > kHot);
        if (sand) return {Rgb{0.93, 0.70, 0.30}, 1};
        return {Rgb{0.80, 0.90, 0.95}, 0.55};
    }
    // Both distances are non-negative here, so Outlined can only give the ink rim or nothing, and
    // the empty fill is never painted.
    return Outlined(std::min(caps, distance), {});
}

}  // namespace

platform::gfx::Image PaintCursor(CursorShape shape)
{
    switch (shape) {
        case CursorShape::Pointer: return PaintSampled(kCursorSide, kCursorSide, 4, Pointer);
        case CursorShape::Hand: return PaintSampled(kCursorSide, kCursorSide, 4, Hand);
        case CursorShape::Text: return PaintSampled(kCursorSide, kCursorSide, 4, Text);
        case CursorShape::Hourglass: return PaintSampled(kCursorSide, kCursorSide, 4, Hourglass);
    }
    return {};
}

}  // namespace vorn::paint
