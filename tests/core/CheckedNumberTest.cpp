/*
 * Checks the conversion of doubles to int and float that truncates or clamps a value into a range
 * and reports a NumberFault, and the code built on it. That code covers fault texts, settings
 * getters that log an out-of-range value once and go on reading, the BadCast thrown for text that
 * does not convert, and int rectangles and vectors that saturate instead of wrapping. Most tests
 * run a table of cases in a loop and stream the input and bounds into each failure message.
 * LogLines captures log output for the settings tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/BadCast.h"
#include "core/CheckedNumber.h"
#include "core/LogClient.h"
#include "core/Rect.h"
#include "core/SettingsGroup.h"

using namespace vorn;
using misc::NumberFault;

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Records each log line as channel/level: text while it lives. For example, the settings getters
// log at channel core, level 20. Only one should exist at a time, because either destructor clears
// the single observer.
struct LogLines {
    LogLines()
    {
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                lines.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
            });
    }
    // The lambda captures this, so the observer must be removed before the vector it fills is
    // destroyed.
    ~LogLines() { core::CLogClient::Instance().SetObserver(nullptr); }
    std::vector<std::wstring> lines;
};

}  // namespace

TEST(CheckedNumber, WholeNumbersAreTruncatedAndKeptInRangeWithTheFaultNamed)
{
    struct Case {
        double value;
        int low, high;
        int expected;
        NumberFault fault;
    };
    // Truncation goes toward zero, and the range check comes after it. 2147483647.9 truncates to
    // INT_MAX with no fault, and -0.5 truncates to 0 within 0..100. NaN becomes 0 moved into the
    // range (5 for 5..100, -5 for -100..-5), and an infinity becomes the bound of its sign.
    const Case cases[] = {
        {2.9, INT_MIN, INT_MAX, 2, NumberFault::None},
        {-2.9, INT_MIN, INT_MAX, -2, NumberFault::None},
        {2147483647.0, INT_MIN, INT_MAX, INT_MAX, NumberFault::None},
        {2147483647.9, INT_MIN, INT_MAX, INT_MAX, NumberFault::None},
        {2147483648.0, INT_MIN, INT_MAX, INT_MAX, NumberFault::TooLarge},
        {-2147483648.5, INT_MIN, INT_MAX, INT_MIN, NumberFault::None},
        {-2147483649.0, INT_MIN, INT_MAX, INT_MIN, NumberFault::TooSmall},
        {1e20, INT_MIN, INT_MAX, INT_MAX, NumberFault::TooLarge},
        {kNan, INT_MIN, INT_MAX, 0, NumberFault::NotANumber},
        {kInf, INT_MIN, INT_MAX, INT_MAX, NumberFault::Infinite},
        {-kInf, INT_MIN, INT_MAX, INT_MIN, NumberFault::Infinite},
        {-1, 0, 100, 0, NumberFault::TooSmall},
        {-0.5, 0, 100, 0, NumberFault::None},
        {100.5, 0, 100, 100, NumberFault::None},
        {101, 0, 100, 100, NumberFault::TooLarge},
        {kNan, 5, 100, 5, NumberFault::NotANumber},
        {kNan, -100, -5, -5, NumberFault::NotANumber},
    };
    for (const Case& c : cases) {
        const misc::Checked<int> r = misc::CheckWhole<int>(c.value, c.low, c.high);
        EXPECT_EQ(r.Value, c.expected) << c.value << " in " << c.low << ".." << c.high;
        EXPECT_EQ(r.Fault, c.fault) << c.value << " in " << c.low << ".." << c.high;
    }
    // The 64-bit ends, where the double nearest the largest value is beyond it.
    EXPECT_EQ(misc::CheckWhole<int64_t>(9223372036854775808.0).Value, INT64_MAX);
    // This literal is 2^63, which is exactly representable and one above INT64_MAX, so it clamps
    // with TooLarge.
    EXPECT_EQ(misc::CheckWhole<int64_t>(9223372036854775808.0).Fault, NumberFault::TooLarge);
    // The negated literal is exactly INT64_MIN, so it fits without a fault.
    EXPECT_EQ(misc::CheckWhole<int64_t>(-9223372036854775808.0).Fault, NumberFault::None);
    // 2^64 is one past UINT64_MAX and clamps to it.
    EXPECT_EQ(misc::CheckWhole<uint64_t>(18446744073709551616.0).Value, UINT64_MAX);
    EXPECT_EQ(misc::CheckWhole<uint64_t>(9223372036854775808.0).Value, uint64_t(1) << 63);
    // With no bounds given, the type's own range applies, so an unsigned target's lower bound is
    // 0.
    EXPECT_EQ(misc::CheckWhole<uint64_t>(-1).Value, 0u);
    EXPECT_EQ(misc::CheckWhole<uint64_t>(-1).Fault, NumberFault::TooSmall);
    // TruncateToInt gives only the value, with the same NaN-to-0 and clamping rules and no fault.
    EXPECT_EQ(misc::TruncateToInt(kNan), 0);
    EXPECT_EQ(misc::TruncateToInt(-1e20), INT_MIN);
}

TEST(CheckedNumber, RealNumbersRefuseNanAndClampTheRest)
{
    struct Case {
        double value;
        float low, high;
        float expected;
        NumberFault fault;
    };
    const float big = std::numeric_limits<float>::max();
    // NaN becomes 0 with NotANumber, and 1e39 is beyond float's largest value, so it clamps with
    // TooLarge. The last case rounds 2147483647 to the nearest float, 2147483648, and that
    // rounding is not a fault.
    const Case cases[] = {
        {0.5, -big, big, 0.5f, NumberFault::None},     {kNan, -big, big, 0.0f, NumberFault::NotANumber},
        {kInf, -big, big, big, NumberFault::Infinite}, {-kInf, -big, big, -big, NumberFault::Infinite},
        {1e39, -big, big, big, NumberFault::TooLarge}, {1e20, -100, 100, 100, NumberFault::TooLarge},
        {-1, 0, 100, 0, NumberFault::TooSmall},        {2147483647.0, -big, big, 2147483648.0f, NumberFault::None},
    };
    for (const Case& c : cases) {
        const misc::Checked<float> r = misc::CheckReal<float>(c.value, c.low, c.high);
        EXPECT_EQ(r.Value, c.expected) << c.value;
        EXPECT_EQ(r.Fault, c.fault) << c.value;
    }
}

TEST(CheckedNumber, FaultsAreDescribedForTheLog)
{
    EXPECT_EQ(misc::DescribeNumberFault(NumberFault::NotANumber, 0, 1), L"is not a number");
    EXPECT_EQ(misc::DescribeNumberFault(NumberFault::Infinite, 0, 1), L"is infinite");
    // TooSmall names the low bound and TooLarge names the high bound; the other bound is not used.
    EXPECT_EQ(misc::DescribeNumberFault(NumberFault::TooSmall, -5, 1), L"is below -5");
    EXPECT_EQ(misc::DescribeNumberFault(NumberFault::TooLarge, 0, 2147483647), L"is above 2147483647");
    // NumberText prints the shortest plain form, an exponent form for large values, and inf with
    // its sign.
    EXPECT_EQ(misc::NumberText(0.25), L"0.25");
    EXPECT_EQ(misc::NumberText(1e20), L"1e+20");
    EXPECT_EQ(misc::NumberText(-kInf), L"-inf");
}

TEST(CheckedNumber, SettingsNumbersOutsideTheirRangeAreLoggedOnceAndTheReadGoesOn)
{
    struct Case {
        const wchar_t* text;
        int32_t intValue;          // from 7, within 0..100; -1 marks the conversion error
        const wchar_t* intLine;    // the log line, empty for none
        float floatValue;          // from 7, within -1000..1000
        const wchar_t* floatLine;  // the log line, empty for none
    };
    // Each text is read twice, with GetBoundedInt over 0..100 and GetBoundedFloat over
    // -1000..1000, both starting from 7. Values out of range are clamped and logged. Text an int
    // cannot take (1e20, nan, inf, x) throws instead, and so does x for float. A float NaN is
    // logged and leaves 7 untouched.
    const Case cases[] = {
        {L"50", 50, L"", 50, L""},
        {L"", 0, L"", 0, L""},
        {L"-1", 0, L"core/20: box \"b\": \"n\" = \"-1\" is below 0; 0 is used", -1, L""},
        {L"2147483647", 100, L"core/20: box \"b\": \"n\" = \"2147483647\" is above 100; 100 is used", 1000,
         L"core/20: box \"b\": \"n\" = \"2147483647\" is above 1000; 1000 is used"},
        {L"99999999999999999999", 100,
         L"core/20: box \"b\": \"n\" = \"99999999999999999999\" is above 100; 100 is used", 1000,
         L"core/20: box \"b\": \"n\" = \"99999999999999999999\" is above 1000; 1000 is used"},
        {L"1e20", -1, L"", 1000, L"core/20: box \"b\": \"n\" = \"1e20\" is above 1000; 1000 is used"},
        {L"nan", -1, L"", 7, L"core/20: box \"b\": \"n\" = \"nan\" is not a number; it stays 7"},
        {L"inf", -1, L"", 1000, L"core/20: box \"b\": \"n\" = \"inf\" is infinite; 1000 is used"},
        {L"-inf", -1, L"", -1000, L"core/20: box \"b\": \"n\" = \"-inf\" is infinite; -1000 is used"},
        {L"x", -1, L"", -1, L""},
    };
    for (const Case& c : cases) {
        // The element name and the id attribute form the line's prefix: box "b".
        core::CSettingsGroup group(L"box");
        group.AddAttribute(L"id", L"b");
        group.AddAttribute(L"n", c.text);
        {
            LogLines log;
            int32_t value = 7;
            try {
                // The getter returns true exactly when it logged nothing.
                EXPECT_EQ(group.GetBoundedInt(L"n", value, 0, 100), *c.intLine == 0) << c.text;
                EXPECT_EQ(value, c.intValue) << c.text;
            } catch (const core::BadCast&) {
                EXPECT_EQ(c.intValue, -1) << c.text;
            }
            EXPECT_EQ(log.lines, *c.intLine ? std::vector<std::wstring>{c.intLine} : std::vector<std::wstring>{})
                << c.text;
        }
        {
            LogLines log;
            float value = 7;
            try {
                EXPECT_EQ(group.GetBoundedFloat(L"n", value, -1000, 1000), *c.floatLine == 0) << c.text;
                EXPECT_EQ(value, c.floatValue) << c.text;
            } catch (const core::BadCast&) {
                EXPECT_EQ(c.floatValue, -1) << c.text;
            }
            EXPECT_EQ(log.lines, *c.floatLine ? std::vector<std::wstring>{c.floatLine} : std::vector<std::wstring>{})
                << c.text;
        }
    }
    // An absent attribute leaves the value; a place given leads the line.
    core::CSettingsGroup group(L"Char");
    group.AddAttribute(L"Width", L"-3");
    LogLines log;
    int32_t width = 9;
    // A missing attribute returns true and leaves the value as it was.
    EXPECT_TRUE(group.GetBoundedInt(L"Missing", width, 0, 10, L"font \"f\""));
    EXPECT_EQ(width, 9);
    // The place text comes first in the line, followed by the element name, which has no id here.
    EXPECT_FALSE(group.GetBoundedInt(L"Width", width, 0, 10, L"font \"f\""));
    EXPECT_EQ(log.lines,
              std::vector<std::wstring>{L"core/20: font \"f\", Char: \"Width\" = \"-3\" is below 0; 0 is used"});
}

// The conversion error of a settings getter names its attribute, the text and
// what is wrong with it as a number of the getter's type.
TEST(CheckedNumber, ANumberThatDoesNotConvertSaysWhatIsWrongWithIt)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* asInt;    // GetInt; null: no error
        const wchar_t* asFloat;  // GetFloat
    };
    // An int read refuses 1.5 and 1e3 for their spelling, even though 1e3 is whole in value; a
    // float read takes both. A float read also accepts nan, -inf and -4294967296. A leading space
    // fails both reads. The largest float prints as 3.40282e+38.
    const Case cases[] = {
        {L"1e300", L"is above 2147483647", L"is above 3.40282e+38"},
        {L"1e39", L"is above 2147483647", L"is above 3.40282e+38"},
        {L"-4294967296", L"is below -2147483648", nullptr},
        {L"1.5", L"is not written as a whole number", nullptr},
        {L"1e3", L"is not written as a whole number", nullptr},
        {L" 7", L"is not written as a whole number", L"is not written as a plain number"},
        {L"7px", L"is not a number", L"is not a number"},
        {L"abc", L"is not a number", L"is not a number"},
        {L"nan", L"is not a number", nullptr},
        {L"-inf", L"is infinite", nullptr},
        {L"1e400", L"is above 2147483647", L"is above 3.40282e+38"},
    };
    for (const Case& c : cases) {
        core::CSettingsGroup group(L"list_widget");
        group.AddAttribute(L"id", L"l");
        group.AddAttribute(L"n", c.text);
        // Runs one read and returns empty text if it does not throw. Otherwise it returns the
        // attribute record joined as element, id, name and value, followed by the fault. The
        // message of what() stays the fixed "bad cast" in every case.
        const auto fault = [&](auto read) -> std::wstring {
            try {
                read();
            } catch (const core::BadCast& e) {
                EXPECT_STREQ(e.what(), "bad cast");
                const core::BadCast::Attribute* bad = e.GetAttribute();
                // A marker string makes a missing record show up as a mismatch instead of a crash.
                if (!bad) return L"<no attribute>";
                return bad->element + L" " + bad->id + L" " + bad->name + L" " + bad->value + L": " + bad->fault;
            }
            return L"";
        };
        const std::wstring prefix = L"list_widget l n " + std::wstring(c.text) + L": ";
        int32_t i = 0;
        float f = 0;
        EXPECT_EQ(fault([&] { group.GetInt(L"n", i); }), prefix + c.asInt) << c.text;
        EXPECT_EQ(fault([&] { group.GetFloat(L"n", f); }), c.asFloat ? prefix + c.asFloat : L"") << c.text;
    }
}

TEST(CheckedNumber, RectangleEdgesBeyondTheIntRangeDoNotWrap)
{
    using R = misc::Rect<int>;
    // The arguments are x, y, width and height, so this right edge lies near 2 * INT_MAX. Edges
    // are compared as if nothing overflowed.
    const R wide(INT_MAX - 10, INT_MIN + 10, INT_MAX, INT_MAX);
    EXPECT_TRUE(wide.IsContains(INT_MAX - 1, 0));
    EXPECT_FALSE(wide.IsContains(INT_MAX - 11, 0));
    EXPECT_TRUE(wide.IsIntersects(R(INT_MAX - 5, 0, 1, 1)));
    // The inner rectangle reaches far past 10. A wrapped edge would turn negative and seem to fit.
    EXPECT_FALSE(R(0, 0, 10, 10).IsContains(R(5, 5, INT_MAX, INT_MAX)));
    // The second rectangle reaches INT_MAX + 95, still inside wide's right edge, so it comes back
    // unchanged.
    EXPECT_EQ(wide.GetIntersection(R(INT_MAX - 5, -5, 100, 10)), R(INT_MAX - 5, -5, 100, 10));
    EXPECT_EQ(R(INT_MIN, INT_MIN, INT_MAX, INT_MAX).GetUnion(R(INT_MAX - 1, INT_MAX - 1, INT_MAX, 1)),
              R(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    // The true width, 2^32 - 1, saturates to INT_MAX.
    EXPECT_EQ(R::FromCorners(misc::Vector<int>(INT_MIN, 0), misc::Vector<int>(INT_MAX, 5)), R(INT_MIN, 0, INT_MAX, 5));
}

TEST(CheckedNumber, IntVectorArithmeticSaturates)
{
    using V = misc::Vector<int>;
    EXPECT_EQ(V(INT_MAX, INT_MIN) + V(1, -1), V(INT_MAX, INT_MIN));
    EXPECT_EQ(V(INT_MIN, 5) - V(1, 2), V(INT_MIN, 3));
    EXPECT_EQ(-V(INT_MIN, INT_MAX), V(INT_MAX, -INT_MAX));
    // 70000 * 70000 = 4.9e9 saturates to INT_MAX, and the negative product saturates to INT_MIN.
    EXPECT_EQ(V(70000, -70000) * 70000, V(INT_MAX, INT_MIN));
    EXPECT_EQ(V(INT_MIN, INT_MIN).ModSqr(), INT_MAX);
    EXPECT_EQ(V(INT_MIN, INT_MIN).Dot(V(INT_MAX, INT_MAX)), INT_MIN);
    // INT_MAX * INT_MAX + INT_MIN * INT_MAX = INT_MAX * (-1) = -INT_MAX, so the sum is exact
    // before saturation. Saturating each term first would give INT_MAX + INT_MIN = -1.
    EXPECT_EQ(V(INT_MAX, INT_MIN).Dot(V(INT_MAX, INT_MAX)), -INT_MAX);
    EXPECT_EQ(V(3, 4).ModSqr(), 25);
    // INT_MAX + 1e20 saturates to INT_MAX after mixing with a float vector.
    EXPECT_EQ(V(INT_MAX, 0) - misc::Vector<float>(-1e20f, 0), V(INT_MAX, 0));
}
