#pragma once
#include "platform/graphics/GraphicsResult.h"

namespace vorn::graphics {

// True when the code is a failure, after logging operation + " failed, result: "
// + the code's name on the "graphics" channel at the level.
bool CheckDXResult(platform::gfx::Result result, const wchar_t* operation, int level);

}  // namespace vorn::graphics
