#pragma once
// Pictures painted by a shading function that gives the colour and coverage
// of any point: every pixel averages a square grid of samples, so edges come
// out smooth. The sums are premultiplied: a transparent sample adds nothing
// to the colour.
#include "platform/graphics/Image.h"
#include "tools/vorn-paint/PaintMath.h"

namespace vorn::paint {

struct Paint {
    Rgb colour;
    double alpha = 0;
};

// shade(x, y) -> Paint, at points in pixel units (pixel (0, 0) spans 0..1).
template <typename Shade>
platform::gfx::Image PaintSampled(int width, int height, int samplesPerSide, Shade shade)
{
    platform::gfx::Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height, 0);
    const double n = samplesPerSide * samplesPerSide;
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            Rgb sum;
            double alpha = 0;
            for (int sy = 0; sy < samplesPerSide; ++sy)
                for (int sx = 0; sx < samplesPerSide; ++sx) {
                    const Paint p = shade(px + (sx + 0.5) / samplesPerSide, py + (sy + 0.5) / samplesPerSide);
                    sum = sum + p.colour * p.alpha;
                    alpha += p.alpha;
                }
            if (ToByte(alpha / n) == 0) continue;
            image.pixels[size_t(py) * width + px] = ToArgb(sum * (1.0 / alpha), alpha / n);
        }
    return image;
}

}  // namespace vorn::paint
