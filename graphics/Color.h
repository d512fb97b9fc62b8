/*
 * Defines the Color value inline, with four int32 channels that default to opaque white. It
 * provides clamping, ARGB packing, text parsing and saturating blend operators. The arithmetic
 * goes through the color_detail helpers so that each result channel lands in 0..255, while the
 * constructors and FromString store values as given.
 */
#pragma once
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <string>

namespace vorn::graphics {

// Four signed channels meant to lie in 0..255; opaque white by default.
// Packed form (vertices, files): A << 24 | R << 16 | G << 8 | B.
struct Color {
    int32_t Red = 255;
    int32_t Green = 255;
    int32_t Blue = 255;
    int32_t Alpha = 255;

    Color() = default;
    // Alpha defaults to 255, so three arguments make an opaque color.
    Color(int32_t red, int32_t green, int32_t blue, int32_t alpha = 255)
        : Red(red), Green(green), Blue(blue), Alpha(alpha)
    {
    }

    void Clamp();
    // Expects channels already in 0..255 (see Clamp); for example (0x12, 0x34, 0x56, 0xFF) packs
    // to 0xFF123456.
    uint32_t Pack() const;
    static Color Unpack(uint32_t packed);

    // "" -> (0, 0, 0, 0); "#a r g b" with %i numbers (missing ones stay 255);
    // anything else a packed signed decimal, saturated to 32 bits.
    static Color FromString(const std::wstring& text);

    Color& operator*=(const Color& o);
    // Compares raw channels, so an unclamped 300 does not equal 255.
    bool operator==(const Color& o) const
    {
        return Red == o.Red && Green == o.Green && Blue == o.Blue && Alpha == o.Alpha;
    }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

namespace color_detail {

// Takes int64 so that the sum or difference of two int32 channels is clamped before it could
// overflow.
inline int32_t ClampChannel(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
}

// Truncates toward zero, then clamps; computed wide so no channel value can overflow.
inline int32_t ClampReal(double v)
{
    // The test !(v > 0) also maps NaN to 0.
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<int32_t>(v);
}

inline int32_t Modulate(int32_t a, int32_t b)
{
    // Scales a by b/255 for multiplicative blending: 200 * 255 / 255 keeps 200, and 200 * 0 gives
    // 0.
    return ClampReal(static_cast<double>(int64_t(a) * b) / 255.0);
}

}  // namespace color_detail

inline void Color::Clamp()
{
    Red = color_detail::ClampChannel(Red);
    Green = color_detail::ClampChannel(Green);
    Blue = color_detail::ClampChannel(Blue);
    Alpha = color_detail::ClampChannel(Alpha);
}

inline uint32_t Color::Pack() const
{
    return static_cast<uint32_t>(Alpha) << 24 | static_cast<uint32_t>(Red) << 16 | static_cast<uint32_t>(Green) << 8 |
           static_cast<uint32_t>(Blue);
}

inline Color Color::Unpack(uint32_t packed)
{
    return Color(static_cast<int32_t>((packed >> 16) & 0xFF), static_cast<int32_t>((packed >> 8) & 0xFF),
                 static_cast<int32_t>(packed & 0xFF), static_cast<int32_t>(packed >> 24));
}

inline Color Color::FromString(const std::wstring& text)
{
    // Empty text gives transparent black, unlike the default-constructed white.
    if (text.empty()) return Color(0, 0, 0, 0);
    if (text[0] == L'#') {
        Color c;
        int a = 255, r = 255, g = 255, b = 255;
        // Missing fields keep 255, so "#128" yields white at alpha 128. The parsed numbers are
        // stored unclamped.
        std::swscanf(text.c_str(), L"#%i %i %i %i", &a, &r, &g, &b);
        c.Alpha = a;
        c.Red = r;
        c.Green = g;
        c.Blue = b;
        return c;
    }
    errno = 0;
    // Text that is not a number parses as 0, which also gives transparent black.
    const long long v = std::wcstoll(text.c_str(), nullptr, 10);
    // Example: "4294967295" saturates to 0x7FFFFFFF, which is alpha 127 with white RGB, and "-1"
    // becomes 0xFFFFFFFF, which is opaque white.
    const auto n = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return Unpack(static_cast<uint32_t>(n));
}

inline Color& Color::operator*=(const Color& o)
{
    Alpha = color_detail::Modulate(o.Alpha, Alpha);
    Red = color_detail::Modulate(o.Red, Red);
    Green = color_detail::Modulate(o.Green, Green);
    Blue = color_detail::Modulate(o.Blue, Blue);
    return *this;
}

// a is taken by value, so it is the left operand's copy that gets modulated and returned.
inline Color operator*(Color a, const Color& b)
{
    return a *= b;
}

inline Color operator*(const Color& c, float f)
{
    const double k = f;
    return Color(color_detail::ClampReal(c.Red * k), color_detail::ClampReal(c.Green * k),
                 color_detail::ClampReal(c.Blue * k), color_detail::ClampReal(c.Alpha * k));
}

// Example: a red sum of 200 + 100 clips to 255, and in operator- a red of 50 - 100 clips to 0.
inline Color operator+(const Color& a, const Color& b)
{
    return Color(
        color_detail::ClampChannel(int64_t(a.Red) + b.Red), color_detail::ClampChannel(int64_t(a.Green) + b.Green),
        color_detail::ClampChannel(int64_t(a.Blue) + b.Blue), color_detail::ClampChannel(int64_t(a.Alpha) + b.Alpha));
}

inline Color operator-(const Color& a, const Color& b)
{
    return Color(
        color_detail::ClampChannel(int64_t(a.Red) - b.Red), color_detail::ClampChannel(int64_t(a.Green) - b.Green),
        color_detail::ClampChannel(int64_t(a.Blue) - b.Blue), color_detail::ClampChannel(int64_t(a.Alpha) - b.Alpha));
}

}  // namespace vorn::graphics
