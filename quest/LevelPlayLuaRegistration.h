#pragma once

namespace quillet {
class Namespace;
}

namespace hobe {

// BoxItem, the objects box with its holder and item cursors, and the game
// cursor with its holder and "g_Cursor".
void DeclareBoxAndCursorForLua(quillet::Namespace& hobe);
// The scene widget (with "CSceneWidget.ClearScriptCache"), the objects box
// widget and the alpha-image widget, each with its holder. The GUI toolkit's
// classes must be installed in the state first.
void DeclarePlayWidgetsForLua(quillet::Namespace& hobe);

}  // namespace hobe
