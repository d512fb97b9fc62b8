/*
 * Paints the start-screen pictures procedurally, one sample per pixel: each painter fills a blank
 * image row by row, evaluates its colours and coverage at the pixel centre (x + 0.5, y + 0.5), and
 * writes the result through Put. The background is a gradient, sometimes with noise; a coverage
 * value from RoundedBox or Ring then mixes a mark colour over it, or becomes the pixel's alpha.
 * The +0.5 in each coverage function gives the shapes an edge about one pixel soft instead of a
 * hard step.
 */
#include "tools/vorn-paint/BrandingPainter.h"

#include "tools/vorn-paint/PaintMath.h"

namespace vorn::paint {
namespace {

// Every pixel starts at 0, and painters that skip pixels outside their shape leave that value in
// place.
platform::gfx::Image Blank(int width, int height)
{
    platform::gfx::Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height, 0);
    return image;
}

void Put(platform::gfx::Image& image, int x, int y, Rgb colour, double alpha)
{
    // Row-major index with no bounds check, so callers must keep x in [0, width) and y in [0,
    // height).
    image.pixels[size_t(y) * image.width + x] = ToArgb(colour, alpha);
}

// Coverage of a rounded rectangle of the image's size with the corner radius.
double RoundedBox(double x, double y, double width, double height, double radius)
{
    // x and y are measured from the box's top-left corner; qx and qy are how far the point lies
    // beyond the inner rectangle shrunk by the radius. For a 128 x 64 badge with radius 14, the
    // pixel centre (0.5, 32) gives qx = 13.5, qy = 0 and coverage 1, while the corner (0.5, 0.5)
    // lies about 19.1 out and gets 0.
    const double qx = std::max(std::abs(x - width / 2) - (width / 2 - radius), 0.0);
    const double qy = std::max(std::abs(y - height / 2) - (height / 2 - radius), 0.0);
    return Clamp01(radius - std::sqrt(qx * qx + qy * qy) + 0.5);
}

// Coverage of a ring around the centre.
double Ring(double dx, double dy, double radius, double width)
{
    // Full coverage within width / 2 - 0.5 of the radius, fading to zero over the next pixel:
    // radius 90 and width 14 is solid for distances 83.5 to 96.5 and empty below 82.5 or beyond
    // 97.5.
    const double d = std::sqrt(dx * dx + dy * dy);
    return Clamp01(width / 2 - std::abs(d - radius) + 0.5);
}

}  // namespace

platform::gfx::Image PaintSplash(bool first)
{
    platform::gfx::Image image = Blank(kSplashWidth, kSplashHeight);
    const Rgb top = first ? Rgb{0.05, 0.08, 0.22} : Rgb{0.35, 0.16, 0.05};
    const Rgb bottom = first ? Rgb{0.12, 0.22, 0.45} : Rgb{0.85, 0.52, 0.18};
    const Rgb mark = first ? Rgb{0.85, 0.9, 1.0} : Rgb{1.0, 0.95, 0.8};
    const double cx = kSplashWidth / 2.0, cy = kSplashHeight / 2.0;
    for (int y = 0; y < kSplashHeight; ++y)
        for (int x = 0; x < kSplashWidth; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Vertical gradient: py / height runs from about 0 at the top row to about 1 at the
            // bottom.
            Rgb colour = Mix(top, bottom, py / kSplashHeight);
            // The two splashes use different noise seeds, 11 and 12.
            colour = colour + Rgb{1, 1, 1} * (0.06 * Noise(px / 24, py / 24, first ? 11u : 12u));
            double cover = 0;
            if (first) {
                // Two concentric rings, radii 90 and 50; taking the larger coverage lets them
                // share one blend.
                cover = std::max(Ring(px - cx, py - cy, 90, 14), Ring(px - cx, py - cy, 50, 8));
            } else {
                // Bars 220, 170 and 120 wide, each 32 tall with radius 10, centred at cy + 50, cy
                // + 2 and cy - 46 (230, 182 and 134 for cy = 180), so the widest lies lowest; the
                // shifted coordinates put each box's top-left corner at its place.
                for (int bar = 0; bar < 3; ++bar) {
                    const double width = 220.0 - 50.0 * bar;
                    const double by = cy + 50 - 48.0 * bar;
                    const double inside = RoundedBox(px - (cx - width / 2), py - (by - 16), width, 32, 10);
                    cover = std::max(cover, inside);
                }
            }
            Put(image, x, y, Mix(colour, mark, cover), 1.0);
        }
    return image;
}

