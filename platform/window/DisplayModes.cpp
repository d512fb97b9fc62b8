/*
 * Answers the Win32 display-mode queries from SDL's desktop mode on display 0. ListDisplayModes
 * collects the distinct sizes, with the desktop's first, and offers each at 16 and at 32 bits,
 * sorted by width, height and depth. EnumDisplaySettingsEx rebuilds that list on every numbered
 * call and copies one entry, or the current mode, into a DEVMODE. The mode count is asked for
 * through CallServer, so a lost display yields an empty list rather than ending the process.
 */
#include "platform/window/DisplayModes.h"

#include <algorithm>
#include <tuple>

#include "platform/window/LastError.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

bool SameSize(const DisplayMode& a, const DisplayMode& b)
{
    return a.width == b.width && a.height == b.height;
}

bool Before(const DisplayMode& a, const DisplayMode& b)
{
    // Orders by width, then height, then depth: 640x480 at 16 precedes 640x480 at 32, which
    // precedes 800x600 at 16.
    return std::tie(a.width, a.height, a.bitsPerPixel) < std::tie(b.width, b.height, b.bitsPerPixel);
}

}  // namespace

bool CurrentDisplayMode(DisplayMode& mode)
{
    SDL_DisplayMode desktop;
    if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    mode.width = desktop.w;
    mode.height = desktop.h;
    // A 24-bit desktop keeps its pixels in 32 bits, as Windows reports it.
    mode.bitsPerPixel = SDL_BYTESPERPIXEL(desktop.format) * 8;
    mode.refreshRate = desktop.refresh_rate;
    return true;
}

std::vector<DisplayMode> ListDisplayModes()
{
    std::vector<DisplayMode> sizes;
    DisplayMode desktop;
    if (!CurrentDisplayMode(desktop)) return sizes;
    // The desktop goes in first, so its size is kept even if SDL offers none. Its refresh rate
    // carries into both of its depths; the sizes added later keep refreshRate 0.
    sizes.push_back(desktop);
    // SDL asks the server for the modes the first time.
    int count = 0;
    // A failed call means the server was lost, and the desktop entry is dropped too, so the caller
    // sees an empty list.
    if (!CallServer([&] { count = SDL_GetNumDisplayModes(0); })) return {};
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode offered;
        if (SDL_GetDisplayMode(0, i, &offered) != 0) continue;
        DisplayMode size;
        size.width = offered.w;
        size.height = offered.h;
        // Sizes are compared without depth or rate, so an offered mode at an already listed size,
        // such as the desktop's size at another rate, adds nothing.
        if (std::none_of(sizes.begin(), sizes.end(), [&](const DisplayMode& m) { return SameSize(m, size); })) {
            sizes.push_back(size);
        }
    }
    std::vector<DisplayMode> modes;
    for (const DisplayMode& size : sizes) {
        for (const int bits : {16, 32}) {
            DisplayMode mode = size;
            mode.bitsPerPixel = bits;
            modes.push_back(mode);
        }
    }
    std::sort(modes.begin(), modes.end(), Before);
    return modes;
}

BOOL EnumDisplaySettingsEx(const wchar_t* device, DWORD modeNumber, DEVMODE* mode, DWORD)
{
    if (device || !mode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DisplayMode found;
    if (modeNumber == ENUM_CURRENT_SETTINGS) {
        if (!CurrentDisplayMode(found)) return 0;
    } else {
        const std::vector<DisplayMode> modes = ListDisplayModes();
        // Any index past the end ends the enumeration with 0 and sets no last error. For example,
        // index 4 of a two-size list is past its four entries.
        if (modeNumber >= modes.size()) return 0;
        found = modes[modeNumber];
    }
    mode->dmBitsPerPel = static_cast<DWORD>(found.bitsPerPixel);
    mode->dmPelsWidth = static_cast<DWORD>(found.width);
    mode->dmPelsHeight = static_cast<DWORD>(found.height);
    mode->dmDisplayFrequency = static_cast<DWORD>(found.refreshRate);
    return 1;
}

}  // namespace platform
