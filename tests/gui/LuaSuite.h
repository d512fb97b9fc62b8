#pragma once
// A suite of Lua files run one by one in the state "main" of a headless
// application (GuiLuaFixture) with the framework registered, the window
// fixtures of tests/gui/lua published (test.windows, test.templates, a root
// window test.root) and the suite's checks (eq, near, expect_report, frames,
// window, click, key, type_text). A derived fixture may register more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/FrameworkPieces.h"
#include "gui/Cursor.h"
#include "gui/GuiRoot.h"
#include "gui/Window.h"
#include "platform/window/WinTypes.h"
#include "tests/gui/GuiLuaFixture.h"

namespace vorn::gui::testing {

// The checks every suite file uses. A failed check, or a report no
// expect_report waited for, is kept with the file and line it was seen at.
inline const char* const kSuiteChecks = R"(
local failures = {}
__failures = failures
local function where(level)
  local info = debug.getinfo(level + 1, 'Sl')
  if not info then return '?' end
  return info.short_src .. ':' .. tostring(info.currentline)
end
function fail(message, level)
  failures[#failures + 1] = where((level or 1) + 1) .. ': ' .. message
end
local expecting = 0
local function drain(level)
  if expecting > 0 then return end
  for _, text in ipairs(__reports()) do fail('unexpected report: ' .. text, level + 1) end
end
__drain = drain
function eq(actual, expected, what)
  drain(2)
  if actual ~= expected then
    fail((what and what .. ': ' or '') .. 'expected ' .. tostring(expected) .. ', got ' .. tostring(actual), 2)
  end
end
function near(actual, expected, epsilon, what)
  drain(2)
  if type(actual) ~= 'number' or math.abs(actual - expected) > (epsilon or 1e-4) then
    fail((what and what .. ': ' or '') .. 'expected about ' .. tostring(expected) .. ', got ' .. tostring(actual), 2)
  end
end
-- The reports of fn (and a Lua error it raises) must all contain pattern
-- as plain text, and there must be one at least.
function expect_report(pattern, fn)
  drain(2)
  expecting = expecting + 1
  local ok, err = pcall(fn)
  expecting = expecting - 1
  local reports = __reports()
  if not ok then reports[#reports + 1] = tostring(err) end
  if #reports == 0 then fail('no report containing "' .. pattern .. '"', 2) end
  for _, text in ipairs(reports) do
    if not string.find(text, pattern, 1, true) then fail('report without "' .. pattern .. '": ' .. text, 2) end
  end
end
function frames(n)
  drain(2)
  for _ = 1, n or 1 do __frame() end
end
-- A window loaded from the fixture's element of that id, shown in the root.
function window(id)
  local w = vorn.gui.CWindow()
  w.Load(test.windows[id], test.templates)
  test.root.AddChildWindow(vorn.gui.CBaseWindowPtrT(w))
  return w
end
-- Input posted through the GUI root, in screen pixels.
function click(x, y, button)
  __post('move', x, y)
  __post(button == 'right' and 'rdown' or 'ldown', x, y)
  __post(button == 'right' and 'rup' or 'lup', x, y)
end
function key(virtualKey) __post('keydown', virtualKey) __post('keyup', virtualKey) end
function type_text(text)
  for i = 1, #text do __post('char', string.byte(text, i)) end
end
)";

inline std::string ReadSuiteFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of the source tree, from its root ("tests/gui/lua/").
inline std::string SourcePath(const std::string& folder)
{
    return std::string(VORN_SOURCE_DIR) + "/" + folder;
}

class LuaSuiteFixture : public GuiLuaFixture {
protected:
    // The suite's Lua files are those of the folder (from the source root).
    explicit LuaSuiteFixture(const std::string& folder) : m_Folder(SourcePath(folder))
    {
        core::RegisterFrameworkWidgetCreators();
        // The game's scripts live in the state "main".
        state.reset();
        state = std::make_unique<lua::CLua>(L"main", false);
        lua::RegisterFrameworkForLua(*state);
        suiteTemplates = Parse(ReadSuiteFile(SourcePath("tests/gui/lua/templates.xml")));
        Publish("templates", static_cast<const core::CSettingsGroup*>(suiteTemplates.get()));
        root = new CWindow;
        root->SetSize(400, 300);
        app.SetMainWindow(root);
        Publish("root", static_cast<CBaseWindow*>(root.get()));
        PublishWindows();
        Bind<LuaSuiteFixture, &LuaSuiteFixture::Reports>("__reports");
        Bind<LuaSuiteFixture, &LuaSuiteFixture::Frame>("__frame");
        Bind<LuaSuiteFixture, &LuaSuiteFixture::Post>("__post");
        Run(kSuiteChecks);
        errors.clear();
    }
    ~LuaSuiteFixture() override
    {
        app.SetMainWindow(nullptr);
        root = nullptr;
    }

    // test.windows[id] = each window element of the fixture.
    void PublishWindows()
    {
        const core::SettingsGroupPtr windows = Parse(ReadSuiteFile(SourcePath("tests/gui/lua/windows.xml")));
        Run("test.windows = {}");
        int n = 0;
        for (const core::SettingsGroupPtr& element : windows->GetChildrenSnapshot()) {
            if (element->GetValue(L"id").empty()) continue;
            const std::string name = "window" + std::to_string(n++);
            Publish(name.c_str(), static_cast<const core::CSettingsGroup*>(element.get()));
            Run("test.windows['" + platform::WideToUtf8(element->GetValue(L"id")) + "'] = test." + name);
        }
        trees.push_back(windows);
    }

    // A global function of the state that calls a member function of the
    // fixture (of this class or a derived one).
    template <class Self, int (Self::*handler)(lua_State*)>
    static int Call(lua_State* L)
    {
        auto* self = static_cast<Self*>(lua_touserdata(L, lua_upvalueindex(1)));
        return (self->*handler)(L);
    }
    template <class Self, int (Self::*handler)(lua_State*)>
    void Bind(const char* name)
    {
        lua_State* L = state->GetLuaState();
        lua_pushlightuserdata(L, static_cast<Self*>(this));
        lua_pushcclosure(L, &Call<Self, handler>, 1);
        lua_setglobal(L, name);
    }

    int Reports(lua_State* L)
    {
        lua_newtable(L);
        int i = 0;
        for (const std::string& text : TakeErrors()) {
            lua_pushstring(L, text.c_str());
            lua_rawseti(L, -2, ++i);
        }
        return 1;
    }
    int Frame(lua_State*)
    {
        Step(20);
        // As the application runs a frame: the widgets, then the cursor, are
        // updated, then drawn.
        app.GetGuiRoot().Update();
        CCursor::Instance().Update();
        if (graphics::CRenderer* renderer = app.GetRenderer()) {
            app.GetGuiRoot().Draw(*renderer);
            CCursor::Instance().Draw(*renderer);
        }
        return 0;
    }
    int Post(lua_State* L)
    {
        const std::string kind = luaL_checkstring(L, 1);
        const int x = static_cast<int>(luaL_optnumber(L, 2, 0));
        const int y = static_cast<int>(luaL_optnumber(L, 3, 0));
        const platform::HWND window = app.GetSystemIntegration()->GetWindow();
        const platform::LPARAM point = platform::MAKELPARAM(x, y);
        CGuiRoot& guiRoot = app.GetGuiRoot();
        if (kind == "move") guiRoot.HandleMessage(window, platform::WM_MOUSEMOVE, 0, point);
        if (kind == "ldown") guiRoot.HandleMessage(window, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
        if (kind == "lup") guiRoot.HandleMessage(window, platform::WM_LBUTTONUP, 0, point);
        if (kind == "rdown") guiRoot.HandleMessage(window, platform::WM_RBUTTONDOWN, platform::MK_RBUTTON, point);
        if (kind == "rup") guiRoot.HandleMessage(window, platform::WM_RBUTTONUP, 0, point);
        if (kind == "keydown") guiRoot.HandleMessage(window, platform::WM_KEYDOWN, x, 0);
        if (kind == "keyup") guiRoot.HandleMessage(window, platform::WM_KEYUP, x, 0);
        if (kind == "char") guiRoot.HandleMessage(window, platform::WM_CHAR, x, 0);
        return 0;
    }

    // Runs the file as its own chunk, so that checks name it and their line.
    std::vector<std::string> RunFile(const std::string& name)
    {
        lua_State* L = state->GetLuaState();
        const std::string text = ReadSuiteFile(m_Folder + name);
        const std::string chunk = "@" + name;
        std::vector<std::string> failed;
        if (text.empty()) return {name + ": missing or empty"};
        if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            failed.push_back(name + ": " + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "error"));
            lua_pop(L, 1);
        }
        Collect();
        for (const std::string& text : TakeErrors()) failed.push_back(name + ": unexpected report: " + text);
        lua_getglobal(L, "__failures");
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            failed.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return failed;
    }

    core::SettingsGroupPtr suiteTemplates;
    BaseWindowPtr root;

private:
    std::string m_Folder;
};

// Every Lua file of a suite's folder (from the source root), in name order.
inline std::vector<std::string> SuiteFiles(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath(folder)))
        if (entry.path().extension() == ".lua") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// A file's test name: "edit_tabs_table.lua" gives "EditTabsTable".
inline std::string SuiteTestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    name = name.substr(0, name.find('.'));
    std::string out;
    bool upper = true;
    for (char c : name) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(c)) : c;
        upper = false;
    }
    return out;
}

}  // namespace vorn::gui::testing
