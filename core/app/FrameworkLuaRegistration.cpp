/*
 * Runs each library's Lua registration against one state in turn, handing the GUI step the
 * framework's own list of extra GUI pieces.
 */
#include "core/app/FrameworkLuaRegistration.h"

#include "core/app/CoreLuaRegistration.h"
#include "core/app/FrameworkPieces.h"
#include "core/app/MiscLuaRegistration.h"
#include "graphics/GraphicsLuaRegistration.h"
#include "gui/GuiLuaRegistration.h"
#include "script/LuaRegistration.h"
#include "sound/AudioLuaRegistration.h"

namespace vorn::lua {

void RegisterFrameworkForLua(CLua& lua)
{
    core::RegisterCoreForLua(lua);
    graphics::RegisterGraphicsForLua(lua);
    misc::RegisterMiscForLua(lua);
    RegisterLuaForLua(lua);
    // BindGui takes the pieces from FrameworkGuiLuaPieces, so a library added there joins vorn.gui
    // without a change here.
    gui::BindGui(lua, core::FrameworkGuiLuaPieces());
    sound::RegisterAudioForLua(lua);
}

}  // namespace vorn::lua
