#pragma once
#include "script/Quillet.h"

namespace vorn::gui {

class CBaseWidget;
class CCursor;

// The helper classes of vorn.gui that are no widgets: the system-time record
// "Time", the cursor with its nested batch "g_Cursor", the insets, the
// justification constants, "GetLog", and the child-list cursors that go
// into the nested batch "CBaseWidget".
void DeclareTimeForLua(quillet::Namespace& gui);
// The members of CBaseWidget that come with these classes: AddEffect,
// RemoveAllEffects, GetWidgets, GetInsets and SetInsets.
quillet::Class<CBaseWidget>& AddBaseWidgetMembersForLua(quillet::Class<CBaseWidget>& baseWidget);
// The class with its constants; its methods come with DeclareCursorForLua.
quillet::Class<CCursor> MakeCursorClassForLua();
void DeclareCursorForLua(quillet::Namespace& gui, quillet::Class<CCursor>&& cursor);
void DeclareCursorBatchForLua(quillet::Namespace& gui);
void DeclareWidgetIteratorsForLua(quillet::Namespace& baseWidget);
void DeclareInsetsForLua(quillet::Namespace& gui);
void DeclareJustificationsForLua(quillet::Namespace& gui);
void DeclareGuiLogForLua(quillet::Namespace& gui);

}  // namespace vorn::gui
