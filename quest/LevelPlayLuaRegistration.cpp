/*
 * Registers the play classes with the Lua binding, each class followed by its intrusive-pointer
 * holder class. The box's two item cursors are placed under the "CObjectsBox" name, and the
 * cursor's singleton is reachable as "g_Cursor.Instance". DeclareBoxAndCursorForLua and
 * DeclarePlayWidgetsForLua can be called separately. The widgets' base classes, CWidget and
 * CImageWidget, must already be known to the binding when the second runs.
 */
#include "quest/LevelPlayLuaRegistration.h"

#include <string>

#include "core/SettingsGroup.h"
#include "graphics/Image.h"
#include "quest/AlphaImageWidget.h"
#include "quest/BoxItem.h"
#include "quest/Cursor.h"
#include "quest/LuaResultPolicies.h"
#include "quest/ObjectsBox.h"
#include "quest/ObjectsBoxWidget.h"
#include "quest/SceneWidget.h"
#include "script/AdoptPolicy.h"
#include "script/IteratorDeclarations.h"
#include "script/Quillet.h"

namespace hobe {
namespace {

using quillet::Overload;
using Vec = vorn::misc::Vector<float>;

// Items reach scripts as copies holding counted references to their
// objects: an item a script keeps stays valid after the box changes.
template <class Cursor>
void DeclareItemCursor(quillet::Namespace& nested, const char* name)
{
    // One template serves both box cursors, so the const and non-const iterators get the same
    // three script methods.
    quillet::Class<Cursor> cursor(name);
    cursor.KeepsSourceAlive();
    cursor.Method(
        "Get", +[](const Cursor& c) -> BoxItem { return quillet::impl::CursorElement(c, "Get"); });
    cursor.Method(
        "Next", +[](Cursor& c) {
            quillet::impl::CursorElement(c, "Next");
            c.Next();
        });
    cursor.Method(
        "IsEnd", +[](const Cursor& c) { return c.IsEnd(); });
    nested.AddClass(std::move(cursor));
}

void DeclareObjectsBox(quillet::Namespace& hobe)
{
    hobe.AddClass(quillet::Class<BoxItem>("BoxItem")
                      .Factory(+[](CBaseSceneObject* item, CBaseSceneObject* state) {
                          // The raw pointers from the script are wrapped in counted pointers, so
                          // the new item shares ownership of both objects.
                          return new BoxItem{CBaseSceneObject::Ptr(item), CBaseSceneObject::Ptr(state)};
                      })
                      .Member("Item", &BoxItem::Item)
                      .Member("InventState", &BoxItem::InventState));

    using B = CObjectsBox;
    hobe.AddClass(quillet::Class<B>("CObjectsBox")
                      .Constructor<>()
                      .Method("InsertObject", &B::InsertObject)
                      .Method("RemoveObject", &B::RemoveObject)
                      .Method("EnumObjects", &B::EnumObjects)
                      .Method("Clear", &B::Clear)
                      .Method("FindObjectInBox", &B::FindObjectInBox)
                      .Method("SetItemNextState", &B::SetItemNextState)
                      .Method("SetItemStateById", &B::SetItemStateById)
                      // A copy, or nil past the items.
                      .Method(
                          "GetObject",
                          +[](const B& box, unsigned index) -> BoxItem* {
                              // A copy is made so the script's item does not point into the box's
                              // own storage. The copy is handed over under Adopt(-1).
                              const BoxItem* item = box.GetObject(index);
                              return item ? new BoxItem(*item) : nullptr;
                          },
                          quillet::Adopt(-1))
                      .Method("GetObjects", Overload<B::Iterator()>(&B::GetObjects))
                      .Method("GetObjects", Overload<B::ConstIterator() const>(&B::GetObjects)));
    hobe.AddClass(quillet::DeclareIntrusivePtr<B>("CObjectsBoxPtrT"));

    // The cursor classes are declared under a nested "CObjectsBox" name, which is then merged into
    // the main namespace.
    quillet::Namespace nested("CObjectsBox");
    DeclareItemCursor<B::Iterator>(nested, "ObjectsListIteratorT");
    DeclareItemCursor<B::ConstIterator>(nested, "ConstObjectsListIteratorT");
    hobe.Merge(nested);
}

void DeclareCursor(quillet::Namespace& hobe)
{
    using C = CCursor;
    hobe.AddClass(
        quillet::Class<C>("CCursor")
            .Constructor<>()
            .Method("Draw", &C::Draw)
            .Method("ClearCursor", &C::ClearCursor)
            .Method("SetCursorObject", &C::SetCursorObject)
            .Method("GetCursorObject", &C::GetCursorObject, CountedResult())
            .Method(
                "SetWorkAreaSize", +[](C& c, const Vec& size) { c.SetWorkAreaSize(size.X, size.Y); })
            .Method(
                "SetWorkAreaOffset", +[](C& c, const Vec& offset) { c.SetWorkAreaOffset(offset.X, offset.Y); })
            .Method("SetIsDrag", &C::SetIsDrag)
            .Method("GetIsDrag", &C::GetIsDrag)
            .Method("SetShowHints", &C::SetShowHints)
            .Method("GetShowHints", &C::GetShowHints)
            .Method(
                "SetHintOffset", +[](C& c, const Vec& offset) { c.SetHintOffset(offset.X, offset.Y); })
            .Method(
                "GetHintOffset", +[](const C& c) { return c.GetHintOffset(); })
            .Method("SetHintText", &C::SetHintText)
            .Method(
                "GetHintText", +[](const C& c) { return c.GetHintText(); })
            .Method(
                "SetCursorObjectScale", +[](C& c, const Vec& scale) { c.SetCursorObjectScale(scale.X, scale.Y); })
            .Method(
                "SetObjectOffset", +[](C& c, const Vec& offset) { c.SetObjectOffset(offset.X, offset.Y); })
            .Method(
                "SetPreObjectOffset", +[](C& c, const Vec& offset) { c.SetPreObjectOffset(offset.X, offset.Y); })
            .Method("SetPreObject", &C::SetPreObject)
            .Method("SetObjectWidth", &C::SetObjectWidth)
            .Method("SetHintFont", &C::SetHintFont)
            .Method("SetDisableHints", &C::SetDisableHints)
            .Method("GetDisableHints", &C::GetDisableHints));
    hobe.AddClass(quillet::DeclareIntrusivePtr<C>("CCursorPtrT"));

    quillet::Namespace instance("g_Cursor");
    // Returns a reference to the single cursor that C++ uses, not a new cursor.
    instance.AddFunction(quillet::Function(
        "Instance", +[]() -> C& { return C::Instance(); }));
    hobe.Merge(instance);
}

void DeclareSceneWidget(quillet::Namespace& hobe)
{
    using W = CSceneWidget;
    hobe.AddClass(quillet::Class<W>("CSceneWidget")
                      .Base<vorn::gui::CWidget>()
                      .Constructor<>()
                      .Constructor<const std::wstring&, bool, const vorn::core::CSettingsGroup&>()
                      .Method("SetScene", &W::SetScene)
                      .Method("GetScene", &W::GetScene, CountedResult())
                      .Method("CloseChildScenes", &W::CloseChildScenes)
                      .Method("CloseChildSceneById", &W::CloseChildSceneById)
                      .Method("GetSceneId", &W::GetSceneId)
                      .Method("RunMouseCickScript", &W::RunMouseCickScript)
                      .Method("RunIventoryClickScript", &W::RunIventoryClickScript)
                      .Method("OnMouseDown", &W::OnMouseDown)
                      .Method("OnMouseUp", &W::OnMouseUp)
                      .Method("SetInitPos", &W::SetInitPos)
                      .Method("GetInitPos", &W::GetInitPos)
                      .Method("SetCloseButtonText", &W::SetCloseButtonText)
                      .Method("UpdateCloseButtonPos", &W::UpdateCloseButtonPos)
                      .Method("IsDead", &W::IsDead));
    hobe.AddClass(quillet::DeclareIntrusivePtr<W>("CSceneWidgetPtrT"));

    quillet::Namespace nested("CSceneWidget");
    // ClearScriptCache is a plain function under the "CSceneWidget" name, not a method, so it
    // needs no widget.
    nested.AddFunction(quillet::Function("ClearScriptCache", &W::ClearScriptCache));
    hobe.Merge(nested);
}

void DeclareObjectsBoxWidget(quillet::Namespace& hobe)
{
    using W = CObjectsBoxWidget;
    hobe.AddClass(quillet::Class<W>("CObjectsBoxWidget")
                      .Base<vorn::gui::CWidget>()
                      .Constructor<>()
                      .Method("SetObjectsBox", &W::SetObjectsBox)
                      .Method(
                          "GetSelectedObject", +[](const W& w) { return w.GetSelectedObject().get(); }, CountedResult())
                      .Method(
                          "GetOverObject", +[](const W& w) { return w.GetOverObject().get(); }, CountedResult()));
    hobe.AddClass(quillet::DeclareIntrusivePtr<W>("CObjectsBoxWidgetPtrT"));
}

void DeclareAlphaImageWidget(quillet::Namespace& hobe)
{
    using W = CAlphaImageWidget;
    hobe.AddClass(quillet::Class<W>("CAlphaImageWidget")
                      .Base<vorn::gui::CImageWidget>()
                      .Constructor<const std::wstring&, const std::wstring&, unsigned, int>()
                      .Constructor<const vorn::graphics::CImage&, const std::wstring&, unsigned, int>());
    hobe.AddClass(quillet::DeclareIntrusivePtr<W>("CAlphaImageWidgetPtrT"));
}

}  // namespace

// The box is declared before the cursor. Neither needs any widget class.
void DeclareBoxAndCursorForLua(quillet::Namespace& hobe)
{
    DeclareObjectsBox(hobe);
    DeclareCursor(hobe);
}

// Each widget is declared after its base class, which must already be known to the binding.
void DeclarePlayWidgetsForLua(quillet::Namespace& hobe)
{
    DeclareSceneWidget(hobe);
    DeclareObjectsBoxWidget(hobe);
    DeclareAlphaImageWidget(hobe);
}

}  // namespace hobe
