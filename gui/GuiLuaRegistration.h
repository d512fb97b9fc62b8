#pragma once
#include <vector>

namespace vorn::lua {
class CLua;
}
namespace quillet {
class Namespace;
}

namespace vorn::gui {

// A library's classes for vorn.gui (controls, network clients and the like),
// declared into the gui batch after the basic widgets.
using GuiLuaPiece = void (*)(quillet::Namespace& gui);
using GuiLuaPieceList = std::vector<GuiLuaPiece>;

// The namespace vorn.gui: the widget tree's classes and their holders, the
// widgets, effects and helpers built on them, and the pieces in their order.
void BindGui(lua::CLua& lua, const GuiLuaPieceList& pieces = {});

}  // namespace vorn::gui
