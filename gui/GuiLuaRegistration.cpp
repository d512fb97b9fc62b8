#include "gui/GuiLuaRegistration.h"

#include <utility>

#include "gui/ButtonWidget.h"
#include "gui/Cursor.h"
#include "gui/EffectsLuaRegistration.h"
#include "gui/GuiSupportLuaRegistration.h"
#include "gui/WidgetTreeLuaRegistration.h"
#include "gui/WidgetsLuaRegistration.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace vorn::gui {

// Classes enter the batch after their bases: installing a class builds its
// cast paths from those of the classes it converts to.
void BindGui(lua::CLua& lua, const GuiLuaPieceList& pieces)
{
    quillet::Namespace gui("gui");
    quillet::Namespace baseWidget("CBaseWidget");
    DeclareTimeForLua(gui);
    // The classes whose constants are needed early start with their
    // constants; those of the controls and network clients join them first.
    quillet::Class<CButtonWidget> button = MakeButtonWidgetClassForLua();
    quillet::Class<CCursor> cursor = MakeCursorClassForLua();
    DeclareWidgetTreeForLua(gui, baseWidget);
    DeclareCursorForLua(gui, std::move(cursor));
    DeclareBasicWidgetsForLua(gui, std::move(button));
    // The controls, editor widgets and network clients take their place
    // between the basic widgets and the progress bar.
    for (GuiLuaPiece piece : pieces) piece(gui);
    DeclareProgressBarForLua(gui);
    DeclareEffectsForLua(gui);
    // The nested batches of CTimeLineWidget and CTreeWidget join before CBaseWidget's.
    DeclareWidgetIteratorsForLua(baseWidget);
    gui.Merge(baseWidget);
    DeclareCursorBatchForLua(gui);
    DeclareInsetsForLua(gui);
    DeclareJustificationsForLua(gui);
    DeclareGuiLogForLua(gui);
    quillet::Namespace vornBatch("vorn");
    vornBatch.Merge(gui);
    lua.Install(vornBatch);
}

}  // namespace vorn::gui
