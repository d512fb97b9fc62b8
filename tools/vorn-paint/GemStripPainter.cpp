#include "tools/vorn-paint/GemStripPainter.h"

#include <vector>

#include "tools/vorn-paint/PaintMath.h"

namespace vorn::paint {

namespace {

constexpr int kFacets = 8;
constexpr int kFrames = kGemColumns * kGemRows;
constexpr int kSamples = 4;  // a side; 16 samples a pixel

struct Vec {
    double x = 0, y = 0, z = 0;
};

Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Normalize(Vec v)
{
    const double length = std::sqrt(Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// A face seen on the screen: its corners in pixels and its colour.
struct Face {
    std::vector<Point> corners;  // convex, in either turning direction
    Rgb colour;
};

bool Inside(const Face& face, double x, double y)
{
    const size_t n = face.corners.size();
    bool left = false, right = false;
    for (size_t i = 0; i < n; ++i) {
        const Point& a = face.corners[i];
        const Point& b = face.corners[(i + 1) % n];
        const double side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        left = left || side < 0;
        right = right || side > 0;
    }
    return !(left && right);
}

// The cut stone: an octagonal table, a crown down to the girdle and a
// pavilion down to the point, turned about its axis, tipped towards the
// viewer and shaded by a light from the upper left.
std::vector<Face> Gem(double turn, double centreX, double centreY, double scale)
{
    const double tilt = 0.42;
    const double ct = Cos(tilt), st = Sin(tilt);
    auto place = [&](double angle, double radius, double height) {
        const double x = radius * Sin(angle + turn), z = radius * Cos(angle + turn);
        return Vec{x, height * ct - z * st, height * st + z * ct};
    };
    std::vector<Vec> table, girdle;
    for (int i = 0; i < kFacets; ++i) {
        const double angle = i * 2 * kPi / kFacets;
        table.push_back(place(angle, 0.52, 0.42));
        girdle.push_back(place(angle + kPi / kFacets, 0.95, 0.08));
    }
    const Vec point = place(0, 0, -0.95);

    const Vec light = Normalize({-0.45, 0.65, 0.62});
    // Light coming back through the stone from below and the right.
    const Vec fill = Normalize({0.35, -0.55, 0.75});
    const Vec half = Normalize({light.x, light.y, light.z + 1});
    const Rgb ruby{0.80, 0.08, 0.22};
    std::vector<Face> faces;
    auto add = [&](std::vector<Vec> corners, double glow) {
        Vec normal = Normalize(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
        // The stone holds its own centre, the origin: outward is away from it.
        if (Dot(normal, corners[0]) < 0) normal = {-normal.x, -normal.y, -normal.z};
        if (normal.z <= 0) return;  // faces away: the stone is convex, so hiding is enough
        const double diffuse = Clamp01(Dot(normal, light));
        double spec = Clamp01(Dot(normal, half));
        for (int i = 0; i < 5; ++i) spec *= spec;  // to the 32nd power
        Face face;
        const double through = Clamp01(Dot(normal, fill));
        face.colour = ruby * (0.25 + 0.85 * diffuse + 0.55 * through + glow) + Rgb{1, 0.92, 0.95} * (spec * 0.9);
        for (const Vec& c : corners) face.corners.push_back({centreX + c.x * scale, centreY - c.y * scale});
        faces.push_back(face);
    };
    add({table.begin(), table.end()}, 0.1);
    for (int i = 0; i < kFacets; ++i) {
        const int j = (i + 1) % kFacets;
        const int k = (i + kFacets - 1) % kFacets;
        add({table[j], table[i], girdle[i]}, 0.0);
        add({girdle[k], girdle[i], table[i]}, 0.0);
        add({girdle[i], girdle[k], point}, 0.1);
    }
    return faces;
}

}  // namespace

platform::gfx::Image PaintGemStrip()
{
    platform::gfx::Image image;
    image.width = kGemFrameSide * kGemColumns;
    image.height = kGemFrameSide * kGemRows;
    image.pixels.assign(size_t(image.width) * image.height, 0);
    for (int frame = 0; frame < kFrames; ++frame) {
        // One frame turns the stone by one eighth of a facet; the hop is one
        // arc over the whole strip, so the loop closes on itself.
        const double phase = static_cast<double>(frame) / kFrames;
        const double turn = phase * 2 * kPi / kFacets;
        const double hop = Sin(phase * kPi);
        const double centreY = 30 - 8 * hop;
        const std::vector<Face> faces = Gem(turn, 32, centreY, 22);
        const int left = (frame % kGemColumns) * kGemFrameSide, top = (frame / kGemColumns) * kGemFrameSide;
        for (int py = 0; py < kGemFrameSide; ++py) {
            for (int px = 0; px < kGemFrameSide; ++px) {
                // Premultiplied sums over the samples: the shadow under the stone.
                double r = 0, g = 0, b = 0, a = 0;
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
                        const Face* hit = nullptr;
                        for (const Face& face : faces)
                            if (Inside(face, x, y)) hit = &face;
                        if (hit) {
                            r += hit->colour.r;
                            g += hit->colour.g;
                            b += hit->colour.b;
                            a += 1;
                            continue;
                        }
                        const double rx = (x - 32) / (17 - 5 * hop), ry = (y - 57) / (3.5 - hop);
                        const double d2 = rx * rx + ry * ry;
                        if (d2 < 1) a += (1 - d2) * (0.45 - 0.2 * hop);
                    }
                }
                const double n = kSamples * kSamples;
                const double alpha = a / n;
                const Rgb colour = alpha > 0 ? Rgb{r / a, g / a, b / a} : Rgb{};
                image.pixels[size_t(top + py) * image.width + left + px] = alpha > 0 ? ToArgb(colour, alpha) : 0;
            }
        }
    }
    return image;
}

}  // namespace vorn::paint
