/*
 * Checks that the default CharClasses has Unicode tables that classify characters beyond ASCII and
 * leave the process locale at "C". It also checks that an instance built for a missing locale
 * falls back to ASCII and writes one warning, at construction only; Describe names every class a
 * character falls in.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "platform/system/CharClasses.h"

using namespace platform;

namespace {

std::string Describe(const CharClasses& classes, wchar_t c)
{
    std::string out;
    if (classes.IsLetter(c)) out += "letter ";
    if (classes.IsDigit(c)) out += "digit ";
    if (classes.IsPunctuation(c)) out += "punct ";
    if (classes.IsSpace(c)) out += "space ";
    // Each match adds a name and a trailing space, which is cut off at the end; "none" stands for
    // no class at all.
    return out.empty() ? "none" : out.substr(0, out.size() - 1);
}

}  // namespace

TEST(CharClasses, UnicodeTablesClassifyBeyondAscii)
{
    const CharClasses& classes = CharClasses::Default();
    ASSERT_TRUE(classes.HasUnicodeTables());
    struct Case {
        wchar_t c;
        const char* expected;
    };
    const Case cases[] = {
        {L'a', "letter"},          {L'7', "digit"},
        {L'.', "punct"},           {L' ', "space"},
        {0x00E9, "letter"},        {0x0416, "letter"},
        {0x03B1, "letter"},        {0x0301, "punct"},
        {0x1F600, "punct"},        {0x2014, "punct"},
        {0x0001, "none"},          {0x0085, "none"},
        {wchar_t(0xD800), "none"}, {wchar_t(0x110000), "none"},
        {wchar_t(-1), "none"},
    };
    // The unsigned cast makes a failing character print as its hex code; wchar_t(-1) prints as all
    // ones, not as a negative number.
    for (const Case& c : cases) EXPECT_EQ(Describe(classes, c.c), c.expected) << std::hex << unsigned(c.c);
}

TEST(CharClasses, ProcessLocaleStaysC)
{
    CharClasses::Default();
    // Building the default tables must not leave the process locale changed.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST(CharClasses, MissingLocaleFallsBackToAsciiWithOneWarning)
{
    // The warning goes to stderr while the instance is built, so capture covers only the
    // constructor.
    testing::internal::CaptureStderr();
    const CharClasses classes("no-such-locale.UTF-8");
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(classes.HasUnicodeTables());
    EXPECT_NE(warning.find("only ASCII"), std::string::npos) << warning;
    EXPECT_EQ(Describe(classes, L'a'), "letter");
    EXPECT_EQ(Describe(classes, L'5'), "digit");
    EXPECT_EQ(Describe(classes, L'!'), "punct");
    EXPECT_EQ(Describe(classes, 0x00E9), "none");
    EXPECT_EQ(Describe(classes, 0x0416), "none");

    // Capturing again around a lookup shows that later queries write no further warning.
    testing::internal::CaptureStderr();
    classes.IsLetter(0x00E9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
