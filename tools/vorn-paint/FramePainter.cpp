/*
 * Renders the nine-slice frame as a palette image for EncodeGif. Height gives a height field: a
 * moulding profile by distance from the nearest outer edge, a rosette in each corner, or -1 in the
 * open centre. PaintFrame lights the field with slopes from neighbouring samples and maps the
 * brightness onto the palette's gold or ruby ramp, with outline pixels at the outer edge and the
 * moulding's inner edge.
 */
#include "tools/vorn-paint/FramePainter.h"

#include "tools/vorn-paint/PaintMath.h"

namespace vorn::paint {

namespace {

constexpr int kTransparent = 0;
// The palette is laid out as 0 transparent, 1 to 40 gold from dark to light, 41 to 56 ruby, and 57
// the outline. That makes 58 colours, which EncodeGif stores in a 64-entry table.
constexpr int kGoldFirst = 1, kGoldShades = 40;
constexpr int kRubyFirst = kGoldFirst + kGoldShades, kRubyShades = 16;
constexpr int kOutline = kRubyFirst + kRubyShades;
constexpr int kColours = kOutline + 1;

constexpr double kBand = 17;     // the moulding's width from the outer edge
constexpr double kRosette = 11;  // the corner rosettes' radius, centred 12 px in
constexpr double kRuby = 4.6;

// The moulding's cross-section: an outer rim, a groove, a round main bead
// and a small inner bead, by distance from the outer edge.
double Profile(double d)
{
    auto bump = [](double d, double from, double to, double height) {
        if (d <= from || d >= to) return 0.0;
        // t runs from -1 to 1 across a bump, making each one a half ellipse. The main bead peaks
        // at d = 8.75 with height 3.2, and the gap from 3.5 to 4.5 stays 0 as the groove.
        const double t = (d - from) / (to - from) * 2 - 1;
        return height * std::sqrt(1 - t * t);
    };
    return bump(d, 0, 3.5, 1.6) + bump(d, 4.5, 13, 3.2) + bump(d, 13, 17, 1.4);
}

struct Sample {
    double height;
    bool ruby;
};

Sample Height(double x, double y)
{
    const double d = std::min(std::min(x, y), std::min(kFrameSide - x, kFrameSide - y));
    Sample s{d < kBand ? Profile(d) : -1, false};
    // Rosettes sit in the corners, over the moulding.
    const double cx = x < kFrameSide / 2 ? 12 : kFrameSide - 12, cy = y < kFrameSide / 2 ? 12 : kFrameSide - 12;
    const double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    if (r < kRosette) {
        if (r < kRuby) {
            s = {4.5 + 2.5 * std::sqrt(1 - (r / kRuby) * (r / kRuby)), true};
        } else {
            // A ring of twelve petals round the stone: cos(12 a) from cos(a)
            // by the recurrence cos((n+1)a) = 2 cos(a) cos(na) - cos((n-1)a).
            const double c = (x - cx) / r;
            double previous = 1, current = c;
            for (int n = 1; n < 12; ++n) {
                const double following = 2 * c * current - previous;
                previous = current;
                current = following;
            }
            const double petals = 0.5 + 0.5 * current;
            const double t = (r - kRuby) / (kRosette - kRuby);
            // Across the ring t runs from 0 to 1: the height starts at 4.0 beside the stone and
            // falls to 2.5 at the rim, so rosettes stay above the 0.2 outline threshold.
            s = {4.0 + 1.2 * Sin(t * kPi) * (0.6 + 0.4 * petals) - 1.5 * t * t, false};
        }
    }
    return s;
}

uint32_t Pack(Rgb c)
{
    // Keeps the low 24 bits, the 0xRRGGBB form in which EncodeGif reads palette entries.
    return ToArgb(c) & 0xFFFFFFu;
}

}  // namespace

IndexedImage PaintFrame()
{
    IndexedImage image;
    image.width = kFrameSide;
    image.height = kFrameSide;
    image.transparent = kTransparent;
    image.palette.resize(kColours);
    image.palette[kTransparent] = 0xFF00FF;
    for (int i = 0; i < kGoldShades; ++i) {
        const double t = static_cast<double>(i) / (kGoldShades - 1);
        const Rgb dark{0.30, 0.18, 0.05}, middle{0.80, 0.60, 0.22}, light{1.00, 0.95, 0.70};
        image.palette[kGoldFirst + i] =
            Pack(t < 0.6 ? Mix(dark, middle, t / 0.6) : Mix(middle, light, (t - 0.6) / 0.4));
    }
    for (int i = 0; i < kRubyShades; ++i) {
        const double t = static_cast<double>(i) / (kRubyShades - 1);
        const Rgb dark{0.30, 0.02, 0.06}, middle{0.85, 0.10, 0.22}, light{1.00, 0.80, 0.85};
        image.palette[kRubyFirst + i] =
            Pack(t < 0.7 ? Mix(dark, middle, t / 0.7) : Mix(middle, light, (t - 0.7) / 0.3));
    }
    image.palette[kOutline] = 0x201008;

    // Light from the upper left, slopes from the height field's differences.
    const double lx = -0.55, ly = -0.55, lz = 0.63;
    image.indices.resize(size_t(kFrameSide) * kFrameSide);
    for (int py = 0; py < kFrameSide; ++py) {
        for (int px = 0; px < kFrameSide; ++px) {
            const double x = px + 0.5, y = py + 0.5;
            const Sample here = Height(x, y);
            uint8_t index = kTransparent;
            if (here.height >= 0) {
                // Central differences one pixel apart give the slopes, and the normal (-dx, -dy,
                // 1) / length is dotted with the light. On flat gold, light = 0.63, so shade =
                // 0.643 and the index is 1 + floor(0.643 * 39 + 0.5) = 26.
                const double dx = Height(x + 0.5, y).height - Height(x - 0.5, y).height;
                const double dy = Height(x, y + 0.5).height - Height(x, y - 0.5).height;
                const double length = std::sqrt(dx * dx + dy * dy + 1);
                const double light = Clamp01((-dx * lx - dy * ly + lz) / length);
                const double edge = std::min(std::min(x, y), std::min(kFrameSide - x, kFrameSide - y));
                // The outline is the outermost pixel ring plus pixels near the moulding's inner
                // edge whose height has fallen under 0.2; rubies are exempt.
                if (edge < 1 || (edge > kBand - 1 && here.height < 0.2 && !here.ruby)) {
                    index = kOutline;
                } else if (here.ruby) {
                    index = static_cast<uint8_t>(kRubyFirst + std::floor(light * (kRubyShades - 1) + 0.5));
                } else {
                    const double shade = Clamp01(light * 1.1 - 0.05);
                    index = static_cast<uint8_t>(kGoldFirst + std::floor(shade * (kGoldShades - 1) + 0.5));
                }
            }
            image.indices[size_t(py) * kFrameSide + px] = index;
        }
    }
    return image;
}

}  // namespace vorn::paint
