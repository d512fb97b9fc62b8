#include <gtest/gtest.h>

#include <string>

#include "core/StringCompare.h"

using vorn::misc::StringCompare;

TEST(StringCompare, OrdersByUtf16CodeUnitsWithPrefixesFirst)
{
    struct Case {
        std::wstring a;
        std::wstring b;
        bool expected;
    } cases[] = {
        {L"abc", L"abc", true},
        {L"b", L"a", false},
        {L"a", L"ab", true},
        {L"ab", L"a", false},
        {L"", L"", true},
        {L"", L"a", true},
        {L"a", L"", false},
        {L"B", L"a", true},                // by code unit, not by letter
        {L"\U0001F600", L"\uE000", true},  // surrogates D83D DE00 sort below E000
        {L"\uE000", L"\U0001F600", false},
        {L"\uD7FF", L"\U00010000", true},      // D7FF below the lead unit D800
        {L"\U00010000", L"\U00010001", true},  // trail units DC00 and DC01
        {L"\U00010001", L"\U00010000", false},
        {L"\U00010000x", L"\U00010000", false},
        {std::wstring(1, wchar_t(0x110000)), L"\uFFFD", true},  // no character: U+FFFD
        {L"\uFFFD", std::wstring(1, wchar_t(0x110000)), true},
        {std::wstring(1, wchar_t(-1)), L"\uFFFC", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringCompare(c.a, c.b), c.expected)
            << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    }
}
