/*
 * Paints a fixed landscape by sampling a colour function at points on a 1024 x 768 board, with y
 * growing downwards. Scene chooses a base layer by height: Distance above the water line, Water
 * between the water line and the curved far shore, and Meadow below that. It then darkens shadow
 * ellipses and lets the trees, the house and the pines overwrite the base in order, so each later
 * one stands in front. Water samples Distance at a mirrored point, so sky, hills and far pines
 * reflect in the lake. PaintLandscape maps each output pixel onto the board, averages four Scene
 * samples and applies a wash, a grain and a darkening towards the corners.
 */
#include "tools/vorn-paint/LandscapePainter.h"

#include "tools/vorn-paint/PaintMath.h"

namespace vorn::paint {

namespace {

// The scene is laid out on a 1024 x 768 board.
constexpr double kWaterLine = 470;
// Board units; the sun's disc is drawn where the squared distance scaled by kSunRadius is below 1.
constexpr double kSunX = 760, kSunY = 215, kSunRadius = 36;

// Sky gradient stops: top of the board, 55% of the way down to the water line, and the horizon.
const Rgb kSkyTop{0.20, 0.33, 0.62};
const Rgb kSkyMiddle{0.55, 0.62, 0.80};
const Rgb kSkyHorizon{0.99, 0.80, 0.58};
const Rgb kSun{1.00, 0.96, 0.82};
const Rgb kHaze{0.93, 0.78, 0.66};

double Ridge(double x, double base, double scale, double phase, uint32_t seed)
{
    // Returns a height on the board, so subtracting lifts the ridge. The three sine weights sum to
    // 1, and scale sets how far the ridge rises above base.
    return base -
           scale * (0.55 * Sin(x * 0.0061 + phase) + 0.30 * Sin(x * 0.0157 + phase * 2.1) +
                    0.15 * Sin(x * 0.041 + phase * 0.7)) -
           scale * 0.35 * Fractal(x * 0.02, 0.5, 3, seed);
}

// The far shore of the lake, from the lake's left end to its right end.
double ShoreLine(double x)
{
    // 585 at the left edge, rising by 55 towards the right edge, with two small wobbles; the lake
    // lies between y 470 and this line.
    return 585 + 55 * SmoothStep(0, 1024, x) + 10 * Sin(x * 0.013 + 1.0) + 6 * Fractal(x * 0.03, 3.5, 3, 71);
}

Rgb Sky(double x, double y)
{
    // For example, y 235 gives t 0.5, which falls in the top-to-middle blend; y 300 gives about
    // 0.64, which falls in the middle-to-horizon blend.
    const double t = y / kWaterLine;
    Rgb sky = t < 0.55 ? Mix(kSkyTop, kSkyMiddle, SmoothStep(0, 0.55, t))
                       : Mix(kSkyMiddle, kSkyHorizon, SmoothStep(0.55, 1.0, t));
    // The sun's glow: a warm light that falls off with the square of the distance.
    const double dx = x - kSunX, dy = y - kSunY;
    // Squared distance in sun radii: 1 on the disc's edge. There the haze weight is 0.55 / 1.12,
    // about 0.49, and the warm addition is scaled by 1 / 2.5 = 0.4.
    const double d2 = (dx * dx + dy * dy) / (kSunRadius * kSunRadius);
    sky = Mix(sky, kHaze, 0.55 / (1.0 + d2 * 0.12));
    sky = sky + Rgb{0.25, 0.20, 0.10} * (1.0 / (1.0 + d2 * 1.5));
    // Clouds: stretched fractal noise, lit from below near the horizon.
    const double c = Fractal(x * 0.0045, y * 0.016, 5, 11);
    // Clouds sit only in a band that fades in between y 60 and 140 and fades out between 300 and
    // 420.
    const double band = SmoothStep(60, 140, y) * (1 - SmoothStep(300, 420, y));
    const double cloud = SmoothStep(0.50, 0.68, c) * band;
    const Rgb cloudColour = Mix(Rgb{0.98, 0.92, 0.90}, Rgb{0.95, 0.66, 0.58}, SmoothStep(120, 360, y));
    // The same noise sampled 6 units higher gives a lighter or darker underside depending on the
    // cloud shape above.
    const double shade = 0.85 + 0.15 * SmoothStep(0.5, 0.75, Fractal(x * 0.0045, (y - 6) * 0.016, 5, 11));
    sky = Mix(sky, cloudColour * shade, cloud * 0.85);
    // Drawn last, so the sun's disc covers any cloud over it.
    if (d2 < 1.0) sky = Mix(sky, kSun, SmoothStep(1.0, 0.9, d2));
    return sky;
}

// A small pine on the far shore: a cone of the given height above baseY.
bool InPine(double x, double y, double cx, double baseY, double h)
{
    if (y > baseY || y < baseY - h) return false;
    // t is 0 at the tip and 1 at the base; the fractional part of 3t repeats three times, widening
    // the cone in three tiers.
    const double t = (y - (baseY - h)) / h;  // 0 at the tip
    const double tiers = t * 3 - std::floor(t * 3);
    const double half = h * 0.22 * (0.35 + 0.65 * t) * (0.75 + 0.25 * tiers);
    return x > cx - half && x < cx + half;
}

// Everything above the water line, which the lake mirrors.
Rgb Distance(double x, double y)
{
    Rgb colour = Sky(x, y);
    struct Layer {
        double base, scale, phase;
        uint32_t seed;
        Rgb colour;
        double haze;
    };
    // Listed back to front; a later layer overwrites an earlier one wherever the point lies below
    // its ridge, so the nearest hill shows.
    static const Layer layers[] = {
        {395, 150, 0.3, 21, {0.42, 0.42, 0.62}, 0.45},
        {440, 80, 2.2, 31, {0.30, 0.42, 0.50}, 0.30},
        {462, 38, 4.0, 41, {0.22, 0.38, 0.28}, 0.12},
    };
    for (const Layer& layer : layers) {
        const double ridge = Ridge(x, layer.base, layer.scale, layer.phase, layer.seed);
        if (y < ridge) continue;
        // 0 on the ridge line and rising to the water line; deeper points get darker and less
        // hazy, with haze weight falling to half at the bottom.
        const double depth = SmoothStep(ridge, kWaterLine, y);
        const double grain = Fractal(x * 0.05, y * 0.12, 3, layer.seed + 5);
        Rgb hill = layer.colour * (0.92 + 0.16 * grain - 0.10 * depth);
        // Slopes facing the sun catch its light.
        const double slope = Ridge(x + 4, layer.base, layer.scale, layer.phase, layer.seed) - ridge;
        hill = hill * (1.0 + Clamp01(slope * 0.08) * 0.25);
        colour = Mix(hill, kHaze, layer.haze * (1 - 0.5 * depth));
    }
    // A row of pines along the far shore.
    for (int i = 0; i < 14; ++i) {
        // Fourteen pines spaced 31 apart from x 420, each jittered by up to 12 and given a height
        // between 18 and 32.
        const double cx = 420 + i * 31 + 12 * Hash(i, 1, 5);
        const double h = 18 + 14 * Hash(i, 2, 5);
        // The base sits one unit below the water line, so the cone reaches the lake with no gap;
        // the right half is lit 1.35 times brighter.
        if (InPine(x, y, cx, kWaterLine + 1, h)) {
            const Rgb pine{0.10, 0.24, 0.16};
            colour = x > cx ? pine * 1.35 : pine;
        }
    }
    return colour;
}

Rgb Water(double x, double y)
{
    // 0 at the water line and 1 at 200 units below it.
    const double depth = (y - kWaterLine) / 200.0;
    const double ripple = 2.5 * Sin(y * 0.9 + 3 * Noise(x * 0.02, y * 0.2, 61)) * (0.3 + depth);
    // Reflects about the water line: y 500 samples Distance at about 440. max keeps deep points
    // from sampling above the top of the board.
    const double mirrorY = 2 * kWaterLine - y + 1.5 * Noise(x * 0.05, y * 0.3, 62);
    Rgb colour = Distance(x + ripple, std::max(0.0, mirrorY));
    // Deeper water blends more towards the lake colour: at depth 0.65 (y 600) the weight is 0.15 +
    // 0.39 = 0.54.
    colour = Mix(colour * Rgb{0.82, 0.90, 0.95}, Rgb{0.16, 0.30, 0.42}, Clamp01(0.15 + depth * 0.6));
    // Wind streaks: long thin lines of lighter water.
    const double streak = Noise(x * 0.004, y * 0.35, 63);
    colour = colour + Rgb{0.10, 0.10, 0.10} * (SmoothStep(0.70, 0.85, streak) * 0.8);
    return colour;
}

Rgb Meadow(double x, double y, double shore)
{
    // The 1 added to the divisor keeps it from reaching zero where the shore reaches the bottom
    // edge.
    const double t = Clamp01((y - shore) / (768 - shore + 1));
    Rgb grass = Mix(Rgb{0.48, 0.62, 0.28}, Rgb{0.20, 0.38, 0.14}, SmoothStep(0, 1, t));
    const double blades = Noise(x * 0.9, y * 0.08, 81) * 0.6 + Noise(x * 0.05, y * 0.05, 82) * 0.4;
    grass = grass * (0.85 + 0.3 * blades);
    // Flowers scattered on a lattice of small cells.
    const double cell = 13;
    // Each 13-unit cell is hashed once, so all pixels in a cell agree on whether it has a flower
    // and where.
    const auto cx = static_cast<int32_t>(std::floor(x / cell)), cy = static_cast<int32_t>(std::floor(y / cell));
    // Flowers start 20 units below the shore, which keeps them off the sand band.
    if (Hash(cx, cy, 91) < 0.22 && y > shore + 20) {
        // The flower centre lies between 20% and 80% across the cell; its radius grows from 1.2 to
        // 2.8 down the meadow.
        const double fx = (cx + 0.2 + 0.6 * Hash(cx, cy, 92)) * cell, fy = (cy + 0.2 + 0.6 * Hash(cx, cy, 93)) * cell;
        const double r = 1.2 + 1.6 * t;
        if ((x - fx) * (x - fx) + (y - fy) * (y - fy) < r * r) {
            const double kind = Hash(cx, cy, 94);
            // Kind below 0.4 gives white, below 0.75 yellow, otherwise pink.
            grass = kind < 0.4 ? Rgb{0.97, 0.95, 0.88} : kind < 0.75 ? Rgb{0.98, 0.82, 0.25} : Rgb{0.90, 0.45, 0.60};
        }
    }
    // A band of sand where the meadow meets the water.
    return Mix(grass, Rgb{0.82, 0.74, 0.55}, SmoothStep(5, 0, y - shore));
}

bool InCircle(double x, double y, double cx, double cy, double r)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
}

// A leafy tree: a trunk and a crown of overlapping balls lit from the sun's side.
bool Tree(double x, double y, double cx, double baseY, double size, Rgb& colour)
{
    struct Ball {
        double dx, dy, r;
    };
    // Ball offsets and radii in units of size, measured up from the trunk's foot.
    static const Ball balls[] = {
        {0, -1.55, 0.62}, {-0.45, -1.15, 0.52}, {0.48, -1.10, 0.50}, {-0.12, -0.95, 0.55}, {0.20, -1.85, 0.42}};
    bool hit = false;
    double best = -1;
    for (const Ball& ball : balls) {
        const double bx = cx + ball.dx * size, by = baseY + ball.dy * size, r = ball.r * size;
        const double ux = (x - bx) / r, uy = (y - by) / r;
        const double d2 = ux * ux + uy * uy;
        if (d2 >= 1) continue;
        // uz is the sphere's height towards the viewer at this point; the ball with the largest uz
        // covers the others.
        const double uz = std::sqrt(1 - d2);
        if (uz + by * 0.0001 <= best) continue;
        best = uz;
        // Weighted towards positive ux and negative uy, so the upper right of each ball, the sun's
        // side, is lit.
        const double light = Clamp01(0.45 * ux - 0.55 * uy + 0.6 * uz);
        const double leaves = Noise(x * 0.35, y * 0.35, 101);
        colour = Mix(Rgb{0.10, 0.26, 0.10}, Rgb{0.50, 0.68, 0.25}, Clamp01(light * 0.85 + leaves * 0.3 - 0.1));
        hit = true;
    }
    // The trunk is tested only when no ball was hit, so the crown hides it.
    if (hit) return true;
    if (x > cx - size * 0.09 && x < cx + size * 0.09 && y > baseY - size * 0.9 && y < baseY) {
        colour = x > cx + size * 0.02 ? Rgb{0.45, 0.32, 0.20} : Rgb{0.30, 0.20, 0.12};
        return true;
    }
    return false;
}

// A tall pine in the foreground: three tiers and a trunk.
bool Pine(double x, double y, double cx, double baseY, double h, Rgb& colour)
{
    const double trunk = h * 0.1;
    // Trunk: 0.15h tall and 0.06h wide, tested first so it shows below the lowest tier.
    if (y < baseY && y > baseY - trunk * 1.5 && x > cx - h * 0.03 && x < cx + h * 0.03) {
        colour = Rgb{0.30, 0.20, 0.12};
        return true;
    }
    for (int tier = 0; tier < 3; ++tier) {
        // Tiers start every 0.25h and are 0.42h tall, so they overlap; the first match, the higher
        // tier, is drawn over the one below.
        const double top = baseY - h + tier * h * 0.25;
        const double bottom = top + h * 0.42;
        if (y < top || y > bottom) continue;
        // Half-width grows linearly from 0 at the tier's top to h times 0.20, 0.24 or 0.28 at its
        // bottom.
        const double half = (y - top) / (bottom - top) * h * (0.20 + tier * 0.04);
        if (x < cx - half || x > cx + half) continue;
        const double side = (x - cx) / (half + 1);
        colour = Mix(Rgb{0.07, 0.20, 0.12}, Rgb{0.22, 0.42, 0.22}, Clamp01(0.5 + side * 0.6));
        colour = colour * (0.85 + 0.3 * Noise(x * 0.4, y * 0.4, 111));
        return true;
    }
    return false;
}

// The cottage: a gabled front, a side wall, a tiled roof and a chimney.
bool House(double x, double y, Rgb& colour)
{
    static const Point gable[] = {{120, 650}, {120, 583}, {172, 538}, {224, 583}, {224, 650}};
    static const Point side[] = {{224, 583}, {318, 583}, {318, 650}, {224, 650}};
    static const Point roof[] = {{172, 532}, {268, 532}, {326, 588}, {224, 588}};
    static const Point trim[] = {{114, 587}, {172, 532}, {230, 587}, {224, 591}, {172, 543}, {120, 591}};
    // The chimney is tested first, so it stands in front of the roof; its top 5 units form a
    // darker cap.
    if (x > 280 && x < 296 && y > 518 && y < 560) {
        colour = x > 290 ? Rgb{0.45, 0.25, 0.20} : Rgb{0.62, 0.36, 0.28};
        if (y < 523) colour = Rgb{0.30, 0.18, 0.15};
        return true;
    }
    // Order of tests sets stacking: the trim over the roof, and the roof over the walls.
    if (InsidePolygon(trim, x, y)) {
        colour = Rgb{0.35, 0.18, 0.14};
        return true;
    }
    if (InsidePolygon(roof, x, y)) {
        // Tile rows every 7 units down from the ridge; the last 30% of each row darkens into the
        // next tile's edge.
        const double row = (y - 532) / 7.0;
        const double edge = row - std::floor(row);
        colour = Mix(Rgb{0.72, 0.28, 0.20}, Rgb{0.50, 0.18, 0.14}, SmoothStep(0.7, 1.0, edge));
        colour = colour * (0.9 + 0.2 * Noise(x * 0.3, y * 0.3, 121));
        return true;
    }
    const bool front = InsidePolygon(gable, x, y);
    if (!front && !InsidePolygon(side, x, y)) return false;
    colour = front ? Rgb{0.96, 0.90, 0.76} : Rgb{0.80, 0.72, 0.60};
    colour = colour * (0.93 + 0.1 * Noise(x * 0.2, y * 0.2, 122));
    // Door, windows with their crosses, a round window in the gable.
    if (front && x > 160 && x < 184 && y > 610) {
        colour = Rgb{0.42, 0.24, 0.14};
        if (InCircle(x, y, 179, 632, 1.6)) colour = Rgb{0.90, 0.80, 0.40};
        return true;
    }
    const bool window = (front && ((x > 131 && x < 151) || (x > 193 && x < 213)) && y > 600 && y < 625) ||
                        (!front && ((x > 240 && x < 264) || (x > 280 && x < 304)) && y > 598 && y < 626) ||
                        (front && InCircle(x, y, 172, 566, 8));
    if (!window) return true;
    // Frame bars run through the window centres (x 141, 203, 252, 292) and across at y 612, plus a
    // horizontal bar through the round window.
    const bool frame = std::fabs(x - 141) < 1.2 || std::fabs(x - 203) < 1.2 || std::fabs(x - 252) < 1.2 ||
                       std::fabs(x - 292) < 1.2 || std::fabs(y - 612) < 1.2 || (std::fabs(y - 566) < 1 && y < 575);
    // Window glow darkens from top to bottom over the side windows' 28-unit height.
    colour = frame ? Rgb{0.95, 0.93, 0.88} : Mix(Rgb{0.95, 0.78, 0.40}, Rgb{0.80, 0.55, 0.25}, (y - 598) / 28);
    return true;
}

Rgb Scene(double x, double y)
{
    Rgb colour;
    const double shore = ShoreLine(x);
    if (y < kWaterLine) colour = Distance(x, y);
    else if (y < shore) colour = Water(x, y);
    else colour = Meadow(x, y, shore);

    // Shadows on the grass, then the trees and the house in front.
    static const double shadows[][4] = {{392, 691, 62, 9}, {484, 677, 34, 6}, {905, 736, 42, 7},
                                        {975, 761, 36, 6}, {52, 701, 34, 6},  {230, 652, 105, 6}};
    // Ellipses with centre (s[0], s[1]) and radii s[2], s[3]; they darken only below the shore,
    // and overlapping ones multiply.
    for (const auto& s : shadows) {
        const double ux = (x - s[0]) / s[2], uy = (y - s[1]) / s[3];
        if (y > shore && ux * ux + uy * uy < 1) colour = colour * 0.78;
    }
    Rgb thing;
    // Later calls overwrite thing and colour, so the house covers the trees and the pines cover
    // everything drawn before them.
    if (Tree(x, y, 365, 690, 110, thing)) colour = thing;
    if (Tree(x, y, 470, 676, 62, thing)) colour = thing;
    if (House(x, y, thing)) colour = thing;
    if (Pine(x, y, 890, 735, 220, thing)) colour = thing;
    if (Pine(x, y, 960, 760, 180, thing)) colour = thing;
    if (Pine(x, y, 40, 700, 170, thing)) colour = thing;
    return colour;
}

}  // namespace

