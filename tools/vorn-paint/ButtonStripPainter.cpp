#include "tools/vorn-paint/ButtonStripPainter.h"

#include "tools/vorn-paint/SampledPicture.h"

namespace vorn::paint {

namespace {

constexpr double kW = kButtonWidth, kH = kButtonHeight;
constexpr double kCorner = 9;  // radius of the rounded corners
constexpr double kRim = 5;     // the outline and the gilded rim, from the outer edge
// The nine-slice middle column and band.
constexpr double kTileLeft = kButtonWidth / 3;
constexpr double kTileWidth = kButtonWidth - 2 * kTileLeft;
constexpr double kTileHeight = kButtonHeight - 2 * (kButtonHeight / 3);

enum State { Normal, Over, Pressed, Disabled, Selected };

const Rgb kGoldDark{0.36, 0.22, 0.06}, kGold{0.82, 0.62, 0.23}, kGoldLight{1.0, 0.93, 0.62};

// Wavy grain along the plank, periodic across the middle column and band.
double Grain(double x, double y)
{
    const double u = (x - kTileLeft) / kTileWidth;
    const double wave = 0.6 * Sin(2 * kPi * u) + 0.18 * Sin(2 * kPi * 3 * u + 1.3);
    return 0.5 + 0.5 * Sin(2 * kPi * (5 * y / kTileHeight + wave));
}

Rgb Greyed(Rgb c)
{
    const double grey = 0.3 * c.r + 0.55 * c.g + 0.15 * c.b;
    return Mix(Rgb{grey, grey, grey}, c, 0.25);
}

Paint Shade(State state, double x, double y)
{
    const double inside = InsideRoundedBox(x, y, kW, kH, kCorner);
    if (inside <= 0) return {};
    const double alpha = state == Disabled ? 0.8 : 1;
    Rgb colour;
    if (inside < 1) {
        colour = Rgb{0.18, 0.09, 0.03};
    } else if (inside < kRim) {
        // A rounded bead lit from the upper left; pressed, the light falls on
        // the lower right instead, as if the button had sunk.
        const bool upperLeft = std::min(x, y) < std::min(kW - x, kH - y);
        const bool lit = state == Pressed ? !upperLeft : upperLeft;
        const double bead = Sin(kPi * (inside - 1) / (kRim - 1));
        double light = (lit ? 0.55 : 0.2) + 0.4 * bead;
        if (state == Over) light += 0.25;
        if (state == Selected) light += 0.4;
        colour =
            light < 0.5 ? Mix(kGoldDark, kGold, light / 0.5) : Mix(kGold, kGoldLight, Clamp01((light - 0.5) / 0.5));
    } else {
        const double grain = Grain(x, y);
        colour = Rgb{0.52, 0.32, 0.15} * (0.8 + 0.2 * grain);
        // A sheen on the top of the plank and a shadow at its foot, both
        // inside the corner bands; pressed, the top lies in shadow.
        const double top = SmoothStep(kRim + 6, kRim, y), foot = SmoothStep(kH - kRim - 6, kH - kRim, y);
        if (state == Pressed) {
            colour = colour * (0.78 - 0.2 * top);
        } else {
            colour = Mix(colour, Rgb{0.85, 0.62, 0.36}, 0.35 * top) * (1 - 0.18 * foot);
        }
        if (state == Over) colour = Mix(colour * 1.15, Rgb{1.0, 0.78, 0.42}, 0.12);
        if (state == Selected) colour = Mix(colour * 1.2, Rgb{1.0, 0.74, 0.36}, 0.25);
        // A thin dark line inside the rim.
        if (inside < kRim + 1) colour = colour * 0.55;
    }
    if (state == Disabled) colour = Greyed(colour) * 0.85;
    return {colour, alpha};
}

}  // namespace

platform::gfx::Image PaintButtonStrip()
{
    return PaintSampled(kButtonWidth * kButtonStates, kButtonHeight, 4, [](double x, double y) {
        const int state = std::min(static_cast<int>(x / kW), kButtonStates - 1);
        return Shade(static_cast<State>(state), x - state * kW, y);
    });
}

platform::gfx::Image PaintTabStrip()
{
    return PaintSampled(kButtonWidth * kButtonStates, kButtonHeight, 4, [](double x, double y) {
        const int state = std::min(static_cast<int>(x / kW), kButtonStates - 1);
        const State shown = state == Disabled ? Selected : static_cast<State>(state);
        Paint paint = Shade(shown, x - state * kW, y);
        if (shown == Normal) paint.colour = paint.colour * 0.8;
        return paint;
    });
}

}  // namespace vorn::paint
