#include <gtest/gtest.h>

#include "platform/window/Clipboard.h"

using namespace platform;

TEST(Clipboard, HeadlessClipboardKeepsText)
{
    std::wstring text;
    ASSERT_TRUE(SetClipboardText(L"copied \u00e9"));
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, L"copied \u00e9");
}
