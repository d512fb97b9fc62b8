#include "tests/platform/graphics/ReferenceRasterizer.h"

#include <algorithm>
#include <cmath>

using platform::gfx::BlendMode;
using platform::gfx::Image;

namespace vorn::test {

namespace {

int Channel(uint32_t p, int i)
{
    return int((p >> (8 * i)) & 255);
}

uint32_t Pack(const int c[4])
{
    uint32_t p = 0;
    for (int i = 0; i < 4; ++i) p |= uint32_t(std::clamp(c[i], 0, 255)) << (8 * i);
    return p;
}

int RoundedProduct(int a, int b)
{
    return int(std::lround(a * b / 255.0));
}

uint32_t Modulate(uint32_t a, uint32_t b)
{
    int c[4];
    for (int i = 0; i < 4; ++i) c[i] = RoundedProduct(Channel(a, i), Channel(b, i));
    return Pack(c);
}

uint32_t Texel(const Image& image, long x, long y)
{
    x = std::clamp<long>(x, 0, long(image.width) - 1);
    y = std::clamp<long>(y, 0, long(image.height) - 1);
    return image.At(uint32_t(x), uint32_t(y));
}

uint32_t Sample(const Image& image, bool linear, double u, double v)
{
    const double s = u * image.width - 0.5;
    const double t = v * image.height - 0.5;
    if (!linear) return Texel(image, long(std::floor(s + 0.5)), long(std::floor(t + 0.5)));
    const long i = long(std::floor(s));
    const long j = long(std::floor(t));
    const int fx = int(std::floor((s - i) * 256));
    const int fy = int(std::floor((t - j) * 256));
    int c[4];
    for (int k = 0; k < 4; ++k) {
        const int left =
            (Channel(Texel(image, i, j), k) * (256 - fy) + Channel(Texel(image, i, j + 1), k) * fy + 128) / 256;
        const int right =
            (Channel(Texel(image, i + 1, j), k) * (256 - fy) + Channel(Texel(image, i + 1, j + 1), k) * fy + 128) / 256;
        c[k] = (left * (256 - fx) + right * fx + 128) / 256;
    }
    return Pack(c);
}

uint32_t Blend(BlendMode mode, uint32_t d, uint32_t s)
{
    const int a = Channel(s, 3);
    int c[4];
    for (int i = 0; i < 4; ++i) {
        if (mode == BlendMode::Replace) c[i] = Channel(s, i);
        else if (mode == BlendMode::Normal)
            c[i] = int(std::lround((Channel(s, i) * a + Channel(d, i) * (255 - a)) / 255.0));
        else c[i] = std::min(255, Channel(d, i) + RoundedProduct(Channel(s, i), a));
    }
    return Pack(c);
}

double Edge(const double a[2], const double b[2], double px, double py)
{
    return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
}

}  // namespace

void ReferenceTriangle(Image& target, const RefState& state, const RefVertex& a, const RefVertex& b, const RefVertex& c)
{
    const RefVertex* v[3] = {&a, &b, &c};
    double p[3][2];
    for (int i = 0; i < 3; ++i) {
        p[i][0] = std::floor(v[i]->x * 256 + 0.5) / 256;
        p[i][1] = std::floor(v[i]->y * 256 + 0.5) / 256;
    }
    double area = Edge(p[0], p[1], p[2][0], p[2][1]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(p[1], p[2]);
        area = -area;
    }
    for (uint32_t py = 0; py < target.height; ++py) {
        for (uint32_t px = 0; px < target.width; ++px) {
            double w[3];
            bool inside = true;
            for (int e = 0; e < 3; ++e) {
                const double* from = p[e];
                const double* to = p[(e + 1) % 3];
                const double dx = to[0] - from[0], dy = to[1] - from[1];
                const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
                w[(e + 2) % 3] = Edge(from, to, px, py);
                inside = inside && (w[(e + 2) % 3] > 0 || (w[(e + 2) % 3] == 0 && topLeft));
            }
            if (!inside) continue;
            const auto at = [&](double a0, double a1, double a2) { return (w[0] * a0 + w[1] * a1 + w[2] * a2) / area; };
            int color[4];
            for (int k = 0; k < 4; ++k)
                color[k] = int(std::floor(
                    at(Channel(v[0]->diffuse, k), Channel(v[1]->diffuse, k), Channel(v[2]->diffuse, k)) + 0.5));
            const uint32_t diffuse = Pack(color);
            const double u = at(v[0]->u, v[1]->u, v[2]->u);
            const double tv = at(v[0]->v, v[1]->v, v[2]->v);
            uint32_t current = diffuse;
            for (const RefStage& stage : state.stages) {
                if (stage.colorOp == 1) break;
                const uint32_t texel = stage.texture ? Sample(*stage.texture, stage.linear, u, tv) : 0xFFFFFFFFu;
                const auto arg = [&](uint32_t which) { return which == 2 ? texel : (which == 1 ? current : diffuse); };
                const auto op = [&](uint32_t which, uint32_t a1, uint32_t a2) {
                    return which == 4 ? Modulate(arg(a1), arg(a2)) : arg(a1);
                };
                const uint32_t rgb = op(stage.colorOp, stage.colorArg1, stage.colorArg2);
                const uint32_t alpha =
                    stage.alphaOp == 1 ? current : op(stage.alphaOp, stage.alphaArg1, stage.alphaArg2);
                current = (rgb & 0x00FFFFFF) | (alpha & 0xFF000000);
            }
            uint32_t& pixel = target.pixels[size_t(py) * target.width + px];
            pixel = Blend(state.blend, pixel, current) | 0xFF000000u;
        }
    }
}

}  // namespace vorn::test
