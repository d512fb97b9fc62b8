/*
 * Registers the whole framework into a fresh script state and checks from Lua that the gui widget
 * tree classes, their holders, their constant values and their method lists are published. Method
 * lists are built from shared tables, one per class level, which With joins so a derived class is
 * checked against its base methods plus its own. CWidget adds its list to the base widget's,
 * CBaseWindow adds its own, and CWindow adds its own on top of CBaseWindow's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/app/FrameworkLuaRegistration.h"
#include "tests/script/ScriptFixture.h"

namespace {

// A state with the framework published into it.
class GuiLua : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first because it gives Lua() a state to register into.
        ScriptFixture::SetUp();
        vorn::lua::RegisterFrameworkForLua(Lua());
        // Asserted so that a registration failure stops here instead of showing up as failures in
        // every test.
        ASSERT_TRUE(m_Errors.empty()) << LastError();
    }
};

// Methods every widget and window inherits from the base widget. Each is paired with the string of
// const marks that ExpectMethods compares against the binding.
const std::vector<std::pair<std::string, std::string>> kBaseWidgetMethods = {
    {"UpdateLayout", "n"},     {"UpdateLayoutOffsets", "n"},
    {"Update", "n"},           {"Draw", "c"},
    {"SetOffset", "n"},        {"GetOffset", "c"},
    {"SetSize", "n"},          {"GetSize", "c"},
    {"GetPreferredSize", "c"}, {"SetRotation", "n"},
    {"GetRotation", "c"},      {"GetPoly", "c"},
    {"AdaptPos", "c"},         {"SetColor", "n"},
    {"GetColor", "c"},         {"GetFlags", "c"},
    {"AddFlags", "n"},         {"RemFlags", "n"},
    {"SetFlags", "n"},         {"GetId", "c"},
    {"SetChildFocused", "n"},  {"AddWidget", "n"},
    {"RemoveWidget", "nn"},    {"RemoveAllWidgets", "n"},
    {"GetWidget", "ccnn"},     {"LayChildWidgetInFront", "n"},
    {"OnChildAction", "n"},    {"Load", "n"},
    {"OnMouseDown", "n"},      {"OnMouseUp", "n"},
};

// Takes the first list by value so the shared tables stay unchanged, then appends the second after
// it. Duplicate names are kept, not merged.
std::vector<std::pair<std::string, std::string>> With(std::vector<std::pair<std::string, std::string>> methods,
                                                      const std::vector<std::pair<std::string, std::string>>& more)
{
    methods.insert(methods.end(), more.begin(), more.end());
    return methods;
}

const std::vector<std::pair<std::string, std::string>> kWidgetMethods = {
    {"SetAnchors", "n"}, {"GetAnchors", "c"},       {"GetBroadcastMask", "c"}, {"GetChildrenBroadcastMask", "c"},
    {"GetLayer", "c"},   {"IsFocused", "c"},        {"LayInFront", "n"},       {"SetLayer", "n"},
    {"GetAbsPos", "c"},  {"GetParentWidget", "cn"},
};

// GetAbsPos also appears in kWidgetMethods, but no combined list below joins both, so With never
// meets a duplicate.
const std::vector<std::pair<std::string, std::string>> kBaseWindowMethods = {
    {"DoModal", "n"},   {"EndModal", "n"},        {"AddChildWindow", "n"},  {"RemoveChildWindow", "n"},
    {"GetAbsPos", "c"}, {"GetParentWindow", "n"}, {"GetChildWindow", "cn"},
};

const std::vector<std::pair<std::string, std::string>> kWindowMethods = {
    {"SetCanDrag", "n"},         {"IsCanDrag", "c"},         {"SuperOnChar", "n"},        {"SuperOnKeyDown", "n"},
    {"SuperOnKeyUp", "n"},       {"SuperOnMouseMove", "n"},  {"SuperOnMouseUp", "n"},     {"SuperOnMouseDown", "n"},
    {"SuperOnDoubleClick", "n"}, {"SuperOnMouseWheel", "n"}, {"SuperOnChildAction", "n"},
};

}  // namespace

TEST_F(GuiLua, WidgetTreeClassesAndHoldersArePublished)
{
    // A holder wrapping a CWindow still answers IsCanDrag with true, while get() through a
    // CBaseWidgetPtrT reports only the base type.
    const std::pair<const char*, const char*> cases[] = {
        {"type(vorn.gui.CBaseWidget)", "table"},
        {"type(vorn.gui.CBaseWidgetPtrT)", "table"},
        {"__get_typeex(vorn.gui.CWidget(std.wstring('w'), 0, 0))", "vorn.gui.CWidget owned"},
        {"__get_typeex(vorn.gui.CWidgetPtrT(vorn.gui.CWidget(std.wstring('w'), 0, 0)))", "vorn.gui.CWidgetPtrT owned"},
        {"__get_typeex(vorn.gui.CBaseWindow(std.wstring('b')))", "vorn.gui.CBaseWindow owned"},
        {"__get_typeex(vorn.gui.CBaseWindowPtrT(vorn.gui.CBaseWindow(std.wstring('b'))))",
         "vorn.gui.CBaseWindowPtrT owned"},
        {"__get_typeex(vorn.gui.CWindow())", "vorn.gui.CWindow owned"},
        {"__get_typeex(vorn.gui.CWindowPtrT(vorn.gui.CWindow()))", "vorn.gui.CWindowPtrT owned"},
        {"__get_typeex(vorn.gui.CBaseWidgetPtrT(vorn.gui.CWindow()).get())", "vorn.gui.CBaseWidget"},
        {"vorn.gui.CWindowPtrT(vorn.gui.CWindow()).IsCanDrag()", "true"},
        // A base widget is abstract: scripts never make one.
        {"pcall(vorn.gui.CBaseWidget)", "false"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    // Errors are taken here instead of checked empty, because the pcall case calls a class that
    // cannot be constructed.
    TakeErrors();
}

TEST_F(GuiLua, WidgetTreeConstants)
{
    // CWindow.FlagHidden reads 1, like CBaseWidget.FlagHidden, so constants are also reachable
    // through derived classes.
    const std::pair<const char*, const char*> cases[] = {
        {"vorn.gui.CBaseWidget.FlagHidden", "1"},
        {"vorn.gui.CBaseWidget.FlagDisabled", "2"},
        {"vorn.gui.CBaseWidget.FlagClipDraw", "4"},
        {"vorn.gui.CBaseWidget.FlagDead", "8"},
        {"vorn.gui.CBaseWidget.FlagDrawFloatRect", "16"},
        {"vorn.gui.CBaseWidget.LeftButton", "0"},
        {"vorn.gui.CBaseWidget.RightButton", "1"},
        {"vorn.gui.CBaseWidget.MiddleButton", "2"},
        {"vorn.gui.CBaseWidget.ShiftPressed", "1"},
        {"vorn.gui.CBaseWidget.ControlPressed", "2"},
        {"vorn.gui.CBaseWidget.AltPressed", "4"},
        {"vorn.gui.CWidget.BroadcastOnChar", "1"},
        {"vorn.gui.CWidget.BroadcastOnKeyDown", "2"},
        {"vorn.gui.CWidget.BroadcastOnKeyUp", "4"},
        {"vorn.gui.CWidget.BroadcastOnMouseMove", "8"},
        {"vorn.gui.CWidget.BroadcastOnMouseDrag", "16"},
        {"vorn.gui.CWidget.BroadcastOnMouseDown", "32"},
        {"vorn.gui.CWidget.BroadcastOnMouseUp", "64"},
        {"vorn.gui.CWidget.BroadcastOnDoubleClick", "128"},
        {"vorn.gui.CWidget.BroadcastOnMouseWheel", "256"},
        {"vorn.gui.CWidget.AnchorLeft", "1"},
        {"vorn.gui.CWidget.AnchorRight", "2"},
        {"vorn.gui.CWidget.AnchorTop", "4"},
        {"vorn.gui.CWidget.AnchorBottom", "8"},
        {"vorn.gui.CWidget.LayerTop", "0"},
        {"vorn.gui.CWidget.LayerAlwaysOnTop", "-1"},
        {"vorn.gui.CWindow.FlagHidden", "1"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(GuiLua, WidgetTreeMethodsWithTheirConstMarks)
{
    // Makes one object per class level plus a holder, so each list is checked against a distinct
    // object.
    Do("widget = vorn.gui.CWidget(std.wstring('w'), 0, 0) base = vorn.gui.CBaseWindow(std.wstring('b'))"
       " window = vorn.gui.CWindow() held = vorn.gui.CWindowPtrT(vorn.gui.CWindow())");
    ExpectMethods("widget", With(kBaseWidgetMethods, kWidgetMethods));
    ExpectMethods("base", With(kBaseWidgetMethods, kBaseWindowMethods));
    // CWindow is checked against three lists joined in class order.
    ExpectMethods("window", With(With(kBaseWidgetMethods, kBaseWindowMethods), kWindowMethods));
    // The holder lists get and swap, plus a sample of the CWindow and base widget methods it
    // offers.
    ExpectMethods("held", {{"get", "c"}, {"swap", "n"}, {"SetCanDrag", "n"}, {"GetId", "c"}});
}
