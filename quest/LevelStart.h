#pragma once
#include <string>

namespace vorn::lua {
class CLua;
}
namespace vorn::gui {
class CWindow;
}
namespace vorn::core {
class CSettings;
}

namespace hobe {

class CLevel;

// Fills the level's state with the framework, the quest engine and the
// mini-games, defines "__g_InitScript" from the init text (not called), runs
// "scripts/game_engine/quest.lua" and hands over to "quest.StartLevel"; its
// result, or 0 when it is missing or fails (reported by the state). Calling
// it again on the same state installs everything again in place: no
// overload is added twice and objects made before keep working.
int StartLevel(vorn::lua::CLua* lua, vorn::gui::CWindow* window, CLevel* level, const std::wstring& text1,
               const vorn::core::CSettings* settings, const std::string& initText, const std::wstring& text2,
               const std::wstring& text3, bool flag);

}  // namespace hobe
