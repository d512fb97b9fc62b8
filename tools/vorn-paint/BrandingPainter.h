#pragma once
// The start screens' pictures. The splashes (640 x 360): night blue with a
// ring emblem (first) and dusk amber with three stacked bars (second). The
// logos (128 x 64): a rounded badge, plum with a diamond (the free one) or
// teal with a ring (the linked one, a button: normal, over, pressed and
// disabled side by side, 512 x 64). The loading screen: a dark 1024 x 768
// background with a soft vignette, the bar's frame (496 x 28) and fill
// (480 x 12), and a 48 x 48 spinner mark, a ring with one bright arc.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kSplashWidth = 640;
constexpr int kSplashHeight = 360;
constexpr int kLogoWidth = 128;
constexpr int kLogoHeight = 64;

// first: the first splash; else the second.
platform::gfx::Image PaintSplash(bool first);
// linked: the logo with a link; else the free one.
platform::gfx::Image PaintLogo(bool linked);
platform::gfx::Image PaintLoadingBack();
platform::gfx::Image PaintLoadingBarFrame();
platform::gfx::Image PaintLoadingBarFill();
platform::gfx::Image PaintLoadingSpinner();

}  // namespace vorn::paint