platform::gfx::Image PaintLandscape(int width, int height)
{
    platform::gfx::Image image;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.pixels.resize(static_cast<size_t>(width) * height);
    // Board units per pixel: at width 512, sx is 2, and pixel 10 samples at board x 20.5 and 21.5.
    const double sx = 1024.0 / width, sy = 768.0 / height;
    // Four samples a pixel smooth the edges; a patchy wash, a faint canvas grain and a
    // darkening towards the corners give the painted look.
    static const double offsets[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            Rgb sum;
            for (const auto& o : offsets) sum = sum + Scene((px + o[0]) * sx, (py + o[1]) * sy);
            Rgb colour = sum * 0.25;
            const double x = (px + 0.5) * sx, y = (py + 0.5) * sy;
            const double blotch = Fractal(x * 0.015, y * 0.015, 3, 131) - 0.5;
            const double grain = Noise(x * 0.7, y * 0.7, 132) - 0.5;
            // The wash and the grain scale brightness by up to about 4% and 1.25% respectively,
            // either way.
            colour = colour * (1.0 + blotch * 0.08 + grain * 0.025);
            const double vx = x / 1024 - 0.5, vy = y / 768 - 0.5;
            // 1 at the centre, falling to 0.825 at the corners, where vx and vy are both 0.5.
            colour = colour * (1.0 - 0.35 * (vx * vx + vy * vy));
            image.pixels[static_cast<size_t>(py) * width + px] = ToArgb(colour);
        }
    }
    return image;
}

}  // namespace vorn::paint
