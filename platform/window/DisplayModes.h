#pragma once
// The primary display's modes, in the shape of their Win32 model. The desktop
// is never switched to another mode (full screen is SDL's desktop full screen);
// the modes are the sizes a full-screen window may ask for. Main thread only.
#include <vector>

#include "platform/window/WinTypes.h"

namespace platform {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;  // Hz, 0 when unknown
};

// The desktop's mode; false without video.
bool CurrentDisplayMode(DisplayMode& mode);
// Every size SDL offers on the primary display (always the desktop's), each at
// 16 and at 32 bits, ordered by width, height and depth. Empty without video.
std::vector<DisplayMode> ListDisplayModes();

constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;

struct DEVMODE {
    DWORD dmBitsPerPel = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmDisplayFrequency = 0;
};

// The primary display only (device nullptr). modeNumber ENUM_CURRENT_SETTINGS
// gives the desktop's mode, 0, 1, ... the entries of ListDisplayModes.
BOOL EnumDisplaySettingsEx(const wchar_t* device, DWORD modeNumber, DEVMODE* mode, DWORD flags);

}  // namespace platform
