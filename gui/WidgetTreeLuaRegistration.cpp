#include "gui/WidgetTreeLuaRegistration.h"

#include <string>

#include "gui/BaseWidget.h"
#include "gui/BaseWindow.h"
#include "gui/Widget.h"
#include "gui/Window.h"
#include "script/Quillet.h"

namespace vorn::gui {

void DeclareWidgetTreeForLua(quillet::Namespace& gui, quillet::Namespace& baseWidget)
{
    (void)baseWidget;
    gui.AddClass(quillet::Class<CBaseWidget>("CBaseWidget").Method("GetId", &CBaseWidget::GetId));
    gui.AddClass(quillet::DeclareIntrusivePtr<CBaseWidget>("CBaseWidgetPtrT"));
    gui.AddClass(quillet::Class<CWidget>("CWidget").Base<CBaseWidget>().Constructor<const std::wstring&, unsigned, int>());
    gui.AddClass(quillet::DeclareIntrusivePtr<CWidget>("CWidgetPtrT"));
    gui.AddClass(quillet::Class<CBaseWindow>("CBaseWindow").Base<CBaseWidget>().Constructor<const std::wstring&>());
    gui.AddClass(quillet::DeclareIntrusivePtr<CBaseWindow>("CBaseWindowPtrT"));
    gui.AddClass(quillet::Class<CWindow>("CWindow").Base<CBaseWindow>().Constructor<>());
    gui.AddClass(quillet::DeclareIntrusivePtr<CWindow>("CWindowPtrT"));
}

}  // namespace vorn::gui
