/*
 * Builds the "vornminigames" table for CMiniGameWidget and installs it into the given state. The
 * class exposes the script-name accessors, the game result, OnEndGame, GetPreferredSize and, of
 * the event overrides, only OnMouseMove. Scripts therefore set handler names rather than calling
 * the other handlers. Everything is collected in a namespace object first and installed in one
 * step at the end.
 */
#include "quest/MiniGamesLuaRegistration.h"

#include <string>

#include "quest/MiniGameWidget.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace vornminigames {

void RegisterMiniGamesForLua(vorn::lua::CLua& lua)
{
    using M = CMiniGameWidget;
    quillet::Namespace games("vornminigames");
    // The CWidget base lets widget methods from vorn.gui apply to these objects. Only the
    // constructor taking an id is bound, not the default one.
    games.AddClass(quillet::Class<M>("CMiniGameWidget")
                       .Base<vorn::gui::CWidget>()
                       .Constructor<const std::wstring&>()
                       .Method("SetOnCharScriptName", &M::SetOnCharScriptName)
                       .Method("GetOnCharScriptName", &M::GetOnCharScriptName)
                       .Method("SetOnKeyDownScriptName", &M::SetOnKeyDownScriptName)
                       .Method("GetOnKeyDownScriptName", &M::GetOnKeyDownScriptName)
                       .Method("SetOnKeyUpScriptName", &M::SetOnKeyUpScriptName)
                       .Method("GetOnKeyUpScriptName", &M::GetOnKeyUpScriptName)
                       .Method("SetOnMouseMoveScriptName", &M::SetOnMouseMoveScriptName)
                       .Method("GetOnMouseMoveScriptName", &M::GetOnMouseMoveScriptName)
                       .Method("SetOnMouseDownScriptName", &M::SetOnMouseDownScriptName)
                       .Method("GetOnMouseDownScriptName", &M::GetOnMouseDownScriptName)
                       .Method("SetOnMouseUpScriptName", &M::SetOnMouseUpScriptName)
                       .Method("GetOnMouseUpScriptName", &M::GetOnMouseUpScriptName)
                       .Method("SetOnDoubleClickScriptName", &M::SetOnDoubleClickScriptName)
                       .Method("GetOnDoubleClickScriptName", &M::GetOnDoubleClickScriptName)
                       .Method("SetOnMouseWheelScriptName", &M::SetOnMouseWheelScriptName)
                       .Method("GetOnMouseWheelScriptName", &M::GetOnMouseWheelScriptName)
                       .Method("SetOnUpdateScriptName", &M::SetOnUpdateScriptName)
                       .Method("GetOnUpdateScriptName", &M::GetOnUpdateScriptName)
                       .Method("SetGroupScriptName", &M::SetGroupScriptName)
                       .Method("GetGroupScriptName", &M::GetGroupScriptName)
                       .Method("SetOnPreferredSizeScriptName", &M::SetOnPreferredSizeScriptName)
                       .Method("GetOnPreferredSizeScriptName", &M::GetOnPreferredSizeScriptName)
                       .Method("SetOnChildActionScriptName", &M::SetOnChildActionScriptName)
                       .Method("GetOnChildActionScriptName", &M::GetOnChildActionScriptName)
                       .Method("SetOnLoadScriptName", &M::SetOnLoadScriptName)
                       .Method("GetOnLoadScriptName", &M::GetOnLoadScriptName)
                       .Method("OnEndGame", &M::OnEndGame)
                       .Method("SetGameResult", &M::SetGameResult)
                       .Method("GetGameResult", &M::GetGameResult)
                       .Method("OnMouseMove", &M::OnMouseMove)
                       .Method("GetPreferredSize", &M::GetPreferredSize));
    // The holder class lets scripts keep counted references to a widget.
    games.AddClass(quillet::DeclareIntrusivePtr<M>("CMiniGameWidgetPtrT"));
    // The constant's value is read once, here. A state registered under "hobe_level" later is not
    // seen by this table.
    games.AddConstant(quillet::Constant("g_MainLua", vorn::lua::CLua::GetLua(L"hobe_level")));
    // Install comes last, so the state receives the complete table at once.
    lua.Install(games);
}

}  // namespace vornminigames
