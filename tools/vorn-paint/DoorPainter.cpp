#include "tools/vorn-paint/DoorPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kW = kDoorWidth, kH = kDoorHeight;
constexpr double kArch = kW / 2;  // radius of the arch, centred at (kW / 2, kArch)

// Inside the arched outline.
bool InDoor(double x, double y)
{
    if (x < 0 || x >= kW || y >= kH) return false;
    if (y >= kArch) return true;
    const double dx = x - kW / 2, dy = y - kArch;
    return dx * dx + dy * dy < kArch * kArch;
}

Rgb Oak(double x, double y)
{
    return Rgb{0.5, 0.3, 0.15} * (0.78 + 0.22 * Fractal(x * 0.05, y * 0.5, 3, 21));
}

Paint Closed(double x, double y)
{
    // Two sunk panels: an arched one above, a square one below.
    const bool upper = x > 16 && x < kW - 16 && y > 30 && y < 100;
    const bool lower = x > 16 && x < kW - 16 && y > 112 && y < 162;
    Rgb colour = Oak(x, y);
    if (upper || lower) {
        const double top = upper ? 30 : 112;
        colour = colour * (y - top < 3 || x - 16 < 3 ? 0.7 : 0.92);
    }
    // The knob, lit from its upper left.
    const double kx = x - 80, ky = y - 110;
    if (kx * kx + ky * ky < 20) {
        const double shine = SmoothStep(3.5, 0, std::sqrt((kx + 1.2) * (kx + 1.2) + (ky + 1.2) * (ky + 1.2)));
        return {Mix(Rgb{0.6, 0.45, 0.15}, Rgb{1, 0.9, 0.55}, shine), 1};
    }
    // A darker rim all round.
    if (x < 3 || x > kW - 3 || y > kH - 3 || !InDoor(x, y + 3)) colour = colour * 0.65;
    return {colour, 1};
}

Paint Open(double x, double y)
{
    // The door's edge, swung in against the left of the frame.
    if (x < 14 + 0.04 * y && x < 20) return {Oak(x * 3, y) * 0.7, 1};
    // The corridor: a lamp far away, the floor rising towards it.
    const double dx = (x - 58) / 40, dy = (y - 70) / 90;
    const double glow = 1 - Clamp01(std::sqrt(dx * dx + dy * dy));
    Rgb colour = Mix(Rgb{0.08, 0.06, 0.05}, Rgb{0.95, 0.75, 0.4}, glow * glow);
    if (y > 120 + 0.2 * std::fabs(x - 58)) colour = Mix(colour, Rgb{0.3, 0.18, 0.09}, 0.6);
    return {colour, 1};
}

}  // namespace

platform::gfx::Image PaintDoor(bool open)
{
    return PaintSampled(kDoorWidth, kDoorHeight, 3, [open](double x, double y) {
        if (!InDoor(x, y)) return Paint{};
        return open ? Open(x, y) : Closed(x, y);
    });
}

}  // namespace vorn::paint
