#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationInstance.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "gui/BaseWindow.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/gui/ModalIntegration.h"
#include "tests/gui/WindowFixture.h"

namespace vorn::gui::testing {
namespace {

// The widgets and windows the scripts make, by id, while they live.
struct Counter {
    virtual int Refs() const = 0;

protected:
    ~Counter() = default;
};
std::map<std::string, const Counter*> g_Live;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

class Probe : public CWidget, public Counter {
public:
    explicit Probe(const std::wstring& id) : CWidget(id, 0, 0) { g_Live[Narrow(id)] = this; }
    ~Probe() override { g_Live.erase(Narrow(GetId())); }
    int Refs() const override { return GetRefCount(); }
};

class Dialog : public CBaseWindow, public Counter {
public:
    explicit Dialog(const std::wstring& id) : CBaseWindow(id) { g_Live[Narrow(id)] = this; }
    ~Dialog() override { g_Live.erase(Narrow(GetId())); }
    int Refs() const override { return GetRefCount(); }
};

// The counted references of a live object, -1 once it is gone.
int Refs(const char* id)
{
    const auto found = g_Live.find(id ? id : "");
    return found == g_Live.end() ? -1 : found->second->Refs();
}

// The native window the scripts reach as t.window.
CBaseWindow* g_Window = nullptr;

std::string FocusedId()
{
    const CWidget* focused = g_Window ? g_Window->GetFocusedWidget() : nullptr;
    return focused ? Narrow(focused->GetId()) : "none";
}

class LoopApp : public GuiApp {
public:
    LoopApp() { m_SystemIntegration = &loop; }
    ~LoopApp() { m_SystemIntegration = nullptr; }
    ModalIntegration loop;
};

// Each modal loop ends with the next number.
const char* const kScript = R"(
modal = 0
function InModal()
    modal = modal + 1
    dialog.EndModal(modal)
end
)";

// Widgets and windows made in Lua hold one counted reference from their
// userdata: native owners (children lists, focus, modal loops) take their
// own, so neither side's release pulls the object away from the other.
TEST(LuaOwnership, WidgetsAndWindowsMadeInLua)
{
    struct Case {
        const char* chunk;       // run, then a full collection
        const char* expression;  // evaluated after the collection
        const char* value;       // its value
        size_t afterCollect;     // live test objects after the collection
        size_t afterClose;       // after the state is closed (the native window still there)
    };
    const Case cases[] = {
        // made in Lua, added, the variable dropped and collected
        {"do local w = t.Probe('w') t.window.AddWidget(w) refs = t.Refs('w') end", "refs .. t.Refs('w')", "21", 1, 1},
        {"p = vorn.gui.CWidget('p', 0, 0) do local w = t.Probe('w') p.AddWidget(w) end", "t.Refs('w')", "1", 1, 0},
        {"do local w = t.Probe('w') vorn.gui.CWidget('p', 0, 0).AddWidget(w) end", "t.Refs('w')", "-1", 0, 0},
        // added, removed (dropped at the next update), then used again
        {"w = t.Probe('w') t.window.AddWidget(w) t.window.RemoveWidget(w) t.window.Update()",
         "w.GetId().c_str() .. t.Refs('w')", "w1", 1, 0},
        {"w = t.Probe('w') t.window.AddWidget(w) t.window.RemoveWidget(vorn.gui.CWidgetPtrT(w)) t.window.Update()",
         "w.GetId().c_str() .. t.Refs('w')", "w1", 1, 0},
        {"w = vorn.gui.CWidget('plain', 0, 0) t.window.AddWidget(w) t.window.RemoveWidget(w) t.window.Update()",
         "w.GetId().c_str()", "plain", 0, 0},
        {"w = t.Probe('w') p = vorn.gui.CWidget('p', 0, 0) p.AddWidget(w) p.RemoveAllWidgets() p = nil",
         "w.GetId().c_str() .. t.Refs('w') .. tostring(w.GetParentWidget())", "w1nil", 1, 0},
        // focused, then collected
        {"do local w = t.Probe('f') t.window.SetChildFocused(w) end", "tostring(t.FocusedId()) .. t.Refs('f')", "f1", 1,
         1},
        {"do local w = t.Probe('f') t.window.AddWidget(w) t.window.SetChildFocused(w) t.window.RemoveWidget(w) end"
         " t.window.Update()",
         "tostring(t.FocusedId()) .. t.Refs('f')", "f1", 1, 1},
        {"do local w = t.Probe('f') t.window.SetChildFocused(w) t.window.SetChildFocused(nil) end",
         "tostring(t.FocusedId()) .. t.Refs('f')", "none-1", 0, 0},
        // a dialog run twice
        {"dialog = t.Dialog('d') first = t.window.DoModal(dialog) second = t.window.DoModal(dialog)",
         "first .. second .. t.Refs('d')", "121", 1, 0},
        {"owner = vorn.gui.CBaseWindow('owner') dialog = vorn.gui.CWindow() first = owner.DoModal(dialog)"
         " second = owner.DoModal(dialog)",
         "first .. second", "12", 0, 0},
        {"dialog = t.Dialog('d') owner = t.Dialog('o') first = owner.DoModal(dialog) owner = nil collectgarbage()"
         " second = t.window.DoModal(dialog)",
         "first .. second .. t.Refs('d') .. t.Refs('o')", "121-1", 1, 0},
        // the state closed while objects are alive, some of them held natively too
        {"a = t.Probe('a') b = t.Probe('b') c = t.Dialog('c') t.window.AddWidget(a) t.window.SetChildFocused(b)"
         " h = vorn.gui.CWidgetPtrT(b) p = vorn.gui.CWidget('p', 0, 0) p.AddWidget(t.Probe('q'))",
         "t.Refs('a') .. t.Refs('b') .. t.Refs('c') .. t.Refs('q')", "2311", 4, 2},
    };
    std::vector<std::string> errors;
    lua::CLua::SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    LoopApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        BaseWindowPtr window(new CBaseWindow(L"native"));
        g_Window = window.get();
        auto lua = std::make_unique<lua::CLua>(L"ownership", false);
        // The framework publishes the application as a CApplication, which
        // the test's application is not.
        core::SetApplication(nullptr);
        lua::RegisterFrameworkForLua(*lua);
        core::SetApplication(&app);
        quillet::Namespace batch("t");
        batch.AddClass(quillet::Class<Probe>("Probe").Base<CWidget>().Constructor<const std::wstring&>())
            .AddClass(quillet::Class<Dialog>("Dialog").Base<CBaseWindow>().Constructor<const std::wstring&>())
            .AddFunction(quillet::Function("Refs", &Refs))
            .AddFunction(quillet::Function("FocusedId", &FocusedId))
            .AddConstant(quillet::Constant("window", g_Window));
        lua->Install(batch);
        app.loop.inLoop = [&] { lua->CallLuaFunction("InModal"); };
        ASSERT_TRUE(lua->Run(kScript));
        ASSERT_TRUE(lua->Run(std::string(c.chunk) + " collectgarbage() collectgarbage()"));
        ASSERT_TRUE(lua->Run(std::string("result = ") + c.expression));
        lua_State* L = lua->GetLuaState();
        lua_getglobal(L, "result");
        EXPECT_STREQ(lua_tostring(L, -1), c.value);
        lua_pop(L, 1);
        EXPECT_EQ(g_Live.size(), c.afterCollect);
        app.loop.inLoop = nullptr;
        lua.reset();
        EXPECT_EQ(g_Live.size(), c.afterClose);
        g_Window = nullptr;
        window.reset();
        EXPECT_TRUE(g_Live.empty());
        EXPECT_TRUE(errors.empty()) << errors.front();
        errors.clear();
    }
    lua::CLua::SetErrorSink(nullptr);
}

}  // namespace
}  // namespace vorn::gui::testing
