#pragma once

namespace quillet {
class Namespace;
}

namespace vorn::gui {

// CBaseWidget, CWidget, CBaseWindow, CWindow and their holders
// (CBaseWidgetPtrT, ...) into `gui`; the classes nested in CBaseWidget go
// into `baseWidget`, which the caller merges into `gui` afterwards.
void DeclareWidgetTreeForLua(quillet::Namespace& gui, quillet::Namespace& baseWidget);

}  // namespace vorn::gui
