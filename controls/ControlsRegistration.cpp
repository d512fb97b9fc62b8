/*
 * Exposes the control widgets to Lua as quillet class declarations in the gui namespace, and lists
 * the factories that build each control from its XML tag. Each Declare function builds one class
 * with its constants, base, constructors and methods, and most then add a "PtrT" intrusive-pointer
 * holder. DeclareControlsForLua calls them in a fixed order. Every tree method that returns a node
 * uses CountedNodePolicy, which takes ownership of records of counted classes.
 */
#include "controls/ControlsRegistration.h"

#include <string>

#include "controls/CheckboxWidget.h"
#include "controls/ComboBoxWidget.h"
#include "controls/EditWidget.h"
#include "controls/ListWidget.h"
#include "controls/LuaWidget.h"
#include "controls/RadioButtonGroupWidget.h"
#include "controls/ScrollWidget.h"
#include "controls/SliderWidget.h"
#include "controls/TabWidget.h"
#include "controls/TableWidget.h"
#include "controls/TimeLineLuaRegistration.h"
#include "controls/TimeLineWidget.h"
#include "controls/ToolbarWidget.h"
#include "controls/TransformationWidget.h"
#include "controls/TreeWidget.h"
#include "core/Location.h"
#include "core/SettingsGroup.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "gui/Insets.h"
#include "script/ContainerDeclarations.h"
#include "script/GenericMethodPolicy.h"
#include "script/Lua.h"
#include "script/ObjectRecord.h"
#include "script/Quillet.h"

