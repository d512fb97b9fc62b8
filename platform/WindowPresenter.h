#pragma once
#include <memory>

#include "platform/Presenter.h"
#include "platform/WinTypes.h"

namespace platform {

// Where the frames of a window go: into the SDL window on a real window
// system, else into memory (the last frame is kept).
std::unique_ptr<gfx::Presenter> CreateWindowPresenter(HWND window);

}  // namespace platform
