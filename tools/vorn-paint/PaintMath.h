#pragma once
// The arithmetic the painters share. Everything here is plain IEEE arithmetic
// (plus sqrt, which is exactly rounded), never the C library's sin or exp:
// those may pick another code path on another processor, and the pictures
// must come out byte for byte the same on every machine.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vorn::paint {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, double k)
{
    return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}

inline double Clamp01(double v)
{
    return std::min(1.0, std::max(0.0, v));
}
inline double Mix(double a, double b, double t)
{
    return a + (b - a) * t;
}
inline Rgb Mix(Rgb a, Rgb b, double t)
{
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}
inline double SmoothStep(double edge0, double edge1, double v)
{
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

// sin by reduction to [-pi/2, pi/2] and a Taylor polynomial (error below 1e-7).
inline double Sin(double x)
{
    const double turns = std::floor(x / (2.0 * kPi) + 0.5);
    double r = x - turns * (2.0 * kPi);
    if (r > kPi / 2) r = kPi - r;
    if (r < -kPi / 2) r = -kPi - r;
    const double r2 = r * r;
    return r * (1 - r2 / 6 * (1 - r2 / 20 * (1 - r2 / 42 * (1 - r2 / 72 * (1 - r2 / 110 * (1 - r2 / 156))))));
}

inline double Cos(double x)
{
    return Sin(x + kPi / 2);
}

// A hash of a lattice point to [0, 1).
inline double Hash(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h >> 8) * (1.0 / 16777216.0);
}

// Smoothly interpolated lattice noise in [0, 1).
inline double Noise(double x, double y, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double top = Mix(Hash(ix, iy, seed), Hash(ix + 1, iy, seed), tx);
    const double bottom = Mix(Hash(ix, iy + 1, seed), Hash(ix + 1, iy + 1, seed), tx);
    return Mix(top, bottom, ty);
}

// Octaves of noise, each twice as fine and half as strong; in [0, 1).
inline double Fractal(double x, double y, int octaves, uint32_t seed)
{
    double sum = 0, weight = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise(x, y, seed + static_cast<uint32_t>(i)) * weight;
        total += weight;
        x *= 2.03;
        y *= 2.03;
        weight *= 0.5;
    }
    return sum / total;
}

struct Point {
    double x = 0, y = 0;
};

// Even-odd rule over the polygon's edges.
template <size_t N>
bool InsidePolygon(const Point (&points)[N], double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = N - 1; i < N; j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Distance inwards from the outline of a w x h box with corners rounded by
// radius r (negative outside).
inline double InsideRoundedBox(double x, double y, double w, double h, double r)
{
    const double cx = std::min(std::max(x, r), w - r);
    const double cy = std::min(std::max(y, r), h - r);
    if (cx == x || cy == y) return std::min(std::min(x, w - x), std::min(y, h - y));
    return r - std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
}

// Distance from (x, y) to the segment from a to b.
inline double SegmentDistance(Point a, Point b, double x, double y)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? Clamp01(((x - a.x) * dx + (y - a.y) * dy) / length2) : 0;
    const double px = a.x + t * dx - x, py = a.y + t * dy - y;
    return std::sqrt(px * px + py * py);
}

// Signed distance to a polygon's outline: negative inside.
template <size_t N>
double PolygonDistance(const Point (&points)[N], double x, double y)
{
    double nearest = SegmentDistance(points[N - 1], points[0], x, y);
    for (size_t i = 1; i < N; ++i) nearest = std::min(nearest, SegmentDistance(points[i - 1], points[i], x, y));
    return InsidePolygon(points, x, y) ? -nearest : nearest;
}

// A colour channel in [0, 1] to a byte, rounded.
inline uint32_t ToByte(double v)
{
    return static_cast<uint32_t>(std::floor(Clamp01(v) * 255.0 + 0.5));
}
inline uint32_t ToArgb(Rgb c, double alpha = 1.0)
{
    return ToByte(alpha) << 24 | ToByte(c.r) << 16 | ToByte(c.g) << 8 | ToByte(c.b);
}

}  // namespace vorn::paint
