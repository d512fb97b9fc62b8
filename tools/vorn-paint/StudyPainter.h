#pragma once
// The quest's study, 480 x 300 and opaque: a papered wall with a night
// window, wainscoting, a plank floor from y 250 down, a desk along the left
// (its top from y 212 to 228 between x 24 and 336) and an empty door frame on
// the right around the doorway 352..448 x 80..256, where the door stands.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kStudyWidth = 480;
constexpr int kStudyHeight = 300;

platform::gfx::Image PaintStudy();

}  // namespace vorn::paint
