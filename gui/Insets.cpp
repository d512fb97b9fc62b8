/*
 * Reads insets from a settings group, keeping each bound within misc::kMaxCoordinate of 0.
 */
#include "gui/Insets.h"

#include "core/CheckedNumber.h"
#include "core/SettingsGroup.h"

namespace vorn::gui {

Insets<float> ReadInsets(const core::CSettingsGroup& group, Insets<float> insets)
{
    const float limit = misc::kMaxCoordinate;
    // Each key is read into the matching field, so a key that is absent keeps the value passed in.
    group.GetBoundedFloat(L"left", insets.Left, -limit, limit);
    group.GetBoundedFloat(L"top", insets.Top, -limit, limit);
    group.GetBoundedFloat(L"right", insets.Right, -limit, limit);
    group.GetBoundedFloat(L"bottom", insets.Bottom, -limit, limit);
    return insets;
}

}  // namespace vorn::gui
