/*
 * Paints the study through one shading function, sampled 2 x 2 per pixel with every sample opaque.
 * Shade tries Desk, then DoorFrame, and each reports through its return value whether it wrote the
 * colour. Only if neither did is the point Wall above kFloor or Floor from there down, and Wall
 * hands the window's rectangle to Window. The desk's floor shadow and the Light factor come last,
 * over whichever layer won.
 */
#include "tools/vorn-paint/StudyPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kFloor = 250;  // where the wall meets the floor
constexpr double kWainscot = 178;
constexpr double kDeskLeft = 24, kDeskRight = 336, kDeskTop = 212, kDeskEdge = 228;
constexpr double kDoorLeft = 352, kDoorRight = 448, kDoorTop = 80, kDoorBottom = 256;
constexpr double kFrame = 8;
constexpr double kWindowLeft = 40, kWindowRight = 140, kWindowTop = 30, kWindowBottom = 130;

const Rgb kWood{0.42, 0.24, 0.12};
const Rgb kDarkWood{0.26, 0.14, 0.07};

double Grain(double x, double y, uint32_t seed)
{
    // The x scale is fifteen times smaller than the y scale, so the noise stretches into streaks
    // along x; the factor lies in [0.8, 1).
    return 0.8 + 0.2 * Fractal(x * 0.04, y * 0.6, 3, seed);
}

// A warm light from the upper left, falling off towards the right.
double Light(double x, double y)
{
    const double dx = (x - 120) / 420, dy = (y - 60) / 360;
    // The factor is 1.15 at (120, 60) and falls to 0.6 where the scaled distance reaches 1, for
    // example at (540, 60), staying 0.6 beyond.
    return 1.15 - 0.55 * Clamp01(std::sqrt(dx * dx + dy * dy));
}

Rgb Window(double x, double y)
{
    const double inX = x - kWindowLeft, inY = y - kWindowTop;
    const double w = kWindowRight - kWindowLeft, h = kWindowBottom - kWindowTop;
    // The frame and its cross.
    if (inX < 5 || inY < 5 || w - inX < 5 || h - inY < 5 || std::fabs(inX - w / 2) < 2 || std::fabs(inY - h / 2) < 2)
        return kWood * (0.9 + 0.2 * SmoothStep(5, 0, std::min(inX, inY)));
    Rgb sky = Mix(Rgb{0.05, 0.07, 0.2}, Rgb{0.16, 0.22, 0.42}, Clamp01(inY / h));
    // Stars on a coarse lattice.
    const int cx = static_cast<int>(std::floor(x / 7)), cy = static_cast<int>(std::floor(y / 7));
    // A 7 px cell holds a star when its hash exceeds 0.86; two more hashes place it 1 to 6 px into
    // the cell, and only points of that cell are lit by it.
    if (Hash(cx, cy, 11) > 0.86) {
        const double sx = cx * 7 + 1 + 5 * Hash(cx, cy, 12), sy = cy * 7 + 1 + 5 * Hash(cx, cy, 13);
        const double d = std::sqrt((x - sx) * (x - sx) + (y - sy) * (y - sy));
        sky = Mix(sky, Rgb{1, 1, 0.85}, SmoothStep(1.2, 0.2, d));
    }
    // The moon in the upper right pane.
    const double mx = x - 112, my = y - 52;
    if (mx * mx + my * my < 100) sky = Rgb{0.95, 0.93, 0.78};
    return sky;
}

Rgb Wall(double x, double y)
{
    if (x >= kWindowLeft && x < kWindowRight && y >= kWindowTop && y < kWindowBottom) return Window(x, y);
    if (y >= kWainscot) {
        // Panels with a rail on top.
        if (y < kWainscot + 4) return kDarkWood * 1.2;
        const double panel = std::fmod(x, 60);
        const bool rim = panel < 5 || panel > 55 || y < kWainscot + 10 || y > kFloor - 6;
        return kWood * ((rim ? 0.8 : 1.0) * Grain(x, y, 3));
    }
    // Striped paper.
    const double stripe = 0.5 + 0.5 * Sin(x * 2 * kPi / 16);
    return Mix(Rgb{0.22, 0.3, 0.22}, Rgb{0.28, 0.36, 0.26}, stripe) * (0.92 + 0.08 * Noise(x * 0.2, y * 0.2, 5));
}

Rgb Floor(double x, double y)
{
    const double plank = std::floor((y - kFloor) / 10);
    // Each 10 px row shifts its seams by 67 px, so with seams every 140 px row 0 has them at x 0
    // and 140, and row 1 at 73 and 213.
    const double seam = std::fmod(x + plank * 67, 140);
    if (std::fmod(y - kFloor, 10) < 1 || seam < 1) return kDarkWood * 0.7;
    return Mix(kWood, Rgb{0.5, 0.32, 0.16}, Hash(static_cast<int32_t>(plank), 0, 7)) *
           Grain(x, y + plank * 31, 9);
}

// The doorway's frame; the opening itself is dark.
bool DoorFrame(double x, double y, Rgb& colour)
{
    if (x < kDoorLeft - kFrame || x >= kDoorRight + kFrame || y < kDoorTop - kFrame || y >= kDoorBottom) return false;
    if (x >= kDoorLeft && x < kDoorRight && y >= kDoorTop) {
        colour = Rgb{0.05, 0.04, 0.03};
        return true;
    }
    const bool lit = x < kDoorLeft || y < kDoorTop;
    colour = kDarkWood * ((lit ? 1.25 : 0.9) * Grain(x, y, 4));
    return true;
}

bool Desk(double x, double y, Rgb& colour)
{
    if (x < kDeskLeft || x >= kDeskRight || y < kDeskTop) return false;
    if (y < kDeskEdge) {
        colour = Mix(kWood * 1.3, kWood, (y - kDeskTop) / (kDeskEdge - kDeskTop)) * Grain(y * 20, x * 0.05, 6);
        return true;
    }
    // The front: a drawer between two legs.
    if (y < kDeskEdge + 22) {
        colour = kWood * (0.85 * Grain(x, y, 8));
        if (std::fabs(x - 180) < 60 && std::fabs(y - (kDeskEdge + 11)) < 7) colour = colour * 1.15;
        if (std::fabs(x - 180) < 5 && std::fabs(y - (kDeskEdge + 11)) < 2) colour = Rgb{0.75, 0.62, 0.3};
        return true;
    }
    if (x < kDeskLeft + 12 || x >= kDeskRight - 12) {
        colour = kDarkWood * Grain(x, y, 10);
        // Legs run from the drawer down to y 294; below that the colour written here is ignored,
        // because false hands the point on to the floor.
        return y < 294;
    }
    return false;
}

Paint Shade(double x, double y)
{
    Rgb colour;
    if (!Desk(x, y, colour) && !DoorFrame(x, y, colour)) colour = y < kFloor ? Wall(x, y) : Floor(x, y);
    // The desk's shadow on the floor.
    Rgb desk;
    // Floor points from y 250 to 296 and x 28 to 346 that the desk does not cover, such as those
    // between its legs, are darkened to 0.7; desk only receives an unused colour.
    if (y >= kFloor && y < 296 && x > kDeskLeft + 4 && x < kDeskRight + 10 && !Desk(x, y, desk)) colour = colour * 0.7;
    return {colour * Light(x, y), 1};
}

}  // namespace

platform::gfx::Image PaintStudy()
{
    return PaintSampled(kStudyWidth, kStudyHeight, 2, Shade);
}

}  // namespace vorn::paint
