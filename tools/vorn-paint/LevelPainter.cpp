/*
 * Paints the level's pictures, each by handing PaintSampled a function that returns a colour and
 * an alpha for a point in the picture's own units. Empty Paint values leave a point clear. Gold
 * and Wood are the shared materials. The box drawing repeats one cell by taking x modulo the cell
 * size, and the tagged key draws a tag over PaintKey's picture, copying only the tag's fully
 * opaque pixels.
 */
#include "tools/vorn-paint/LevelPainter.h"

#include "tools/vorn-paint/SampledPicture.h"
#include "tools/vorn-paint/StudyObjectsPainter.h"

namespace vorn::paint {

namespace {

Paint Gold(double t)
{
    // t at 0 gives bright gold and t at 1 dark gold; t is clamped, so callers may pass values
    // outside that range.
    return {Mix(Rgb{1.0, 0.86, 0.45}, Rgb{0.5, 0.34, 0.08}, Clamp01(t)), 1};
}

Rgb Wood(double x, double y, uint32_t seed)
{
    // Noise scaled 10 times finer in y than in x, so the grain streaks run along x.
    return Rgb{0.45, 0.27, 0.13} * (0.75 + 0.25 * Fractal(x * 0.04, y * 0.4, 3, seed));
}

Paint Quill(double x, double y)
{
    // A feather along a slightly rising line, its nib on the right.
    const Point a{4, 17}, b{44, 9};
    // along is the projection onto the shaft, 0 at a and 1 at b; points beyond either end are
    // clear.
    const double along =
        ((x - a.x) * (b.x - a.x) + (y - a.y) * (b.y - a.y)) / ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    const double across = SegmentDistance(a, b, x, y);
    if (along < 0 || along > 1) return {};
    // The nib, the last 18%, tapers from about 1.08 wide at 0.82 to nothing at the tip.
    if (along > 0.82) return across < 1.2 * (1 - along) * 5 ? Paint{Rgb{0.15, 0.12, 0.1}, 1} : Paint{};
    // The vane's half-width follows a half sine over the feathered part: 0 at both ends and 6 in
    // the middle.
    const double vane = 6 * Sin(along / 0.82 * kPi);
    if (across < 0.6) return {Rgb{0.95, 0.93, 0.85}, 1};
    if (across > vane) return {};
    const double barbs = 0.85 + 0.15 * Sin((x + y) * 2.2);
    return {Rgb{0.92, 0.9, 0.86} * barbs, 1};
}

Paint Drawer(double x, double y)
{
    // The drawer's floor seen from above inside its four sides.
    const double rim = std::min(std::min(x, kDrawerWidth - x), std::min(y, kDrawerHeight - y));
    if (rim < 10) return {Wood(x, y, 41) * (0.6 + 0.04 * rim), 1};
    // Coordinates are swapped, so the floor's grain runs across the sides' grain.
    return {Wood(y, x, 43) * 0.55, 1};
}

Paint Chest(bool open, double x, double y)
{
    // The body spans (4, 30) to (92, 70); the closed lid spans y 14 to 34 and the open one y 2 to
    // 30.
    const double body = InsideRoundedBox(x - 4, y - 30, 88, 40, 3);
    const double lid = open ? InsideRoundedBox(x - 4, y - 2, 88, 28, 6) : InsideRoundedBox(x - 4, y - 14, 88, 20, 6);
    const bool band = std::fabs(x - 20) < 3 || std::fabs(x - 76) < 3;
    // The body is tested before the lid, so where the closed lid overlaps it (y 30 to 34), the
    // body is drawn.
    if (body > 0) {
        // With the lid up, the top 6 units of the body show the dark inside.
        if (open && y < 36) return {Rgb{0.12, 0.08, 0.05}, 1};  // the dark inside
        if (band) return Gold((y - 30) / 40);
        // The lock plate in the middle of the front.
        if (!open && std::fabs(x - 48) < 6 && y > 32 && y < 46) return Gold((y - 32) / 14);
        return {Wood(x, y, 51), 1};
    }
    if (lid > 0) {
        if (band) return Gold(open ? (y - 2) / 28 : (y - 14) / 20);
        return {Wood(x, y, 53) * (open ? 0.8 : 1.0), 1};
    }
    return {};
}

Paint LevelFrame(double x, double y)
{
    // The frame has rounded outer corners; positive values mean inside, as the tests here use
    // them.
    const double outer = InsideRoundedBox(x, y, kLevelFrameWidth, kLevelFrameHeight, 20);
    if (outer <= 0) return {};
    // Negated, so the value is positive outside the opening; a point must be inside the outer box
    // and outside the opening.
    const double inner =
        -InsideRoundedBox(x - kLevelFrameBorder, y - kLevelFrameBorder, kLevelFrameWidth - 2 * kLevelFrameBorder,
                          kLevelFrameHeight - 2 * kLevelFrameBorder, 4);
    if (inner <= 0) return {};
    // Ridged gilding: bright where the moulding's curve faces the light.
    const double depth = std::min(outer, inner) / (kLevelFrameBorder / 2.0);
    // Depth 0 gives t 0, bright; depth 2/3, 8 units in, gives t 1, dark; the middle of the border
    // gives 0.5.
    return Gold(0.5 - 0.5 * Cos(Clamp01(depth) * kPi * 1.5) + 0.1 * Noise(x * 0.3, y * 0.3, 61));
}

Paint ObjectsBox(double x, double y)
{
    // x modulo the cell size, so every one of the six cells is drawn alike.
    const double cx = x - std::floor(x / kBoxCellSize) * kBoxCellSize;
    const double rim = InsideRoundedBox(cx - 2, y - 2, kBoxCellSize - 4, kBoxCellSize - 4, 6);
    if (rim <= 0) return {};
    // The 3 units inside each cell's rounded edge are gold; the rest of the cell is a
    // half-transparent dark fill.
    if (rim < 3) return Gold(rim / 3);
    return {Rgb{0.1, 0.07, 0.04}, 0.55};
}

Paint Vault(double x, double y)
{
    // Courses of stone blocks, every other course shifted by half a block,
    // and two dark arches standing on the floor.
    const double course = std::floor(y / 30);
    // 30-unit courses of 60-unit blocks; odd courses shift by 30. For example, y 45 is course 1,
    // so x 10 gives bx 40 and by 15.
    const double shift = std::fmod(course, 2.0) * 30;
    const double bx = std::fmod(x + shift, 60.0), by = std::fmod(y, 30.0);
    const double joint = std::min(std::min(bx, 60 - bx), std::min(by, 30 - by));
    const double grain = 0.8 + 0.2 * Fractal(x * 0.05, y * 0.05, 3, 71);
    Rgb colour = Rgb{0.42, 0.4, 0.37} * grain * (joint < 1.5 ? 0.55 : 1.0);
    for (const double cx : {120.0, 330.0}) {
        // Each arch is 120 wide, centred on cx, with a round top of radius 60 peaking at y 90 and
        // straight sides below y 150.
        const double dx = (x - cx) / 60, dy = y - 150;
        if (std::fabs(dx) < 1 && (dy > 0 || dx * dx + (dy / 60) * (dy / 60) < 1))
            colour = Rgb{0.08, 0.07, 0.06} * (0.8 + 0.2 * Noise(x * 0.2, y * 0.2, 73));
    }
    // The floor below y 270 overrides both the stones and the arches.
    if (y > 270) colour = Rgb{0.3, 0.27, 0.22} * (0.85 + 0.15 * Fractal(x * 0.1, y * 0.3, 2, 79));
    return {colour, 1};
}

Paint Coin(double x, double y)
{
    const double dx = x - kCoinSize / 2.0, dy = y - kCoinSize / 2.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    // Radius 11 about the centre (12, 12); the rim occupies radii 9 to 11.
    if (r > 11) return {};
    // A raised rim and a lighter face lit from the top left.
    if (r > 9) return Gold(0.2 + (dx + dy) / 30);
    return Gold(0.1 + (dx + dy) / 40 + 0.1 * Noise(x * 0.8, y * 0.8, 83));
}

}  // namespace

platform::gfx::Image PaintQuill()
{
    return PaintSampled(kQuillWidth, kQuillHeight, 4, Quill);
}

platform::gfx::Image PaintTaggedKey()
{
    platform::gfx::Image key = PaintKey();
    // A paper tag tied to the bow, over the key's left half.
    const platform::gfx::Image tag = PaintSampled(kKeyWidth, kKeyHeight, 4, [](double x, double y) {
        const double inside = InsideRoundedBox(x - 12, y - 3, 18, 11, 2);
        if (inside <= 0) return Paint{};
        // The string across the tag at y 8.5 is drawn 0.6 times as bright.
        return Paint{Rgb{0.95, 0.9, 0.72} * (std::fabs(y - 8.5) < 0.6 ? 0.6 : 1.0), 1};
    });
    for (size_t i = 0; i < key.pixels.size(); ++i)
        if (tag.pixels[i] >> 24 == 0xFF) key.pixels[i] = tag.pixels[i];
    return key;
}

platform::gfx::Image PaintDrawer()
{
    return PaintSampled(kDrawerWidth, kDrawerHeight, 2, Drawer);
}

platform::gfx::Image PaintChest(bool open)
{
    return PaintSampled(kChestWidth, kChestHeight, 4, [open](double x, double y) { return Chest(open, x, y); });
}

platform::gfx::Image PaintLevelFrame()
{
    return PaintSampled(kLevelFrameWidth, kLevelFrameHeight, 2, LevelFrame);
}

platform::gfx::Image PaintObjectsBox()
{
    return PaintSampled(kBoxCells * kBoxCellSize, kBoxCellSize, 2, ObjectsBox);
}

platform::gfx::Image PaintVault()
{
    return PaintSampled(kVaultWidth, kVaultHeight, 2, Vault);
}

platform::gfx::Image PaintCoin()
{
    return PaintSampled(kCoinSize, kCoinSize, 4, Coin);
}

}  // namespace vorn::paint
