#include "gui/GuiLuaRegistration.h"

#include "gui/WidgetTreeLuaRegistration.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace vorn::gui {

void BindGui(lua::CLua& lua)
{
    quillet::Namespace gui("gui");
    quillet::Namespace baseWidget("CBaseWidget");
    DeclareWidgetTreeForLua(gui, baseWidget);
    gui.Merge(baseWidget);
    quillet::Namespace vornBatch("vorn");
    vornBatch.Merge(gui);
    lua.Install(vornBatch);
}

}  // namespace vorn::gui
