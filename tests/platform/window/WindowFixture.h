#pragma once
// Windows with a recording window procedure, under SDL's dummy video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/WinTypes.h"

namespace vorn::test {

struct Received {
    platform::HWND hwnd;
    platform::UINT message;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
};

class WindowFixture : public ::testing::Test {
protected:
    static constexpr const wchar_t* kClass = L"TestWindow";        // CS_DBLCLKS
    static constexpr const wchar_t* kPlainClass = L"PlainWindow";  // no double clicks

    void SetUp() override;
    void TearDown() override;

    // A borderless popup at (100, 50), 320 x 240, unless told otherwise.
    platform::HWND Create(platform::DWORD style = platform::WS_POPUP, platform::DWORD exStyle = 0, int x = 100,
                          int y = 50, int width = 320, int height = 240, const wchar_t* className = kClass);
    // Runs the message loop until the queue is empty: peek, translate, dispatch.
    void Pump();
    // Pumps and returns what the window procedures received since the last call.
    std::vector<Received> Take();
    // Pumps and returns the messages of one kind.
    std::vector<Received> Take(platform::UINT message);
    uint32_t SdlId(platform::HWND window);
    void Push(SDL_Event event);
    void PushKey(platform::HWND window, bool down, SDL_Scancode code, SDL_Keycode sym, Uint16 mod, bool repeat = false);
    void PushText(platform::HWND window, const char* utf8);
    void PushWindowEvent(platform::HWND window, Uint8 kind, int data1 = 0, int data2 = 0);
};

}  // namespace vorn::test
