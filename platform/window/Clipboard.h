#pragma once
// The clipboard. Without a window system it is a text kept in the process;
// the window layer installs the system clipboard as the backend.
#include <string>

namespace platform {

class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    virtual bool SetText(const std::wstring& text) = 0;
    virtual bool GetText(std::wstring& text) = 0;
};

// nullptr restores the in-process clipboard.
void SetClipboardBackend(ClipboardBackend* backend);

bool SetClipboardText(const std::wstring& text);
// False when the clipboard holds no text.
bool GetClipboardText(std::wstring& text);

}  // namespace platform
