/*
 * Checks Color's clamped channel arithmetic, its parsing from the text forms used in files, and
 * its packing to and from 32-bit values.
 */
#include <gtest/gtest.h>

#include "graphics/Color.h"

using vorn::graphics::Color;

TEST(Color, Arithmetic)
{
    // The expected channels fit a product divided by 255: 255 × 128 / 255 = 128 and 128 × 128 /
    // 255 ≈ 64.
    EXPECT_EQ(Color(255, 128, 0, 255) * Color(128, 128, 128, 128), Color(128, 64, 0, 128));
    // 200 + 100 = 300 saturates at 255 rather than wrapping.
    EXPECT_EQ(Color(200, 200, 200, 255) + Color(100, 0, 0, 0), Color(255, 200, 200, 255));
    // 10 − 20 stops at 0.
    EXPECT_EQ(Color(10, 10, 10, 10) - Color(20, 0, 0, 0), Color(0, 10, 10, 10));
    EXPECT_EQ(Color(100, 100, 100, 100) * 1.5f, Color(150, 150, 150, 150));
    EXPECT_EQ(Color(100, 100, 100, 100) * 3.0f, Color(255, 255, 255, 255));
    // Scaling by a negative factor floors every channel at 0.
    EXPECT_EQ(Color(100, 100, 100, 100) * -1.0f, Color(0, 0, 0, 0));
    // Channels outside 0..255 set by scripts never overflow.
    EXPECT_EQ(Color(INT32_MAX, INT32_MIN, 1, 1) + Color(INT32_MAX, INT32_MIN, 0, 0), Color(255, 0, 1, 1));
    EXPECT_EQ(Color(INT32_MAX, 0, 0, 0) * 1e30f, Color(255, 0, 0, 0));
    Color c(300, -5, 7, 256);
    c.Clamp();
    EXPECT_EQ(c, Color(255, 0, 7, 255));
    // A default-constructed colour is opaque white.
    EXPECT_EQ(Color(), Color(255, 255, 255, 255));
}

TEST(Color, FromStringForms)
{
    // The "#" form lists alpha first, then red, green and blue; with only alpha given, the rest
    // stay 255, and "0x80" and "010" read as 128 and 8.
    struct Case {
        const wchar_t* text;
        Color expected;
    } cases[] = {
        {L"#255 0 0 255", Color(0, 0, 255, 255)},   {L"#128", Color(255, 255, 255, 128)},
        {L"#0x80 010 0 1", Color(8, 0, 1, 128)},    {L"-16777216", Color(0, 0, 0, 255)},
        {L"16711680", Color(255, 0, 0, 0)},         {L"", Color(0, 0, 0, 0)},
        {L"4278190080", Color(255, 255, 255, 127)}, {L"-99999999999", Color(0, 0, 0, 128)},
    };
    for (const Case& c : cases) EXPECT_EQ(Color::FromString(c.text), c.expected) << std::wstring(c.text).size();
}

TEST(Color, PackingRoundTripsThroughTheSignedFileForm)
{
    const Color opaque(12, 34, 56, 255);
    // Alpha takes the top byte, then red 12 = 0x0C, green 34 = 0x22 and blue 56 = 0x38.
    EXPECT_EQ(opaque.Pack(), 0xFF0C2238u);
    const auto written = static_cast<int32_t>(opaque.Pack());
    // An opaque colour's packing has its top bit set, so it is negative when written as a signed
    // int.
    EXPECT_LT(written, 0);
    EXPECT_EQ(Color::FromString(std::to_wstring(written)), opaque);
    EXPECT_EQ(Color::Unpack(0x80FF0001u), Color(255, 0, 1, 128));
}