platform::gfx::Image PaintLogo(bool linked)
{
    // The linked logo is a button: its four states side by side.
    const int states = linked ? 4 : 1;
    // The states sit side by side, so the image is 128 wide for the free logo and 512 for the
    // linked one.
    platform::gfx::Image image = Blank(kLogoWidth * states, kLogoHeight);
    const Rgb mark = {0.95, 0.95, 0.9};
    for (int state = 0; state < states; ++state) {
        Rgb base = linked ? Rgb{0.1, 0.5, 0.5} : Rgb{0.45, 0.2, 0.45};
        // Over brightens the base by 1.3 and pressed darkens it to 0.7; disabled replaces it with
        // a flat grey.
        if (state == 1) base = base * 1.3;
        if (state == 2) base = base * 0.7;
        if (state == 3) base = Rgb{0.35, 0.35, 0.35};
        for (int y = 0; y < kLogoHeight; ++y)
            for (int x = 0; x < kLogoWidth; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double badge = RoundedBox(px, py, kLogoWidth, kLogoHeight, 14);
                // Pixels outside the badge keep the blank value, which leaves the corners
                // transparent.
                if (badge <= 0) continue;
                const Rgb colour = Mix(base * 1.25, base * 0.75, py / kLogoHeight);
                // The mark is centred at x = 32, in the left quarter of each cell, and halfway
                // down.
                const double dx = px - 32, dy = py - kLogoHeight / 2.0;
                // The free logo's diamond is solid where |dx| + |dy| is at most 17.5 and half
                // covered at 18.
                const double cover = linked ? Ring(dx, dy, 16, 6) : Clamp01(18 - std::abs(dx) - std::abs(dy) + 0.5);
                // Two lines of "lettering" right of the mark.
                const bool upper = px > 60 && px < 116 && std::abs(py - 26) < 3;
                const bool lower = px > 60 && px < 100 && std::abs(py - 40) < 3;
                const double stripe = upper || lower ? 1.0 : 0.0;
                // Lettering mixes only 80% toward the mark colour; the badge coverage becomes the
                // alpha, which rounds the corners.
                Put(image, state * kLogoWidth + x, y, Mix(colour, mark, std::max(cover, stripe * 0.8)), badge);
            }
    }
    return image;
}

platform::gfx::Image PaintLoadingBack()
{
    platform::gfx::Image image = Blank(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            // dx and dy run from -1 at the image's edges to +1, with 0 at the centre.
            const double dx = (x + 0.5 - 512) / 512, dy = (y + 0.5 - 384) / 384;
            // The vignette is 1 at the centre and falls to 0.4 at the corners, where dx² + dy² is
            // about 2; the clamp holds it at 0.4 or above.
            const double vignette = 1.0 - 0.6 * Clamp01((dx * dx + dy * dy) / 2);
            const double grain = 0.04 * Noise((x + 0.5) / 40, (y + 0.5) / 40, 21u);
            const Rgb colour = Rgb{0.1, 0.09, 0.14} * vignette + Rgb{grain, grain, grain * 1.5};
            Put(image, x, y, colour, 1.0);
        }
    return image;
}

platform::gfx::Image PaintLoadingBarFrame()
{
    platform::gfx::Image image = Blank(496, 28);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 496; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double outer = RoundedBox(px, py, 496, 28, 10);
            // The inner box is inset 4 pixels on every side: 496 - 8 = 488 and 28 - 8 = 20, with a
            // smaller radius to follow the outer curve.
            const double inner = RoundedBox(px - 4, py - 4, 488, 20, 7);
            if (outer <= 0) continue;
            const Rgb rim = Mix(Rgb{0.85, 0.7, 0.35}, Rgb{0.45, 0.32, 0.12}, py / 28);
            // Mixing by the inner coverage turns the interior nearly black and leaves a 4-pixel
            // gilded rim that darkens downward.
            Put(image, x, y, Mix(rim, Rgb{0.04, 0.03, 0.05}, inner), outer);
        }
    return image;
}

platform::gfx::Image PaintLoadingBarFill()
{
    platform::gfx::Image image = Blank(480, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 480; ++x) {
            const double py = y + 0.5;
            // Shine peaks at py = 4 and falls linearly: row 0 gets 0.5625 and row 11 gets 0.0625.
            const double shine = 1.0 - std::abs(py - 4) / 8;
            const Rgb colour = Mix(Rgb{0.95, 0.55, 0.1}, Rgb{1.0, 0.85, 0.45}, Clamp01(shine));
            Put(image, x, y, colour, 1.0);
        }
    return image;
}

platform::gfx::Image PaintLoadingSpinner()
{
    platform::gfx::Image image = Blank(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const double dx = x + 0.5 - 24, dy = y + 0.5 - 24;
            // Solid between 15.5 and 20.5 pixels from the centre.
            const double cover = Ring(dx, dy, 18, 6);
            if (cover <= 0) continue;
            // The bright arc is the upper right quarter.
            const double bright = dx > 0 && dy < 0 ? 1.0 : 0.3;
            // Where coverage is full, the bright arc is opaque and the rest of the ring has alpha
            // 0.65.
            Put(image, x, y, Mix(Rgb{0.4, 0.35, 0.5}, Rgb{1.0, 0.85, 0.45}, bright), cover * (0.5 + 0.5 * bright));
        }
    return image;
}

}  // namespace vorn::paint
