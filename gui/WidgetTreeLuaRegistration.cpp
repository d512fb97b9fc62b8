/*
 * Binds the widget tree's base classes to Lua through quillet: CBaseWidget, CWidget, CBaseWindow
 * and CWindow. Each class is followed by its intrusive-pointer holder class. Enum values are
 * exposed as int constants. Const and non-const overloads are bound side by side where scripts may
 * hold either kind of reference. Script calls to DoModal go through a depth check before the
 * window's own DoModal runs. DeclareWidgetTreeForLua adds the four classes in base-to-derived
 * order.
 */
#include "gui/WidgetTreeLuaRegistration.h"

#include <stdexcept>
#include <string>

#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "graphics/Image.h"
#include "graphics/Renderer.h"
#include "gui/BaseWidget.h"
#include "gui/BaseWindow.h"
#include "gui/GuiSupportLuaRegistration.h"
#include "gui/Widget.h"
#include "gui/Window.h"
#include "script/Quillet.h"

namespace vorn::gui {
namespace {

using misc::Vector;
using quillet::Overload;

// CBaseWidget derives from CRefCountedObj for scripts. The class built here passes through
// AddBaseWidgetMembersForLua before it is added to the namespace.
void DeclareBaseWidget(quillet::Namespace& gui)
{
    using W = CBaseWidget;
    // AddEffect, RemoveAllEffects, GetWidgets, GetInsets and SetInsets come with their classes.
    gui.AddClass(AddBaseWidgetMembersForLua(
        quillet::Class<W>("CBaseWidget")
            .Base<misc::CRefCountedObj>()
            .Constant("FlagHidden", int(W::FlagHidden))
            .Constant("FlagDisabled", int(W::FlagDisabled))
            .Constant("FlagClipDraw", int(W::FlagClipDraw))
            .Constant("FlagDead", int(W::FlagDead))
            .Constant("FlagDrawFloatRect", int(W::FlagDrawFloatRect))
            .Constant("LeftButton", int(W::LeftButton))
            .Constant("RightButton", int(W::RightButton))
            .Constant("MiddleButton", int(W::MiddleButton))
            .Constant("ShiftPressed", int(W::ShiftPressed))
            .Constant("ControlPressed", int(W::ControlPressed))
            .Constant("AltPressed", int(W::AltPressed))
            .Method("UpdateLayout", &W::UpdateLayout)
            .Method("UpdateLayoutOffsets", &W::UpdateLayoutOffsets)
            .Method("Update", &W::Update)
            // Scripts may draw a widget they only see as constant.
            .Method(
                "Draw", +[](const W& widget, graphics::CRenderer& renderer) { const_cast<W&>(widget).Draw(renderer); })
            .Method("SetOffset", &W::SetOffset)
            .Method("GetOffset", &W::GetOffset)
            .Method("SetSize", &W::SetSize)
            .Method("GetSize", &W::GetSize)
            .Method("GetPreferredSize", &W::GetPreferredSize)
            .Method("SetRotation", &W::SetRotation)
            .Method("GetRotation", &W::GetRotation)
            .Method("GetPoly", &W::GetPoly)
            .Method("AdaptPos", &W::AdaptPos)
            .Method("SetColor", &W::SetColor)
            .Method("GetColor", &W::GetColor)
            .Method("GetFlags", &W::GetFlags)
            .Method("AddFlags", &W::AddFlags)
            .Method("RemFlags", &W::RemFlags)
            .Method("SetFlags", &W::SetFlags)
            .Method("GetId", &W::GetId)
            .Method("SetChildFocused", &W::SetChildFocused)
            .Method("AddWidget", &W::AddWidget)
            .Method("RemoveWidget", Overload<bool(CWidget*)>(&W::RemoveWidget))
            .Method("RemoveWidget", Overload<bool(const WidgetPtr&)>(&W::RemoveWidget))
            .Method("RemoveAllWidgets", &W::RemoveAllWidgets)
            .Method(
                "GetWidget",
                +[](W& widget, const std::wstring& id, bool recursive) { return widget.GetWidget(id, recursive); })
            .Method(
                "GetWidget", +[](const W& widget, const std::wstring& id,
                                 bool recursive) { return widget.GetWidget(id, recursive); })
            .Method(
                "GetWidget", +[](W& widget, const std::wstring& id) { return widget.GetWidget(id, false); })
            .Method(
                "GetWidget", +[](const W& widget, const std::wstring& id) { return widget.GetWidget(id, false); })
            .Method("LayChildWidgetInFront", &W::LayChildWidgetInFront)
            .Method("OnChildAction", &W::OnChildAction)
            .Method("Load", &W::Load)
            .Method("OnMouseDown", &W::OnMouseDown)
            .Method("OnMouseUp", &W::OnMouseUp)));
    // The holder lets scripts keep an intrusive pointer to a base widget.
    gui.AddClass(quillet::DeclareIntrusivePtr<W>("CBaseWidgetPtrT"));
}

// Scripts can construct a CWidget from an id, a layer and a broadcast mask, matching the C++
// constructor.
void DeclareWidget(quillet::Namespace& gui)
{
    using W = CWidget;
    // Both GetParentWidget overloads are bound, so a const widget yields a const parent.
    gui.AddClass(quillet::Class<W>("CWidget")
                     .Base<CBaseWidget>()
                     .Constructor<const std::wstring&, unsigned, int>()
                     .Constant("BroadcastOnChar", int(W::BroadcastOnChar))
                     .Constant("BroadcastOnKeyDown", int(W::BroadcastOnKeyDown))
                     .Constant("BroadcastOnKeyUp", int(W::BroadcastOnKeyUp))
                     .Constant("BroadcastOnMouseMove", int(W::BroadcastOnMouseMove))
                     .Constant("BroadcastOnMouseDrag", int(W::BroadcastOnMouseDrag))
                     .Constant("BroadcastOnMouseDown", int(W::BroadcastOnMouseDown))
                     .Constant("BroadcastOnMouseUp", int(W::BroadcastOnMouseUp))
                     .Constant("BroadcastOnDoubleClick", int(W::BroadcastOnDoubleClick))
                     .Constant("BroadcastOnMouseWheel", int(W::BroadcastOnMouseWheel))
                     .Constant("AnchorLeft", int(W::AnchorLeft))
                     .Constant("AnchorRight", int(W::AnchorRight))
                     .Constant("AnchorTop", int(W::AnchorTop))
                     .Constant("AnchorBottom", int(W::AnchorBottom))
                     .Constant("LayerTop", int(W::LayerTop))
                     // The largest layer, which scripts write as -1.
                     .Constant("LayerAlwaysOnTop", -1)
                     .Method("SetAnchors", &W::SetAnchors)
                     .Method("GetAnchors", &W::GetAnchors)
                     .Method("GetBroadcastMask", &W::GetBroadcastMask)
                     .Method("GetChildrenBroadcastMask", &W::GetChildrenBroadcastMask)
                     .Method("GetLayer", &W::GetLayer)
                     .Method("IsFocused", &W::IsFocused)
                     .Method("LayInFront", &W::LayInFront)
                     .Method("SetLayer", &W::SetLayer)
                     .Method("GetAbsPos", &W::GetAbsPos)
                     .Method("GetParentWidget", Overload<CBaseWidget*()>(&W::GetParentWidget))
                     .Method("GetParentWidget", Overload<const CBaseWidget*() const>(&W::GetParentWidget)));
    // The holder class for CWidget pointers.
    gui.AddClass(quillet::DeclareIntrusivePtr<W>("CWidgetPtrT"));
}

// One more modal loop than the bound is the script's error: it gets a Lua
// error and nothing opens.
int ScriptDoModal(CBaseWindow& opener, const BaseWindowPtr& window)
{
    // The depth is checked before DoModal is called. Once the current depth has reached
    // kMaxModalDepth, the call throws and no window opens.
    if (CBaseWindow::GetModalDepth() >= CBaseWindow::kMaxModalDepth) {
        // The message names a null window with an empty id. Both ids are converted to narrow UTF-8
        // for the exception text.
        throw std::length_error("vorn.gui.CBaseWindow.DoModal: modal loops would nest deeper than " +
                                std::to_string(CBaseWindow::kMaxModalDepth) + " levels; window \"" +
                                misc::ToNarrowUtf8(window ? window->GetId() : std::wstring()) +
                                "\" is not opened over window \"" + misc::ToNarrowUtf8(opener.GetId()) + "\".");
    }
    // Below the bound, DoModal's own result is returned to the script.
    return opener.DoModal(window);
}

// Binds CBaseWindow for scripts.
void DeclareBaseWindow(quillet::Namespace& gui)
{
    using W = CBaseWindow;
    // DoModal is bound to ScriptDoModal rather than to the member itself, so the depth check
    // applies to calls made from Lua. The window accessors are wrapped in lambdas; GetChildWindow
    // has both a const and a non-const form.
    gui.AddClass(quillet::Class<W>("CBaseWindow")
                     .Base<CBaseWidget>()
                     .Constructor<const std::wstring&>()
                     .Method("DoModal", &ScriptDoModal)
                     .Method("EndModal", &W::EndModal)
                     .Method("AddChildWindow", &W::AddChildWindow)
                     .Method("RemoveChildWindow", &W::RemoveChildWindow)
                     .Method("GetAbsPos", &W::GetAbsPos)
                     .Method(
                         "GetParentWindow", +[](W& window) { return window.GetParentWindow(); })
                     .Method(
                         "GetChildWindow", +[](W& window) { return window.GetChildWindow(); })
                     .Method(
                         "GetChildWindow", +[](const W& window) { return window.GetChildWindow(); }));
    // The holder class for CBaseWindow pointers.
    gui.AddClass(quillet::DeclareIntrusivePtr<W>("CBaseWindowPtrT"));
}

// Binds CWindow for scripts.
void DeclareWindow(quillet::Namespace& gui)
{
    using W = CWindow;
    // The Super methods reach CBaseWindow's handlers directly, skipping the window's Lua hooks. A
    // hook can call them to fall back to the default handling.
    gui.AddClass(quillet::Class<W>("CWindow")
                     .Base<CBaseWindow>()
                     .Constructor<>()
                     .Constructor<const graphics::CImage&, const std::wstring&>()
                     .Method("SetCanDrag", &W::SetCanDrag)
                     .Method("IsCanDrag", &W::IsCanDrag)
                     .Method("SuperOnChar", &W::SuperOnChar)
                     .Method("SuperOnKeyDown", &W::SuperOnKeyDown)
                     .Method("SuperOnKeyUp", &W::SuperOnKeyUp)
                     .Method("SuperOnMouseMove", &W::SuperOnMouseMove)
                     .Method("SuperOnMouseUp", &W::SuperOnMouseUp)
                     .Method("SuperOnMouseDown", &W::SuperOnMouseDown)
                     .Method("SuperOnDoubleClick", &W::SuperOnDoubleClick)
                     .Method("SuperOnMouseWheel", &W::SuperOnMouseWheel)
                     .Method("SuperOnChildAction", &W::SuperOnChildAction));
    // The holder class for CWindow pointers.
    gui.AddClass(quillet::DeclareIntrusivePtr<W>("CWindowPtrT"));
}

}  // namespace

// Declares the four tree classes into gui; the baseWidget namespace is left untouched here.
void DeclareWidgetTreeForLua(quillet::Namespace& gui, quillet::Namespace& baseWidget)
{
    // The nested batch takes the iterators over a widget's children, which
    // come with their own classes.
    static_cast<void>(baseWidget);
    // Bases come first: each later class names the one before it, or CBaseWidget, in its Base
    // clause.
    DeclareBaseWidget(gui);
    DeclareWidget(gui);
    DeclareBaseWindow(gui);
    DeclareWindow(gui);
}

}  // namespace vorn::gui
