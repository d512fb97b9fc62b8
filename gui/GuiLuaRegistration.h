#pragma once

namespace vorn::lua {
class CLua;
}

namespace vorn::gui {

// The namespace vorn.gui: the widget tree's classes and their holders, and
// the widgets, effects and helpers built on them.
void BindGui(lua::CLua& lua);

}  // namespace vorn::gui
