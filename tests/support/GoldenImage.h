#pragma once
// Golden pictures: a drawn frame compared with a committed PNG exactly.
#include <string>

#include "platform/graphics/Image.h"

namespace vorn::test {

// Compares with the PNG at path, pixel for pixel. With VORN_UPDATE_GOLDEN set
// in the environment the picture is written there instead.
void ExpectGoldenFile(const platform::gfx::Image& image, const std::string& path);

}  // namespace vorn::test
