/*
 * Tests the clipboard in two modes. Headless, text that is set is read back unchanged. Through
 * SDL's clipboard, the stored bytes must be valid UTF-8 before GetClipboardText returns anything.
 */
#include <gtest/gtest.h>

#include "platform/window/Clipboard.h"
#include "platform/window/WindowInternal.h"
#include "tests/platform/window/WindowFixture.h"

using namespace platform;

class SdlClipboard : public vorn::test::WindowFixture {};

TEST(Clipboard, HeadlessClipboardKeepsText)
{
    std::wstring text;
    ASSERT_TRUE(SetClipboardText(L"copied \u00e9"));
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, L"copied \u00e9");
}

TEST_F(SdlClipboard, RefusesBytesThatAreNotUtf8)
{
    Create();  // starts SDL video, which keeps its own clipboard under the dummy driver
    UseSdlClipboard(true);
    std::wstring text = L"unchanged";
    ASSERT_EQ(SDL_SetClipboardText("caf\xC3\xA9"), 0);
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, L"caf\u00e9");
    ASSERT_EQ(SDL_SetClipboardText("bad \xFF\xFE bytes"), 0);
    text = L"unchanged";
    // Bytes that are not valid UTF-8 make the read fail, and the caller's string keeps its old
    // value.
    EXPECT_FALSE(GetClipboardText(text));
    EXPECT_EQ(text, L"unchanged");
    // Switched back so that later tests use the headless clipboard again.
    UseSdlClipboard(false);
}
