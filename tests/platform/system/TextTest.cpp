/*
 * Tests the text conversions between wide strings, UTF-8, UTF-16 and numbered code pages. Valid
 * text must survive a round trip, including characters above the 16-bit range. Any invalid input,
 * in either direction, must give an empty result rather than partial text.
 */
#include <gtest/gtest.h>

#include "platform/system/Text.h"

using namespace platform;

TEST(Text, Utf8RoundTripsIncludingSupplementaryPlanes)
{
    const std::wstring samples[] = {L"", L"plain ascii", L"caf\u00e9 \u0416\u0438\u0437\u043d\u044c",
                                    L"\u65e5\u672c\u8a9e",
                                    std::wstring(1, wchar_t(0x1F600)) + L"x" + std::wstring(1, wchar_t(0x10FFFF))};
    for (const std::wstring& s : samples) {
        const std::string utf8 = WideToUtf8(s);
        EXPECT_EQ(Utf8ToWide(utf8), s);
        EXPECT_EQ(Utf16ToWide(WideToUtf16(s)), s);
    }
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0x1F600))), "\xF0\x9F\x98\x80");
    EXPECT_EQ(WideToUtf16(std::wstring(1, wchar_t(0x1F600))), (std::u16string{0xD83D, 0xDE00}));
}

TEST(Text, InvalidInputGivesEmptyText)
{
    const char* badUtf8[] = {"\xC3", "a\xC3(", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "ok\x80"};
    // Some samples hold valid bytes before the fault ("a\xC3(", "ok\x80"). An empty result
    // therefore shows that the whole conversion fails, not only its tail.
    for (const char* s : badUtf8) EXPECT_TRUE(Utf8ToWide(s).empty()) << s;
    EXPECT_TRUE(WideToUtf8(std::wstring(1, wchar_t(0xD800))).empty());
    EXPECT_TRUE(WideToUtf8(std::wstring(1, wchar_t(0x110000))).empty());
    EXPECT_TRUE(Utf16ToWide(std::u16string{0xDC00}).empty());
    EXPECT_TRUE(Utf16ToWide(std::u16string{0xD800, u'a'}).empty());
    // 12345 is a code page number the layer does not convert, which also gives empty text.
    EXPECT_TRUE(MultiByteToWide("abc", 12345).empty());
}

TEST(Text, OtherCodePagesGoThroughIconv)
{
    EXPECT_EQ(MultiByteToWide("\xC6\xE8", 1251), L"\u0416\u0438");
    EXPECT_EQ(WideToMultiByte(L"\u0416\u0438", 1251), "\xC6\xE8");
    EXPECT_EQ(MultiByteToWide("caf\xE9", 1252), L"caf\u00e9");
    // A character the code page has no byte for is a failed conversion.
    EXPECT_TRUE(WideToMultiByte(L"\u65e5", 1252).empty());
    EXPECT_EQ(MultiByteToWide("x", CP_ACP), L"x");
}

TEST(Text, Utf16LeBytes)
{
    std::string bytes;
    AppendUtf16Le(bytes, L"A\u00e9");
    // The explicit length 4 is needed because the expected bytes contain NULs. Each UTF-16 unit is
    // written low byte first, so 'A' gives 'A',0 and U+00E9 gives 0xE9,0.
    EXPECT_EQ(bytes, std::string("A\0\xE9\0", 4));
}
