/*
 * Shows a Win32-style message box through SDL, or prints it to standard error when it cannot be
 * shown, and remembers each answer by its caption and text. ButtonsOf chooses the buttons and
 * which of them Enter and Escape pick. The Escape button's answer is used when the box is
 * dismissed or never shown. g_Mutex is held only around the lookup and the insert, never while a
 * box waits.
 */
#include "platform/window/MessageBox.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/system/Text.h"
#include "platform/window/Signals.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

std::vector<SDL_MessageBoxButtonData> ButtonsOf(UINT type)
{
    constexpr Uint32 kEnter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    constexpr Uint32 kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{kEnter, IDOK, "OK"}, {kEscape, IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{kEnter, IDYES, "Yes"}, {kEscape, IDNO, "No"}};
        case MB_YESNOCANCEL: return {{kEnter, IDYES, "Yes"}, {0, IDNO, "No"}, {kEscape, IDCANCEL, "Cancel"}};
        // Any other type falls back to a single OK that both Enter and Escape choose.
        default: return {{kEnter | kEscape, IDOK, "OK"}};
    }
}

// What a dismissed box answers: its Escape button.
int DismissedAnswer(const std::vector<SDL_MessageBoxButtonData>& buttons)
{
    for (const SDL_MessageBoxButtonData& button : buttons) {
        if (button.flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT) return button.buttonid;
    }
    // Every list ButtonsOf builds has an Escape button, so this is only a fallback.
    return IDOK;
}

Uint32 IconFlags(UINT type)
{
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
        case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
        default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

std::mutex g_Mutex;
std::map<std::wstring, int> g_Shown;  // caption and text -> the answer given

}  // namespace

int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    // Caption and text together form the key, so a repeated pair returns the remembered answer
    // without showing anything.
    const std::wstring key = caption + L'\n' + text;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        const auto shown = g_Shown.find(key);
        if (shown != g_Shown.end()) return shown->second;
    }
    const std::vector<SDL_MessageBoxButtonData> buttons = ButtonsOf(type);
    const std::string utf8Text = WideToUtf8(text);
    const std::string utf8Caption = WideToUtf8(caption);
    int answer = DismissedAnswer(buttons);
    bool shownOnScreen = false;
    // Once the process is being ended, nobody may be asked anything.
    if (HasWindowSystem() && !IsEndingUnanswered()) {
        ParkedMainThread parked;
        // Under X the box is shown by a child process, which must not outlive the game.
        ChildrenEndWithProcess boxChild;
        SDL_MessageBoxData data{};
        data.flags = IconFlags(type);
        data.window = SdlWindowOf(owner);
        data.title = utf8Caption.c_str();
        data.message = utf8Text.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int pressed = -1;
        int status = -1;
        shownOnScreen = CallServer([&] { status = SDL_ShowMessageBox(&data, &pressed); }) && status == 0;
        // pressed stays -1 when the box closes without a button, which keeps the Escape answer.
        if (shownOnScreen && pressed >= 0) answer = pressed;
    }
    // A box that was not shown on screen, including one SDL failed to show, is printed instead,
    // with the caption first when there is one.
    if (!shownOnScreen) {
        if (utf8Caption.empty()) {
            std::fprintf(stderr, "%s\n", utf8Text.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
        }
        std::fflush(stderr);
    }
    std::lock_guard<std::mutex> lock(g_Mutex);
    // emplace keeps an answer already stored for the same key by another call meanwhile; this call
    // still returns its own answer.
    g_Shown.emplace(key, answer);
    return answer;
}

}  // namespace platform
