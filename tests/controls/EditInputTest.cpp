// Typed text from SDL's text input through the message loop, the GUI root and
// the window into the focused edit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/EditWidget.h"
#include "graphics/ResourceManager.h"
#include "platform/system/Text.h"
#include "platform/window/NativeWindow.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/gui/LoopFixture.h"

namespace vorn::gui::testing {
namespace {

class EditInput : public LoopFixture {
protected:
    void SetUp() override
    {
        LoopFixture::SetUp();
        // Every glyph 10 wide; none for U+00FC or U+4E2D.
        std::string body = R"(<Font PixHeight="20" LineGap="4" Space="10" Baseline="16"/>)";
        std::wstring chars = L"abcdefghijklmnopqrstuvwxyz\u00e9\u0416\u0301";
        chars += wchar_t(0x1F600);
        for (wchar_t c : chars)
            body += "<Char Code=\"" + platform::WideToUtf8(std::wstring(1, c)) + R"(" Rect="0 0 10 19" Width="10"/>)";
        Game().Write("fonts/edit.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>" + body + "</data>");
        Game().Write("images/glyphs.png", test::EncodePngArgb(64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF)));
        app.GetResourceManager()->LoadResources(
            Parse(R"(<Resources><image id="glyphs" file="images/glyphs.png"/>)"
                  R"(<font id="u" file="fonts/edit.xml" image="glyphs"/></Resources>)"));
        main = MakeWindow("main", "main");
        edit = new CEditWidget(graphics::CImage(), graphics::CImage(), L"", app.GetResourceManager()->GetFont(L"u"),
                               Insets<float>(), L"name", 0, 0);
        edit->SetSize(300, 40);
        main->AddWidget(edit);
        main->SetChildFocused(edit.get());
        SetMain(main);
    }

    void PushText(const char* utf8)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(platform::SdlWindowOf(window));
        std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // One press or release, the modifiers held at its moment in mod.
    void PushKeyEvent(Uint32 type, SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(platform::SdlWindowOf(window));
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushKey(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE)
    {
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) PushKeyEvent(type, code, sym, mod);
    }

    KeyWindowPtr main;
    EditWidgetPtr edit;
};

TEST_F(EditInput, UnicodeTextArrivesAsCodePoints)
{
    std::wstring typed, afterBackspace, refused;
    std::vector<int> carets;
    script[2] = [&] {
        for (const char* text : {"\xC3\xA9", "\xD0\x96", "\xF0\x9F\x98\x80", "e", "\xCC\x81"}) PushText(text);
    };
    script[4] = [&] {
        typed = edit->GetText();
        carets.push_back(edit->GetCaretPos());
        PushKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    };
    script[6] = [&] {
        afterBackspace = edit->GetText();
        carets.push_back(edit->GetCaretPos());
        PushKey(SDL_SCANCODE_LEFT, SDLK_LEFT);
        PushKey(SDL_SCANCODE_LEFT, SDLK_LEFT);
    };
    script[8] = [&] {
        carets.push_back(edit->GetCaretPos());
        PushKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
    };
    script[10] = [&] {
        carets.push_back(edit->GetCaretPos());
        PushKey(SDL_SCANCODE_END, SDLK_END);
    };
    script[12] = [&] {
        // No glyph, not UTF-8 (an encoded lone surrogate), and the characters Tab and Escape make.
        for (const char* text : {"\xC3\xBC", "\xE4\xB8\xAD", "\xED\xA0\xBD"}) PushText(text);
        PushKey(SDL_SCANCODE_TAB, SDLK_TAB);
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        // A lone high surrogate, then a letter.
        Post(platform::WM_CHAR, 0xD83D);
        Post(platform::WM_CHAR, 'z');
    };
    script[14] = [&] {
        refused = edit->GetText();
        app.m_Integration.RequestQuit();
    };
    app.Run();
    std::wstring expected = L"\u00e9\u0416";
    expected += wchar_t(0x1F600);
    EXPECT_EQ(afterBackspace, expected + L"e");
    EXPECT_EQ(typed, expected + L"e\u0301");
    EXPECT_EQ(typed.size(), 5u);
    EXPECT_EQ(carets, (std::vector<int>{5, 4, 2, 3}));
    EXPECT_EQ(refused, expected + L"ez");
}

// Ctrl+A and Backspace typed quickly arrive in one frame, Ctrl up before the
// frame handles them: each key still has the modifiers of its own moment, so
// the text is selected and then deleted, not one letter of it.
TEST_F(EditInput, AQuickCtrlAThenBackspaceDeletesTheWholeText)
{
    std::wstring typed, deleted;
    script[2] = [&] { PushText("abc"); };
    script[4] = [&] {
        typed = edit->GetText();
        PushKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
        PushKey(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL);
        PushKeyEvent(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
        PushKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    };
    script[6] = [&] {
        deleted = edit->GetText();
        app.m_Integration.RequestQuit();
    };
    app.Run();
    EXPECT_EQ(typed, L"abc");
    EXPECT_EQ(deleted, L"");
}

}  // namespace
}  // namespace vorn::gui::testing
