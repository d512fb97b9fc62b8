#pragma once
#include <cstdint>

namespace tesk {

// The screen mode all profiles share: the window size (or, in full screen,
// the colour depth at the desktop's resolution).
struct ScreenModeInfo {
    // The start values, with full_screen from the application's defaults.
    ScreenModeInfo();

    int32_t width = 1024;
    int32_t height = 768;
    bool bpp32 = false;
    bool full_screen = false;
};

}  // namespace tesk
