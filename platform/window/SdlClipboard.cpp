#include "platform/system/Text.h"
#include "platform/window/Clipboard.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

class SdlClipboard : public ClipboardBackend {
public:
    bool SetText(const std::wstring& text) override { return SDL_SetClipboardText(WideToUtf8(text).c_str()) == 0; }

    bool GetText(std::wstring& text) override
    {
        if (!SDL_HasClipboardText()) return false;
        char* utf8 = SDL_GetClipboardText();
        if (!utf8) return false;
        text = Utf8ToWide(utf8);
        SDL_free(utf8);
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