namespace vorn::gui {
namespace {

using graphics::CImage;

// The line methods the list and the combo box share, taking script indices:
// one outside the range is ignored, NaN refused by the binding.
template <class C>
quillet::Class<C>& LineIndexMethods(quillet::Class<C>& cls)
{
    // The member pointers resolve against C, so the same four bindings serve both CListWidget and
    // CComboBoxWidget.
    cls.Method("GetLine", &C::GetLine)
        .Method("SetLine", &C::SetLine)
        .Method("RemoveLine", &C::RemoveLine)
        .Method("SelectLine", &C::SelectLine);
    // Returns the same object so the caller can move it into the namespace.
    return cls;
}

void DeclareCheckbox(quillet::Namespace& gui)
{
    using C = CCheckboxWidget;
    // The constructor's seven parameter types must match CCheckboxWidget's constructor, in order.
    gui.AddClass(quillet::Class<C>("CCheckboxWidget")
                     .Base<CWidget>()
                     .Constructor<const CImage&, const CImage&, const graphics::CFont*, const std::wstring&,
                                  const std::wstring&, unsigned, int>()
                     .Method("Check", &C::Check)
                     .Method("IsChecked", &C::IsChecked)
                     .Method("SetUnspecifiedState", &C::SetUnspecifiedState)
                     .Method("OnCheckChanged", &C::OnCheckChanged));
    // The holder for the intrusive pointer is added after the class it points to.
    gui.AddClass(quillet::DeclareIntrusivePtr<C>("CCheckboxWidgetPtrT"));
}

void DeclareComboBox(quillet::Namespace& gui)
{
    using C = CComboBoxWidget;
    // Kept in a named local because LineIndexMethods takes an lvalue.
    quillet::Class<C> combo("CComboBoxWidget");
    combo.Base<CWidget>()
        .Constructor<const std::wstring&, unsigned, int>()
        .Method("ClearLines", &C::ClearLines)
        .Method("EnumLines", &C::EnumLines)
        .Method("AddLine", &C::AddLine)
        .Method("FindLine", &C::FindLine)
        .Method("GetSelectedLine", &C::GetSelectedLine)
        .Method("ShowList", &C::ShowList);
    // Moved into the namespace once the shared line methods are added; combo must not be used
    // after the move.
    gui.AddClass(std::move(LineIndexMethods(combo)));
    gui.AddClass(quillet::DeclareIntrusivePtr<C>("CComboBoxWidgetPtrT"));
}

void DeclareEdit(quillet::Namespace& gui)
{
    using E = CEditWidget;
    // The unary plus turns the captureless GetText lambda into a plain function pointer, and the
    // lambda's deduced return type makes the result a copy.
    gui.AddClass(quillet::Class<E>("CEditWidget")
                     .Base<CWidget>()
                     .Constructor<const CImage&, const CImage&, const std::wstring&, const graphics::CFont*,
                                  const Insets<float>&, const std::wstring&, unsigned, int>()
                     .Method("SetEditColors", &E::SetEditColors)
                     .Method("SelectText", &E::SelectText)
                     .Method("SetText", &E::SetText)
                     .Method(
                         "GetText", +[](const E& edit) { return edit.GetText(); })
                     .Method("SetTextJustification", &E::SetTextJustification)
                     .Method("SetMaxChars", &E::SetMaxChars)
                     .Method("OnTextChanged", &E::OnTextChanged));
    gui.AddClass(quillet::DeclareIntrusivePtr<E>("CEditWidgetPtrT"));
}

void DeclareList(quillet::Namespace& gui)
{
    using L = CListWidget;
    quillet::Class<L> list("CListWidget");
    // The color constants come before the base, as the gizmo's do.
    list.Constant("ListColorTextNormal", L::ListColorTextNormal)
        .Constant("ListColorTextSelected", L::ListColorTextSelected)
        .Constant("ListColorTextOver", L::ListColorTextOver)
        .Constant("ListColorSelection", L::ListColorSelection)
        .Base<CWidget>()
        .Constructor<const CImage&, CScrollWidget*, const graphics::CFont*, const std::wstring&, unsigned, int>()
        .Method("CalcHeightToFitLines", &L::CalcHeightToFitLines)
        .Method("SetListHeight", &L::SetListHeight)
        .Method("EnumLines", &L::EnumLines)
        .Method("ClearLines", &L::ClearLines)
        .Method("AddLine", &L::AddLine)
        .Method("FindLine", &L::FindLine)
        .Method("GetSelectedLine", &L::GetSelectedLine)
        .Method("GetScrollWidth", &L::GetScrollWidth)
        .Method("SetLineJustifications", &L::SetLineJustifications)
        .Method("SetListColors", &L::SetListColors)
        .Method("OnLineSelected", &L::OnLineSelected);
    // Same pattern as the combo box: the shared line methods are added before the move.
    gui.AddClass(std::move(LineIndexMethods(list)));
    gui.AddClass(quillet::DeclareIntrusivePtr<L>("CListWidgetPtrT"));
}

void DeclareScroll(quillet::Namespace& gui)
{
    using S = CScrollWidget;
    // The constructor takes four images, a bool and then the id, layer and mask, matching
    // CScrollWidget's constructor.
    gui.AddClass(quillet::Class<S>("CScrollWidget")
                     .Base<CWidget>()
                     .Constructor<const CImage&, const CImage&, const CImage&, const CImage&, bool, const std::wstring&,
                                  unsigned, int>()
                     .Method("SetValue", &S::SetValue)
                     .Method("GetValue", &S::GetValue)
                     .Method("SetMaxValue", &S::SetMaxValue)
                     .Method("GetMaxValue", &S::GetMaxValue)
                     .Method("SetPageSize", &S::SetPageSize)
                     .Method("GetPageSize", &S::GetPageSize)
                     .Method("OnValueChanged", &S::OnValueChanged));
    gui.AddClass(quillet::DeclareIntrusivePtr<S>("CScrollWidgetPtrT"));
}

void DeclareSlider(quillet::Namespace& gui)
{
    using S = CSliderWidget;
    gui.AddClass(quillet::Class<S>("CSliderWidget")
                     .Base<CWidget>()
                     .Constructor<const CImage&, const CImage&, const std::wstring&, unsigned, int>()
                     .Method("SetValue", &S::SetValue)
                     .Method("GetValue", &S::GetValue)
                     .Method("OnValueChanged", &S::OnValueChanged));
    gui.AddClass(quillet::DeclareIntrusivePtr<S>("CSliderWidgetPtrT"));
}

void DeclareRadioGroup(quillet::Namespace& gui)
{
    using R = CRadioButtonGroupWidget;
    gui.AddClass(quillet::Class<R>("CRadioButtonGroupWidget")
                     .Base<CWidget>()
                     .Constructor<const std::wstring&, const std::wstring&, const graphics::CFont*, const std::wstring&,
                                  unsigned, int>()
                     .Method("GetChecked", &R::GetChecked)
                     .Method("Check", &R::Check)
                     .Method("OnChangeChecked", &R::OnChangeChecked));
    gui.AddClass(quillet::DeclareIntrusivePtr<R>("CRadioButtonGroupWidgetPtrT"));
}

void DeclareLuaWidget(quillet::Namespace& gui)
{
    using W = CLuaWidget;
    // Like the transformation gizmo and the tool bar, it gets no "PtrT" holder here.
    gui.AddClass(quillet::Class<W>("CLuaWidget")
                     .Base<CWidget>()
                     .Constructor<const std::wstring&, unsigned, int>()
                     .Method("SetLua", &W::SetLua)
                     .Method("SetOverloadTable", &W::SetOverloadTable)
                     .Method("GetOverloadTable", &W::GetOverloadTable));
}

void DeclareTable(quillet::Namespace& gui)
{
    using T = CTableWidget;
    gui.AddClass(quillet::Class<T>("CTableWidget")
                     .Base<CWidget>()
                     .Constructor<const std::wstring&, unsigned, int>()
                     .Method("GetCell", &T::GetCell)
                     .Method("LoadRow", &T::LoadRow)
                     .Method("FitCells", &T::FitCells)
                     .Method("GetCellsCount", &T::GetCellsCount)
                     .Method("ClearTable", &T::ClearTable)
                     .Method("SelectRow", &T::SelectRow)
                     .Method("GetSelectedRow", &T::GetSelectedRow));
    gui.AddClass(quillet::DeclareIntrusivePtr<T>("CTableWidgetPtrT"));
}

void DeclareTab(quillet::Namespace& gui)
{
    using T = CTabWidget;
    // Overload picks each GetPanelContent by its signature, so one Lua name takes either an index
    // or a panel name.
    gui.AddClass(
        quillet::Class<T>("CTabWidget")
            .Base<CWidget>()
            .Constructor<const std::wstring&, unsigned, int>()
            .Method("EnumPanels", &T::EnumPanels)
            .Method("SelectPanel", &T::SelectPanel)
            .Method("GetSelectedPanel", &T::GetSelectedPanel)
            .Method("GetPanelContent", quillet::Overload<CWidget*(int) const>(&T::GetPanelContent))
            .Method("GetPanelContent", quillet::Overload<CWidget*(const std::wstring&) const>(&T::GetPanelContent)));
    gui.AddClass(quillet::DeclareIntrusivePtr<T>("CTabWidgetPtrT"));
}

// The gizmo's constants are among those scripts need first: they come
// before its base and methods.
void DeclareTransformation(quillet::Namespace& gui)
{
    using T = CTransformationWidget;
    // Two constructors are declared: one with no arguments and one with an id.
    gui.AddClass(quillet::Class<T>("CTransformationWidget")
                     .Constant("FlagCanResize", T::FlagCanResize)
                     .Constant("FlagCanRotate", T::FlagCanRotate)
                     .Constant("FlagCanDistort", T::FlagCanDistort)
                     .Constant("FlagMaintainRatio", T::FlagMaintainRatio)
                     .Constant("NoDrag", T::NoDrag)
                     .Constant("DragResizePoint", T::DragResizePoint)
                     .Constant("DragRotatePoint", T::DragRotatePoint)
                     .Constant("DragPivotPoint", T::DragPivotPoint)
                     .Constant("DragAll", T::DragAll)
                     .Base<CWidget>()
                     .Constructor<>()
                     .Constructor<const std::wstring&>()
                     .Method("SetLocation", &T::SetLocation)
                     .Method("GetLocation", &T::GetLocation)
                     .Method("AdaptTransformingLocations", &T::AdaptTransformingLocations)
                     .Method("FitLocation", &T::FitLocation)
                     .Method("SetPivot", &T::SetPivot)
                     .Method("GetPivot", &T::GetPivot)
                     .Method("PivotToCenter", &T::PivotToCenter)
                     .Method("SetTransformFlags", &T::SetTransformFlags)
                     .Method("GetTransformFlags", &T::GetTransformFlags)
                     .Method("BeginMoving", &T::BeginMoving)
                     .Method("EndMoving", &T::EndMoving)
                     .Method("Move", &T::Move)
                     .Method("ResetTransformingLocations", &T::ResetTransformingLocations)
                     .Method("AddTransformingLocation", &T::AddTransformingLocation)
                     .Method("GetFirstTransformingLocation", &T::GetFirstTransformingLocation)
                     .Method("GetNextTransformingLocation", &T::GetNextTransformingLocation)
                     .Method("GetDragType", &T::GetDragType));
}

// Scripts reach tool bars made from XML; they cannot make one.
void DeclareToolbar(quillet::Namespace& gui)
{
    // Only the base is declared; there is no constructor.
    gui.AddClass(quillet::Class<CToolbarWidget>("CToolbarWidget").Base<CWidget>());
}

// A node a script gets holds a counted reference while its Lua value lives.
class CountedNodePolicy : public quillet::impl::GenericMethodPolicy {
public:
    // Only a single result is checked, at the top of the Lua stack. An object record of a counted
    // class found there is handed to TakeOwnership; any other result count or value passes through
    // unchanged.
    int AfterCall(const quillet::impl::PolicyContext& context, int resultCount) override
    {
        if (resultCount == 1)
            if (quillet::impl::ObjectRecord* record = quillet::impl::ToObject(context.L, -1))
                if (record->cls->IsCounted()) quillet::impl::TakeOwnership(*record);
        return resultCount;
    }
};

quillet::impl::PolicyPtr CountedNode()
{
    // Each call gives a new policy, because the method that receives it holds it through a unique
    // pointer.
    return std::make_unique<CountedNodePolicy>();
}

quillet::Class<CTreeWidget::CNode> MakeTreeNodeClass()
{
    using N = CTreeWidget::CNode;
    // Only the flag constants go here; DeclareTree adds the methods.
    quillet::Class<N> node("CNode");
    node.Constant("FlagSelected", N::FlagSelected)
        .Constant("FlagExpanded", N::FlagExpanded)
        .Constant("FlagGroup", N::FlagGroup);
    return node;
}

quillet::Class<CTreeWidget> MakeTreeClass()
{
    using T = CTreeWidget;
    quillet::Class<T> tree("CTreeWidget");
    // Only the event constants go here; DeclareTree adds the base, constructor and methods.
    tree.Constant("EventNodeAdded", T::EventNodeAdded)
        .Constant("EventNodeMoved", T::EventNodeMoved)
        .Constant("EventNodeRemoved", T::EventNodeRemoved)
        .Constant("EventCheckNodeParent", T::EventCheckNodeParent)
        .Constant("EventIconClicked", T::EventIconClicked)
        .Constant("EventTextDoubleClick", T::EventTextDoubleClick)
        .Constant("EventOnNodeSelection", T::EventOnNodeSelection);
    return tree;
}

void DeclareTree(quillet::Namespace& gui)
{
    using T = CTreeWidget;
    using N = T::CNode;
    using quillet::Overload;
    // The node class, its holder and the selection deque go into a nested namespace named after
    // the tree, which is merged into gui last.
    quillet::Namespace nested("CTreeWidget");
    quillet::Class<N> node = MakeTreeNodeClass();
    // The const and non-const overloads share each Lua name, and every getter that returns a node
    // gets CountedNode.
    node.Method("GetIcon", Overload<CImage&()>(&N::GetIcon))
        .Method("GetIcon", Overload<const CImage&() const>(&N::GetIcon))
        .Method("SetText", &N::SetText)
        .Method(
            "GetText", +[](const N& n) { return n.GetText(); })
        .Method("SetUserData", &N::SetUserData)
        .Method("GetUserData", &N::GetUserData)
        .Method("SetUserType", &N::SetUserType)
        .Method("GetUserType", &N::GetUserType)
        .Method("GetParent", Overload<N*()>(&N::GetParent), CountedNode())
        .Method("GetParent", Overload<const N*() const>(&N::GetParent), CountedNode())
        .Method("GetFirstChild", Overload<N*()>(&N::GetFirstChild), CountedNode())
        .Method("GetFirstChild", Overload<const N*() const>(&N::GetFirstChild), CountedNode())
        .Method("GetNextSibling", Overload<N*()>(&N::GetNextSibling), CountedNode())
        .Method("GetNextSibling", Overload<const N*() const>(&N::GetNextSibling), CountedNode())
        .Method("GetPrevSibling", Overload<N*()>(&N::GetPrevSibling), CountedNode())
        .Method("GetPrevSibling", Overload<const N*() const>(&N::GetPrevSibling), CountedNode())
        .Method("RaiseFlag", &N::RaiseFlag)
        .Method("ReadFlag", &N::ReadFlag)
        .Method("ClearFlag", &N::ClearFlag);
    nested.AddClass(std::move(node));
    // The selection's elements keep their nodes alive: their holder class
    // has no Lua name of its own, only one that reports can show.
    nested.AddClass(quillet::DeclareIntrusivePtr<N>("boost::intrusive_ptr<CNode>"));
    // The deque declaration is merged in as a namespace, not added as a single class.
    nested.Merge(quillet::DeclareDeque<T::SelectedNodesT>("SelectedNodesT"));

    quillet::Class<T> tree = MakeTreeClass();
    tree.Base<CWidget>()
        .Constructor<>()
        .Method(
            "SetEventHandler",
            +[](T& t, lua::CLua* lua, const std::string& function) { t.SetEventHandler(lua, function); })
        .Method("AddNode", Overload<N*(const CImage&, const std::wstring&, N*, int, std::intptr_t)>(&T::AddNode),
                CountedNode())
        .Method("AddNode", Overload<N*(const CImage&, const std::wstring&, int, std::intptr_t)>(&T::AddNode),
                CountedNode())
        .Method("MoveNode", &T::MoveNode)
        .Method("RemoveNode", &T::RemoveNode)
        .Method("UpdateNodes", &T::UpdateNodes)
        .Method("Clear", &T::Clear)
        .Method("ScrollToNode", &T::ScrollToNode)
        // Lua cannot hand a node back through an argument: the node found is
        // the result and the given one is ignored; the rectangle is filled.
        .Method(
            "FindNodeByPos",
            +[](T& t, const misc::Vector<float>& point, N*, misc::Rect<float>& rect) {
                return t.FindNodeByPos(point, rect);
            },
            CountedNode())
        .Method("FindNodeByUserData", &T::FindNodeByUserData, CountedNode())
        .Method("GetFirstNode", Overload<N*()>(&T::GetFirstNode), CountedNode())
        .Method("GetFirstNode", Overload<const N*() const>(&T::GetFirstNode), CountedNode())
        .Method("GetSelectedNodes", &T::GetSelectedNodes)
        .Method("ClearSelection", &T::ClearSelection)
        .Method("SetScrollValue", &T::SetScrollValue)
        .Method("GetScrollValue", &T::GetScrollValue);
    // The tree class comes first, then its holder, then the nested namespace, so CNode follows the
    // tree in gui.
    gui.AddClass(std::move(tree));
    gui.AddClass(quillet::DeclareIntrusivePtr<T>("CTreeWidgetPtrT"));
    gui.Merge(nested);
}

}  // namespace

const WidgetCreatorList& ControlsWidgetCreators()
{
    // A function-local static, built once on the first call even when callers run concurrently,
    // and kept until the program exits. Each lambda makes a new widget with empty images, null
    // pointers, empty ids, layer 0 and mask 0, so its real properties must be set later.
    static const WidgetCreatorList entries = {
        {L"checkbox_widget",
         [] { return static_cast<CWidget*>(new CCheckboxWidget(CImage(), CImage(), nullptr, L"", L"", 0, 0)); }},
        {L"scroll_widget",
         [] {
             return static_cast<CWidget*>(new CScrollWidget(CImage(), CImage(), CImage(), CImage(), true, L"", 0, 0));
         }},
        {L"list_widget", [] { return static_cast<CWidget*>(new CListWidget(CImage(), nullptr, nullptr, L"", 0, 0)); }},
        {L"combobox_widget", [] { return static_cast<CWidget*>(new CComboBoxWidget(L"", 0, 0)); }},
        {L"edit_widget", [] { return static_cast<CWidget*>(new CEditWidget); }},
        {L"slider_widget", [] { return static_cast<CWidget*>(new CSliderWidget(CImage(), CImage(), L"", 0, 0)); }},
        {L"tab_widget", [] { return static_cast<CWidget*>(new CTabWidget(L"", 0, 0)); }},
        {L"table_widget", [] { return static_cast<CWidget*>(new CTableWidget(L"", 0, 0)); }},
        {L"toolbar_widget", [] { return static_cast<CWidget*>(new CToolbarWidget); }},
        {L"radio_group_widget",
         [] { return static_cast<CWidget*>(new CRadioButtonGroupWidget(L"", L"", nullptr, L"", 0, 0)); }},
        {L"lua_widget", [] { return static_cast<CWidget*>(new CLuaWidget(L"", 0, 0)); }},
        {L"tree_widget", [] { return static_cast<CWidget*>(new CTreeWidget); }},
        {L"transformation_widget", [] { return static_cast<CWidget*>(new CTransformationWidget); }},
        {L"time_line_widget", [] { return static_cast<CWidget*>(new CTimeLineWidget(L"", 0, 10, 5.0f)); }},
    };
    // Callers all share this one list by reference.
    return entries;
}

// In the order of vorn.gui's class list; the editor widgets take their
// places among them.
void DeclareControlsForLua(quillet::Namespace& gui)
{
    DeclareCheckbox(gui);
    DeclareComboBox(gui);
    DeclareEdit(gui);
    DeclareList(gui);
    DeclareScroll(gui);
    DeclareSlider(gui);
    DeclareTable(gui);
    DeclareTab(gui);
    DeclareRadioGroup(gui);
    DeclareTransformation(gui);
    // The time line declarations are split: the batch class comes after the tool bar and the Lua
    // widget.
    DeclareTimeLineForLua(gui);
    DeclareToolbar(gui);
    DeclareLuaWidget(gui);
    DeclareTimeLineBatchForLua(gui);
    // The tree comes last, so its nested namespace ends the list.
    DeclareTree(gui);
}

}  // namespace vorn::gui
