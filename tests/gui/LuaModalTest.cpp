/*
 * Checks, through the running application loop, that a window's Lua overload hooks can end its
 * modal loop with a result, can make their dialog the main window in place of its opener, and that
 * DoModal called from Lua past the nesting bound fails with a Lua error. Each test registers the
 * framework in a state named "modal_loop_test", which the windows' lua attribute names, runs the
 * overload script, and drives input through the fixture's per-pass script. Lua errors collect in
 * errors. Each test shuts the application down while its state is still alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/app/FrameworkLuaRegistration.h"
#include "script/Lua.h"
#include "tests/gui/LoopFixture.h"

namespace vorn::gui::testing {
namespace {

// The dialog's overload table: every hook, and a key handler that ends the
// dialog with 7.
const char* const kDialogScript = R"(
Dialog = {}
local function unused() return false end
for _, name in ipairs{"OnChar", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp", "OnDoubleClick",
                      "OnMouseWheel"} do
    Dialog[name] = unused
end
function Dialog.OnChildAction(window, action, sender) end
function Dialog.DoDraw(window, renderer) end
function Dialog.DoUpdate(window) end
function Dialog.OnKeyDown(window, key, modifiers, keyData, broadcast)
    if key == 69 then
        window.EndModal(7)
        return true
    end
    if key == 83 then
        -- The dialog becomes the main window in place of the one that opened it.
        vorn.core.g_Application.SetMainWindow(window)
        window.EndModal(3)
        return true
    end
    return false
end
)";

// The overload table of windows that nest: at each update the innermost one
// opens one more "nest" window of the application's settings over itself,
// until a DoModal gives no result; then it notes the depth and whether a
// window opened.
const char* const kNestScript = R"(
Nest = { depth = 0 }
local function unused() return false end
for _, name in ipairs{"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp", "OnDoubleClick",
                      "OnMouseWheel"} do
    Nest[name] = unused
end
function Nest.OnChildAction(window, action, sender) end
function Nest.DoDraw(window, renderer) end
function Nest.DoUpdate(window)
    if Nest.refusedAt or window.GetChildWindow().get() then return end
    local settings = vorn.core.g_Application.GetSettings()
    local dialog = vorn.gui.CWindow()
    dialog.Load(settings.GetChildByAttributeRef("window", "id", "nest", true), vorn.core.CSettingsGroup("GUITemplates"))
    Nest.depth = Nest.depth + 1
    local result = window.DoModal(dialog)
    Nest.depth = Nest.depth - 1
    if result == nil then
        Nest.refusedAt = Nest.depth
        Nest.opened = window.GetChildWindow().get() ~= nil
    end
end
)";

class LuaModalLoop : public LoopFixture {
public:
    void SetUp() override
    {
        // The sink is installed before the fixture's setup, so any error reported from then on,
        // setup included, lands in errors.
        lua::CLua::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        LoopFixture::SetUp();
    }
    // The sink captures this, so it must be cleared before the fixture is destroyed.
    void TearDown() override { lua::CLua::SetErrorSink(nullptr); }

    std::vector<std::string> errors;
};

TEST_F(LuaModalLoop, AHookCallingEndModalEndsTheDialogWithItsResult)
{
    lua::CLua state(L"modal_loop_test", false);
    lua::RegisterFrameworkForLua(state);
    ASSERT_TRUE(state.Run(kDialogScript));
    const KeyWindowPtr main = MakeWindow("main", "main");
    WindowPtr dialog(new CWindow);
    dialog->Load(*Parse(R"(<window id="dialog" window_template="dialog" lua="modal_loop_test"
                                  lua_overload_table="Dialog" />)"),
                 *templates);
    // The window found its script state by the name given in its lua attribute.
    ASSERT_EQ(dialog->GetScriptState(), &state);
    std::vector<int> results;
    // DoModal runs its loop inside the key handler, so results gets the value only once the dialog
    // has ended.
    main->onKey['D'] = [&] { results.push_back(main->DoModal(dialog)); };
    SetMain(main);
    script[1] = [&] { Key('D'); };
    script[3] = [&] {
        ASSERT_EQ(app.GetTopWindow(), dialog);
        // 'X' is neither 69 nor 83, so Dialog.OnKeyDown returns false and nothing ends the dialog.
        Key('X');  // the hook says no: the dialog goes on
    };
    script[5] = [&] {
        EXPECT_EQ(app.GetTopWindow(), dialog);
        // 'E' is 69, so the hook calls EndModal(7), which DoModal in the 'D' handler returns.
        Key('E');
    };
    // Quitting here is explicit because the dialog has closed and the main loop is running again.
    script[8] = [&] { app.m_Integration.RequestQuit(); };
    app.Run();
    EXPECT_EQ(results, std::vector<int>{7});
    // No main_close appears because the sounds are taken before DoShutdown.
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"main_open", "open", "close"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
    app.DoShutdown();  // no window outlives the state
}

TEST_F(LuaModalLoop, AHookMayMakeItsDialogTheMainWindowInPlaceOfItsOpener)
{
    lua::CLua state(L"modal_loop_test", false);
    lua::RegisterFrameworkForLua(state);
    ASSERT_TRUE(state.Run(kDialogScript));
    KeyWindowPtr main = MakeWindow("main", "main");
    // A raw pointer is used because the handler must not hold a reference that would keep the
    // opener alive.
    KeyWindow* const opener = main.get();
    WindowPtr dialog(new CWindow);
    dialog->Load(*Parse(R"(<window id="dialog" window_template="dialog" lua="modal_loop_test"
                                  lua_overload_table="Dialog" />)"),
                 *templates);
    std::vector<std::wstring> results;
    opener->onKey['D'] = [&] {
        const int result = opener->DoModal(dialog);
        results.push_back(opener->GetId() + L" got " + std::to_wstring(result));
    };
    SetMain(main);
    // From here the application holds the only reference to the opener, so replacing it as main
    // window destroys it.
    main.reset();
    script[1] = [&] { Key('D'); };
    // 'S' is 83: the hook makes the dialog the main window, then ends its modal run with 3.
    script[3] = [&] { Key('S'); };
    script[6] = [&] {
        EXPECT_EQ(app.GetMainWindow(), dialog);
        EXPECT_EQ(alive, 0);  // the opener is gone
        app.m_Integration.RequestQuit();
    };
    app.Run();
    EXPECT_EQ(results, std::vector<std::wstring>{L"main got 3"});
    EXPECT_EQ(dialog->GetParentWindow(), nullptr);
    // The dialog's open sound is heard twice, before and after the opener's main_close.
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"main_open", "open", "main_close", "open", "close"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
    app.DoShutdown();
}

TEST_F(LuaModalLoop, PastTheBoundDoModalGivesALuaErrorAndOpensNothing)
{
    // The bound is raised above the nesting limit, so passes do not run out before DoModal is
    // refused.
    lastPass = CBaseWindow::kMaxModalDepth + 20;
    lua::CLua state(L"modal_loop_test", false);
    lua::RegisterFrameworkForLua(state);
    ASSERT_TRUE(state.Run(kNestScript));
    const std::string gui =
        R"(<?xml version="1.0"?><GUI><window id="nest" lua="modal_loop_test" lua_overload_table="Nest" /></GUI>)";
    // Nest.DoUpdate loads its windows from the application's settings, so the "nest" element must
    // be there.
    ASSERT_TRUE(app.GetSettings().ParseXml(gui.data(), gui.size()));
    WindowPtr main(new CWindow);
    // The main window uses the Nest table as well, so its first update opens the first nested
    // loop.
    main->Load(*Parse(R"(<window id="main" lua="modal_loop_test" lua_overload_table="Nest" />)"), *templates);
    SetMain(main);
    int deepest = 0;
    // Replacing onUpdate drops the fixture's script; the loop quits at the first Lua error or at
    // lastPass.
    app.onUpdate = [&](int pass) {
        deepest = std::max(deepest, CBaseWindow::GetModalDepth());
        if (pass >= lastPass || !errors.empty()) app.m_Integration.RequestQuit();
    };
    app.Run();
    // Worked through: main's update raises the depth to 1. Each nested window then opens one more
    // loop. The window at depth 64 has its DoModal refused, which leaves Nest.refusedAt at 64.
    EXPECT_EQ(deepest, CBaseWindow::kMaxModalDepth);
    EXPECT_EQ(errors, std::vector<std::string>{"vorn.gui.CBaseWindow.DoModal: modal loops would nest deeper than 64 "
                                               "levels; window \"nest\" is not opened over window \"nest\".\n"});
    // The script went on after the error, and nothing opened.
    EXPECT_TRUE(state.Run("assert(Nest.refusedAt == 64 and Nest.opened == false and Nest.depth == 0)"));
    EXPECT_EQ(CountContaining(L"DoModal refused"), 0);
    app.DoShutdown();
}

}  // namespace
}  // namespace vorn::gui::testing
