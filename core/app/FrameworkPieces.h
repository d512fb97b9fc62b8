#pragma once
#include <vector>

#include "gui/GuiLuaRegistration.h"
#include "gui/WidgetFactory.h"

namespace vorn::core {

// Each library above the GUI toolkit offers its widget names and its vorn.gui
// classes as a piece; the application assembles the framework from the
// pieces in the order of these lists. A new library appends its piece here.
using WidgetCreatorPiece = const gui::WidgetCreatorList& (*)();
const std::vector<WidgetCreatorPiece>& FrameworkWidgetCreatorPieces();
const gui::GuiLuaPieceList& FrameworkGuiLuaPieces();

// Every piece's names, in the framework's order of names (names it does not
// list follow in piece order). The application does it first in Init.
gui::WidgetCreatorList FrameworkWidgetCreators();
void RegisterFrameworkWidgetCreators();

}  // namespace vorn::core
