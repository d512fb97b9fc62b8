#pragma once
#include "gui/WidgetFactory.h"

namespace quillet {
class Namespace;
}

namespace vorn::gui {

// The controls' widget names, in the framework's order of names.
const WidgetCreatorList& ControlsWidgetCreators();

// The controls' classes of vorn.gui, each followed by its holder class.
void DeclareControlsForLua(quillet::Namespace& gui);

}  // namespace vorn::gui
