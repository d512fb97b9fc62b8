/*
 * Declares the non-widget helper classes of the GUI to the quillet script binding: the time
 * record, the cursor, two insets types, the child-list cursors, the justification constants and
 * the log accessor. Each function adds its part to a namespace or class it is given, and
 * AddBaseWidgetMembersForLua returns its class so calls can chain. The cursor is built in two
 * steps: MakeCursorClassForLua makes the class with its constants only, and DeclareCursorForLua
 * adds the methods and moves the class into the namespace, so it must run after it and exactly
 * once per class object.
 */
#include "gui/GuiSupportLuaRegistration.h"

#include <stdexcept>
#include <vector>

#include "core/SubSystemLogClient.h"
#include "graphics/AnimatedTexture.h"
#include "gui/BaseWidget.h"
#include "gui/Cursor.h"
#include "gui/Insets.h"
#include "gui/LabelWidget.h"
#include "gui/Widget.h"
#include "platform/system/SystemInfo.h"
#include "script/IteratorDeclarations.h"
#include "script/ObjectRecord.h"

namespace vorn::gui {
namespace {

using Children = CBaseWidget::Widgets;

// The cursor keeps the texture by pointer for as long as it is shown, past
// any collection: a texture the script owns would be freed under it.
class TextureNotOwnedByScriptPolicy : public quillet::impl::GenericMethodPolicy {
public:
    // Runs before the bound method. Only an object record that the script owns and that still
    // holds an object is refused; any other argument, including one with no record, goes through
    // to the call.
    void BeforeCall(const quillet::impl::PolicyContext& context) override
    {
        const quillet::impl::ObjectRecord* record = quillet::impl::ToObject(context.L, context.first);
        if (record && record->owned && record->object) {
            // Throwing here stops the call before the cursor can keep the pointer.
            throw std::invalid_argument(
                "CCursor::SetCustomCursor: the texture belongs to the script; use one the resource manager holds.");
        }
    }
};

// Scripts give the insets as left, top, right, bottom.
template <class T>
Insets<T> MakeInsets(T left, T top, T right, T bottom)
{
    // Reorders to the constructor's Left, Right, Top, Bottom: MakeInsets(1, 2, 3, 4) gives Left 1,
    // Top 2, Right 3, Bottom 4.
    return Insets<T>(left, right, top, bottom);
}

template <class T>
void DeclareInsets(quillet::Namespace& gui, const char* name)
{
    using I = Insets<T>;
    // A script can make the insets empty (all 0) through the default constructor, or from four
    // values through the factory.
    gui.AddClass(quillet::Class<I>(name)
                     .template Constructor<>()
                     .Factory(&MakeInsets<T>)
                     .Member("Left", &I::Left)
                     .Member("Right", &I::Right)
                     .Member("Top", &I::Top)
                     .Member("Bottom", &I::Bottom));
}

// A copy of the child's holder: swapping it can't change the child list
// behind its widget's back.
WidgetPtr CurrentChild(misc::CGenericIterator<Children>& cursor)
{
    // The element is fetched through CursorElement under the method name "Get".
    return quillet::impl::CursorElement(cursor, "Get");
}

}  // namespace

quillet::Class<CBaseWidget>& AddBaseWidgetMembersForLua(quillet::Class<CBaseWidget>& baseWidget)
{
    using B = CBaseWidget;
    using quillet::Overload;
    // GetWidgets is bound twice through Overload, once for the non-const and once for the const
    // member, so each form of the widget yields its matching cursor type.
    baseWidget.Method("AddEffect", &B::AddEffect)
        .Method("RemoveAllEffects", &B::RemoveAllEffects)
        .Method("GetWidgets", Overload<misc::CGenericIterator<Children>()>(&B::GetWidgets))
        .Method("GetWidgets", Overload<misc::CConstGenericIterator<Children>() const>(&B::GetWidgets))
        // A copy: insets a script keeps outlive the widget.
        .Method(
            "GetInsets", +[](const B& widget) { return widget.GetInsets(); })
        .Method("SetInsets", &B::SetInsets);
    return baseWidget;
}

void DeclareTimeForLua(quillet::Namespace& gui)
{
    using T = platform::SystemTime;
    // Only the default constructor is bound, so a script starts from an all-zero record and sets
    // the fields one by one.
    gui.AddClass(quillet::Class<T>("Time")
                     .Constructor<>()
                     .Member("wYear", &T::year)
                     .Member("wMonth", &T::month)
                     .Member("wDayOfWeek", &T::dayOfWeek)
                     .Member("wDay", &T::day)
                     .Member("wHour", &T::hour)
                     .Member("wMinute", &T::minute)
                     .Member("wSecond", &T::second)
                     .Member("wMilliseconds", &T::milliseconds));
}

quillet::Class<CCursor> MakeCursorClassForLua()
{
    using C = CCursor;
    quillet::Class<C> cursor("CCursor");
    // Constants only; the methods are added later by DeclareCursorForLua on the same object.
    cursor.Constant("CursorPointer", C::CursorPointer)
        .Constant("CursorHand", C::CursorHand)
        .Constant("CursorText", C::CursorText)
        .Constant("CursorHourglass", C::CursorHourglass)
        .Constant("CursorCustom", C::CursorCustom)
        .Constant("CursorNone", C::CursorNone);
    return cursor;
}

void DeclareCursorForLua(quillet::Namespace& gui, quillet::Class<CCursor>&& cursor)
{
    using C = CCursor;
    // Only SetCustomCursor carries the ownership policy; the other methods bind without one.
    cursor.Method("SetCursor", &C::SetCursor)
        .Method("SetCustomCursor", &C::SetCustomCursor, std::make_unique<TextureNotOwnedByScriptPolicy>())
        .Method(
            "GetCursor", +[](C& c) { return c.GetCursor(); })
        .Method("IsCustomCursorsEnabled", &C::IsCustomCursorsEnabled)
        .Method("EnableCustomCursors", &C::EnableCustomCursors)
        .Method("GetPosition", &C::GetPosition);
    // The class is moved in, so the object passed in is empty afterwards.
    gui.AddClass(std::move(cursor));
}

void DeclareCursorBatchForLua(quillet::Namespace& gui)
{
    // Instance is reached as a function of the nested "g_Cursor" namespace merged into gui, not as
    // a method of a cursor object.
    quillet::Namespace instance("g_Cursor");
    instance.AddFunction(quillet::Function("Instance", &CCursor::Instance));
    gui.Merge(instance);
}

void DeclareWidgetIteratorsForLua(quillet::Namespace& baseWidget)
{
    // The mutable cursor is assembled by hand: the walking methods from DeclareCursorWalk and
    // "Get" through CurrentChild; the const cursor comes whole from DeclareConstGenericIterator.
    quillet::Class<misc::CGenericIterator<Children>> cursor("WidgetIteratorT");
    quillet::impl::DeclareCursorWalk(cursor);
    cursor.Method("Get", &CurrentChild);
    baseWidget.AddClass(std::move(cursor));
    baseWidget.AddClass(quillet::DeclareConstGenericIterator<Children>("ConstWidgetIteratorT"));
}

void DeclareInsetsForLua(quillet::Namespace& gui)
{
    // Both types register through the same template, so their members and constructors match; only
    // the element type differs.
    DeclareInsets<float>(gui, "FloatInsets");
    DeclareInsets<int>(gui, "IntInsets");
}

void DeclareJustificationsForLua(quillet::Namespace& gui)
{
    using L = CLabelWidget;
    // The constants go on the gui namespace itself, not on a label class.
    gui.AddConstant(quillet::Constant("JustifyLeft", L::JustifyLeft));
    gui.AddConstant(quillet::Constant("JustifyCenterH", L::JustifyCenterH));
    gui.AddConstant(quillet::Constant("JustifyRight", L::JustifyRight));
    gui.AddConstant(quillet::Constant("JustifyTop", L::JustifyTop));
    gui.AddConstant(quillet::Constant("JustifyCenterV", L::JustifyCenterV));
    gui.AddConstant(quillet::Constant("JustifyBottom", L::JustifyBottom));
}

void DeclareGuiLogForLua(quillet::Namespace& gui)
{
    // The lambda hands back the reference from core::GetLog(), so a script acts on that log object
    // directly.
    gui.AddFunction(quillet::Function(
        "GetLog", +[]() -> core::CSubSystemLogClient& { return core::GetLog(); }));
}

}  // namespace vorn::gui
