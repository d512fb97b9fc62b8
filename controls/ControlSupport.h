#pragma once
#include <string>

#include "gui/Insets.h"

namespace vorn::core {
class CSettingsGroup;
}
namespace vorn::graphics {
class CFont;
}

namespace vorn::gui {

class CBaseWidget;
class CWidget;

// Plays a sound type with its own defaults; an empty name plays nothing.
void PlayControlSound(const std::wstring& type);

// The resource manager's font of that id; null for an absent or unknown id.
graphics::CFont* FindControlFont(const std::wstring& id);

// Sends the action with the widget as sender to its parent, when it has one.
void SendToParent(CWidget& widget, const wchar_t* action);

// The "left", "top", "right" and "bottom" of the style's child group of that
// name over the given start (each absent value keeps its start); a value that
// is not a number raises the loader's conversion error naming the group.
Insets<float> ReadInsets(const core::CSettingsGroup& style, const wchar_t* name, const CBaseWidget& owner,
                         Insets<float> insets = Insets<float>());

// False, with one gui-channel warning naming the control and the operation,
// for NaN and the infinities.
bool IsFiniteControlValue(float value, const CBaseWidget& control, const wchar_t* operation);

}  // namespace vorn::gui
