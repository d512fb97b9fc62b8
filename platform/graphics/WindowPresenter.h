#pragma once
#include <memory>

#include "platform/graphics/Presenter.h"
#include "platform/window/WinTypes.h"

namespace platform {

// Where the frames of a window go: into the SDL window on a real window
// system, else into memory (the last frame is kept).
std::unique_ptr<gfx::Presenter> CreateWindowPresenter(HWND window);

}  // namespace platform
