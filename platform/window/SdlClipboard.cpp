/*
 * Implements the clipboard backend over SDL's clipboard, converting between wide strings and
 * UTF-8. Every SDL call goes through CallServer, so a lost display gives false. UseSdlClipboard
 * installs the one static instance or clears the backend.
 */
#include <string>
#include <utility>

#include "platform/system/Text.h"
#include "platform/window/Clipboard.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

class SdlClipboard : public ClipboardBackend {
public:
    bool SetText(const std::wstring& text) override
    {
        const std::string utf8 = WideToUtf8(text);
        int status = -1;
        // False both when the server is unreachable and when SDL reports an error.
        return CallServer([&] { status = SDL_SetClipboardText(utf8.c_str()); }) && status == 0;
    }

    bool GetText(std::wstring& text) override
    {
        char* utf8 = nullptr;
        if (!CallServer([&] {
                // utf8 stays null when the clipboard holds no text, which counts as failure.
                if (SDL_HasClipboardText()) utf8 = SDL_GetClipboardText();
            }) ||
            !utf8)
            return false;
        // The bytes are copied so SDL's buffer can be freed before conversion.
        const std::string bytes = utf8;
        SDL_free(utf8);
        // Another program's bytes that are not UTF-8 are no text we can read.
        std::wstring converted = Utf8ToWide(bytes);
        if (converted.empty() && !bytes.empty()) return false;
        text = std::move(converted);
        return true;
    }
};

SdlClipboard g_SdlClipboard;

}  // namespace

void UseSdlClipboard(bool use)
{
    SetClipboardBackend(use ? &g_SdlClipboard : nullptr);
}

}  // namespace platform
