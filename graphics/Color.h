#pragma once
#include <cstdint>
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
    Color(int32_t red, int32_t green, int32_t blue, int32_t alpha = 255) : Red(red), Green(green), Blue(blue), Alpha(alpha) {}

    void Clamp();
    uint32_t Pack() const;
    static Color Unpack(uint32_t packed);

    // "" -> (0, 0, 0, 0); "#a r g b" with %i numbers (missing ones stay 255);
    // anything else a packed signed decimal, saturated to 32 bits.
    static Color FromString(const std::wstring& text);

    Color& operator*=(const Color& o);
    bool operator==(const Color& o) const
    {
        return Red == o.Red && Green == o.Green && Blue == o.Blue && Alpha == o.Alpha;
    }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

Color operator*(Color a, const Color& b);
Color operator*(const Color& c, float f);
Color operator+(const Color& a, const Color& b);
Color operator-(const Color& a, const Color& b);

}  // namespace vorn::graphics
