#include <gtest/gtest.h>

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

class LuaModalLoop : public LoopFixture {
public:
    void SetUp() override
    {
        lua::CLua::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        LoopFixture::SetUp();
    }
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
    ASSERT_EQ(dialog->GetScriptState(), &state);
    std::vector<int> results;
    main->onKey['D'] = [&] { results.push_back(main->DoModal(dialog)); };
    SetMain(main);
    script[1] = [&] { Key('D'); };
    script[3] = [&] {
        ASSERT_EQ(app.GetTopWindow(), dialog);
        Key('X');  // the hook says no: the dialog goes on
    };
    script[5] = [&] {
        EXPECT_EQ(app.GetTopWindow(), dialog);
        Key('E');
    };
    script[8] = [&] { app.m_Integration.RequestQuit(); };
    app.Run();
    EXPECT_EQ(results, std::vector<int>{7});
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
    main.reset();
    script[1] = [&] { Key('D'); };
    script[3] = [&] { Key('S'); };
    script[6] = [&] {
        EXPECT_EQ(app.GetMainWindow(), dialog);
        EXPECT_EQ(alive, 0);  // the opener is gone
        app.m_Integration.RequestQuit();
    };
    app.Run();
    EXPECT_EQ(results, std::vector<std::wstring>{L"main got 3"});
    EXPECT_EQ(dialog->GetParentWindow(), nullptr);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"main_open", "open", "main_close", "open", "close"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
    app.DoShutdown();
}

}  // namespace
}  // namespace vorn::gui::testing
