/*
 * Checks the printf-style formatters FormatWide, FormatNarrow and their ...Args forms. %s takes
 * text of the output's width, and %S or %hs takes the other width. Doubles given to integer
 * conversions saturate, and widths stop at kMaxFormatWidth. A bad or missing argument gives a
 * short or literal piece and clears the ok flag, and an optional length limit ends the output
 * early.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "platform/system/Format.h"

using namespace platform;

TEST(Format, WideFormatsGiveStringsTheirWindowsMeaning)
{
    const std::wstring wide = L"w\u00e9";
    const std::string narrow = "n\xC3\xA9";
    // Each wide and narrow argument is converted to the output's width, so the UTF-8 bytes of the
    // narrow string come out as one wide character.
    EXPECT_EQ(FormatWide(L"%s|%S|%ls|%hs", wide, narrow, wide, narrow), L"w\u00e9|n\u00e9|w\u00e9|n\u00e9");
    // In a narrow format the roles swap: %s is narrow and %S wide, and the wide text comes out as
    // UTF-8.
    EXPECT_EQ(FormatNarrow("%s|%S", narrow, wide), "n\xC3\xA9|w\xC3\xA9");
    EXPECT_EQ(FormatWide(L"%i-%s", 7, L"text"), L"7-text");
}

TEST(Format, Conversions)
{
    struct Case {
        std::wstring expected;
        std::wstring actual;
    } cases[] = {
        {L"42", FormatWide(L"%d", 42)},
        {L"  -7|-7  |007", FormatWide(L"%4d|%-4d|%03d", -7, -7, 7)},
        {L"ffffffff", FormatWide(L"%x", -1)},
        {L"ffffffffffffffff", FormatWide(L"%I64x", -1)},
        {L"ffffffffffffffff", FormatWide(L"%llx", -1)},
        {L"4294967295", FormatWide(L"%u", -1)},
        {L"65535", FormatWide(L"%hu", -1)},
        {L"1.500", FormatWide(L"%.3f", 1.5)},
        {L"3.000000", FormatWide(L"%f", 3)},
        {L"2", FormatWide(L"%d", 2.9)},
        {L"   ab|ab   |a", FormatWide(L"%5s|%-5s|%.1s", L"ab", L"ab", L"abc")},
        {L"  x", FormatWide(L"%*s", 3, L"x")},
        {L"x  ", FormatWide(L"%*s", -3, L"x")},
        {L"A\u00e9", FormatWide(L"%c%c", 'A', wchar_t(0xE9))},
        {L"100%", FormatWide(L"%d%%", 100)},
        {L"(null)", FormatWide(L"%s", static_cast<const wchar_t*>(nullptr))},
        {L"000000000000002A", FormatWide(L"%p", reinterpret_cast<const void*>(42))},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Format, DoublesGivenToIntegerConversionsSaturate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::wstring expected;
        std::wstring actual;
    } cases[] = {
        {L"0", FormatWide(L"%d", nan)},
        {L"9223372036854775807", FormatWide(L"%d", inf)},
        {L"-9223372036854775808", FormatWide(L"%d", -inf)},
        {L"9223372036854775807", FormatWide(L"%d", 1e300)},
        {L"-9223372036854775808", FormatWide(L"%d", -1e300)},
        {L"9223372036854774784", FormatWide(L"%d", 9223372036854774784.0)},
        {L"7fffffffffffffff", FormatWide(L"%x", 1e19)},
        {L"8000000000000000", FormatWide(L"%I64x", -inf)},
        {L"0", FormatWide(L"%x", nan)},
        {L"x", FormatWide(L"%*s", nan, L"x")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
    // A width of 1e300 is cut to kMaxFormatWidth, and -inf is cut to the same size but
    // left-justified.
    EXPECT_EQ(FormatWide(L"%*s", 1e300, L"x").size(), static_cast<size_t>(kMaxFormatWidth));
    EXPECT_EQ(FormatWide(L"%*s", -inf, L"x"), L"x" + std::wstring(kMaxFormatWidth - 1, L' '));
}

TEST(Format, MismatchedOrMissingArgumentsNeverCrash)
{
    struct Case {
        std::wstring format;
        size_t argCount;
        std::wstring expected;
    } cases[] = {
        {L"a%sb", 0, L"ab"},  // missing argument
        {L"%d", 1, L""},      // text given to %d
        {L"%c", 1, L""},      // text given to %c
        {L"%n", 1, L""},      // %n writes nothing anywhere
        {L"x%", 1, L"x%"},    // lone percent at the end
        {L"%y", 1, L"%y"},    // unknown conversion
    };
    const FormatArg arg(L"t");
    for (const Case& c : cases) {
        bool ok = true;
        // ok starts true, so each case must clear it itself.
        EXPECT_EQ(FormatWideArgs(c.format, &arg, c.argCount, &ok), c.expected);
        EXPECT_FALSE(ok);
    }
    // A width beyond reason is cut, never allocated.
    bool ok = false;
    // ok starts false here: a cut width is no failure and sets it true.
    EXPECT_EQ(FormatWideArgs(L"%99999999999s", &arg, 1, &ok).size(), size_t(kMaxFormatWidth));
    EXPECT_TRUE(ok);
}

TEST(Format, ResultStopsAtTheLengthLimit)
{
    const FormatArg args[] = {FormatArg(L"abc"), FormatArg(42)};
    // The fifth argument is the length limit: 5 cuts "abc-42" to "abc-4", and 3 leaves only "abc".
    EXPECT_EQ(FormatWideArgs(L"%s-%i", args, 2, nullptr, 5), L"abc-4");
    EXPECT_EQ(FormatNarrowArgs("%s-%i", args, 2, nullptr, 3), "abc");
    EXPECT_EQ(FormatWideArgs(L"%s-%i", args, 2, nullptr, 100), L"abc-42");
    // Formatting ends at the limit rather than building every wide field first.
    std::wstring many;
    for (int i = 0; i < 2000; ++i) many += L"%65535i";
    const std::vector<FormatArg> numbers(2000, FormatArg(1));
    // 2000 fields of width 65535 would come to 131,070,000 characters, so a result of exactly
    // 70000 shows that output ends mid-field.
    EXPECT_EQ(FormatWideArgs(many, numbers.data(), numbers.size(), nullptr, 70000).size(), 70000u);
}
