/*
 * Implements Color's clamping, packing, parsing and channel arithmetic. Each arithmetic result
 * channel is saturated into 0..255 by computing in 64-bit integers or doubles first, so
 * out-of-range results clip instead of wrapping.
 */
#include "graphics/Color.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>

namespace vorn::graphics {
namespace {

int32_t ClampChannel(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

// Truncates toward zero, then clamps; computed wide so no channel value can overflow.
int32_t ClampReal(double v)
{
    // The negated test also sends NaN to 0, which a plain v <= 0 test would not.
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<int32_t>(v);
}

int32_t Modulate(int32_t a, int32_t b) { return ClampReal(static_cast<double>(int64_t(a) * b) / 255.0); }

}  // namespace

void Color::Clamp()
{
    Red = ClampChannel(Red);
    Green = ClampChannel(Green);
    Blue = ClampChannel(Blue);
    Alpha = ClampChannel(Alpha);
}

uint32_t Color::Pack() const
{
    return static_cast<uint32_t>(Alpha) << 24 | static_cast<uint32_t>(Red) << 16 | static_cast<uint32_t>(Green) << 8 |
           static_cast<uint32_t>(Blue);
}

Color Color::Unpack(uint32_t packed)
{
    // Alpha needs no mask, because a shift by 24 leaves only the top byte.
    return Color(static_cast<int32_t>((packed >> 16) & 0xFF), static_cast<int32_t>((packed >> 8) & 0xFF),
                 static_cast<int32_t>(packed & 0xFF), static_cast<int32_t>(packed >> 24));
}

Color Color::FromString(const std::wstring& text)
{
    if (text.empty()) return Color(0, 0, 0, 0);
    if (text[0] == L'#') {
        Color c;
        int a = 255, r = 255, g = 255, b = 255;
        // %i also reads 0x hex and leading-zero octal. Fields the text lacks keep 255, so "#128"
        // yields white at alpha 128.
        std::swscanf(text.c_str(), L"#%i %i %i %i", &a, &r, &g, &b);
        c.Alpha = a;
        c.Red = r;
        c.Green = g;
        c.Blue = b;
        return c;
    }
    errno = 0;
    const long long v = std::wcstoll(text.c_str(), nullptr, 10);
    // Saturating before the cast turns "4294967295" into 0x7FFFFFFF, which is alpha 127 over
    // white, while "-1" becomes 0xFFFFFFFF, which is opaque white.
    const auto n = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return Unpack(static_cast<uint32_t>(n));
}

Color& Color::operator*=(const Color& o)
{
    Alpha = Modulate(o.Alpha, Alpha);
    Red = Modulate(o.Red, Red);
    Green = Modulate(o.Green, Green);
    Blue = Modulate(o.Blue, Blue);
    return *this;
}

Color operator*(Color a, const Color& b) { return a *= b; }

Color operator*(const Color& c, float f)
{
    const double k = f;
    // Example: a red of 200 times 1.5 is 300 and clips to 255, and any negative factor gives 0.
    return Color(ClampReal(c.Red * k), ClampReal(c.Green * k), ClampReal(c.Blue * k), ClampReal(c.Alpha * k));
}

Color operator+(const Color& a, const Color& b)
{
    return Color(ClampChannel(int64_t(a.Red) + b.Red), ClampChannel(int64_t(a.Green) + b.Green),
                 ClampChannel(int64_t(a.Blue) + b.Blue), ClampChannel(int64_t(a.Alpha) + b.Alpha));
}

Color operator-(const Color& a, const Color& b)
{
    return Color(ClampChannel(int64_t(a.Red) - b.Red), ClampChannel(int64_t(a.Green) - b.Green),
                 ClampChannel(int64_t(a.Blue) - b.Blue), ClampChannel(int64_t(a.Alpha) - b.Alpha));
}

}  // namespace vorn::graphics
