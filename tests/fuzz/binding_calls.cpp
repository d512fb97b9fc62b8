// Random sequences of calls over every namespace a game publishes (vorn.*,
// hobe.*, tesk.*, vornminigames.*, std.*), in a state "main" with the
// framework, the game and the quest engine registered as the game does, on a
// headless application of its own. The input is a program, one byte after
// another: call a function or a constructor of the catalog, call a method or
// read or write a member of a value kept from before, compare, print, cast or
// concatenate values, drop a value, collect, run a frame, or destroy from
// native code (remove a texture or font, reload the clips, take the main
// window away), make a particle system given a timer (one a script made, the
// game's "main" timer, a wrapped one, one with an owned timer below it), ask
// the application for a screen mode, or end the modal loop of a kept window;
// arguments are nil, booleans, numbers, texts of the game's
// ids, kept values or class tables. Every value a call gives is kept, so
// later calls go through values whose objects were removed, cleared, reloaded
// or collected meanwhile. Such a value must report that its object is gone;
// any touch of freed memory is a finding.
//
// The run stays safe and repeatable: an instruction budget per input, the
// state's memory capped, and what reaches files, folders, other processes,
// the network or a modal loop left out of the catalog (see kDriver). Timers
// come only from the driver, below a timer "scratch" of the input's own, so
// none outlives it. Each input gets a fresh state; after it the application
// is set back (resources loaded again, the main window, the effects and the
// thread manager cleared, its screen mode and its timers as they were).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/ClipLibrary.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/TimeManager.h"
#include "core/Timer.h"
#include "core/app/Application.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "core/app/StandaloneApplication.h"
#include "game/GameLuaRegistration.h"
#include "graphics/ParticleDescriptions.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "gui/GuiRoot.h"
#include "platform/system/Folders.h"
#include "platform/window/MessageQueue.h"
#include "quest/EffectsList.h"
#include "quest/LuaThreadManager.h"
#include "quest/QuestLuaRegistration.h"
#include "script/GenericClass.h"
#include "script/Lua.h"
#include "script/LuaApi.h"
#include "script/ObjectRecord.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/GameFolder.h"
#include "tests/fuzz/support/GameFuzzApp.h"

using vorn::fuzz::WritePicture;
using vorn::fuzz::WriteText;

namespace {

constexpr int kHookInterval = 1000;
constexpr int kInstructionBudget = 5000000 / kHookInterval;
// A catalog smaller than this means the binding is out of reach: the run would find nothing.
constexpr lua_Integer kLeastCatalog = 150;
constexpr size_t kMemoryLimit = 64u << 20;
constexpr unsigned kScreen = 64;

const char* const kResources = R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources>
  <image id="back" file="images/back.png"/>
  <image id="bar" file="images/bar.png"/>
  <image id="spark" file="images/spark.png" cols="2" rows="1" anim_type="loop" frame_delay="40"/>
  <image id="glyphs" file="images/glyphs.png"/>
  <font id="f" file="fonts/f.xml" image="glyphs"/>
  <font id="g" file="fonts/f.xml" image="glyphs"/>
</Resources>
)";

const char* const kClip = R"(<?xml version="1.0" encoding="UTF-8"?>
<Clip id="swing" x="0" y="0" w="64" h="64">
  <path id="arc" vis="true" p="32 32" py="-20 -10 20 -10 20 10 -20 10" a="0">
    <path closed="0">
      <p a="0 0.5" p1="0.2 1" p2="0 0.5"/>
      <p a="1 0.5" p1="1 0.5" p2="0.8 1"/>
    </path>
  </path>
  <image id="body" vis="true" p="32 32" py="-8 -8 8 -8 8 8 -8 8" c="#255 255 255 255" at="1" i_id="bar" path="arc"
         snap="true">
    <kp t="0" itpl="true" p="10 32"/>
    <kp t="400" itpl="true" p="50 32"/>
  </image>
  <text id="label" vis="true" p="32 50" py="-30 -8 30 -8 30 8 -30 8" c="#255 255 255 255" tx="abc" tx_fl="4114"
        ft="f" bk="back" bnd="0 0 60 16" ins="1 1 1 1"/>
  <particle id="flame" vis="true" p="32 20" py="-4 -4 4 4 4 4 -4 4" c="#255 255 255 255" p_id="embers"/>
</Clip>
)";

const char* const kParticles = R"(<?xml version="1.0" encoding="UTF-8"?>
<Particles>
  <particle id="embers" tex_id="spark" emiter_size="10 4" emission="20" direction="-1.57" spread="0.5"
            start_speed_min="10" start_speed_max="30" life_time_min="100" life_time_max="300" max_life_particles="16"/>
</Particles>
)";

const char* const kTemplates = R"(<?xml version="1.0" encoding="UTF-8"?>
<templates>
  <window_template id="w" background="back"/>
  <label_template id="l" font="f"/>
</templates>
)";

// What no program of the fuzzer may reach: files and folders written or
// deleted, watcher threads, message boxes and dialogs, modal loops, the
// application's shut-down, the network, chunks run in states, the
// process-wide string table, and timers attached anywhere but below the
// input's own. Names of functions, of class tables and of methods alike.
const char* const kDriver = R"lua(
local byte, names, native, catalog = ...
local type, pcall, tostring, select, ipairs, pairs = type, pcall, tostring, select, ipairs, pairs
local getmetatable, collectgarbage = getmetatable, collectgarbage
local typeOf, cast = __get_type, __cast

local denied = {}
for _, name in ipairs({"DoModal", "Shutdown", "Run", "LoadScript", "CheckFileChanges", "Save", "SaveToFile",
                       "WriteFile", "SetCurrentDirectory", "GetCurrentDirectory", "ShDeleteFile", "Compress",
                       "Uncompress", "SetNamedFullAccess", "CalcFileCRC", "CheckExistPath", "MessageBox",
                       "ShowColorDialog", "CXmlWriter", "CFileWatcher", "CStringTable", "g_StringTable",
                       "SetFileName", "Post", "Send", "Generate", "SetSavesFolder", "__cast_unsafe",
                       "AttachTimer"}) do
  denied[name] = true
end
-- The network clients' "Get" would connect: only theirs is refused.
local function refused(value, name)
  if denied[name] then return true end
  return name == "Get" and string.find(tostring(typeOf(value)), "Client", 1, true) ~= nil
end

-- The catalog: every function and class table reachable from the roots.
local functions, classes = {}, {}
local seen = {}
local function walk(tableValue, depth)
  if seen[tableValue] or depth > 4 then return end
  seen[tableValue] = true
  for key, value in pairs(tableValue) do
    if type(key) == "string" and not denied[key] then
      if type(value) == "function" then
        functions[#functions + 1] = value
      elseif type(value) == "table" then
        local meta = getmetatable(value)
        if meta and meta.__call then classes[#classes + 1] = value end
        walk(value, depth + 1)
      end
    end
  end
end
for _, root in ipairs({"vorn", "hobe", "tesk", "vornminigames", "std"}) do
  if type(_G[root]) == "table" then walk(_G[root], 0) end
end
-- States made by the program never watch files.
local makeState = vorn.lua.CLua
for i, class in ipairs(classes) do
  if class == makeState then
    classes[i] = function(name) return makeState(name, false) end
  end
end
catalog(#functions, #classes)

local texts = {"", "back", "bar", "spark", "glyphs", "f", "g", "swing", "arc", "body", "label", "flame", "main",
               "hobe_level", "w", "l", "x", "Clips", "Resources", "embers", "abc", "a.b", "%s%d"}
local numbers = {0, 1, 2, 3, -1, 7, 10, 100, 400, 0.5, -0.25, 1e9, -1e9, 0/0, 1/0}

local pool = {}
local function any()
  if #pool == 0 then return nil end
  return pool[byte() % #pool + 1]
end

local function keep(...)
  for i = 1, select("#", ...) do
    local value = select(i, ...)
    if value ~= nil then
      if #pool < 48 then pool[#pool + 1] = value else pool[byte() % #pool + 1] = value end
    end
  end
end
local function argument()
  local b = byte()
  local kind = b % 8
  if kind == 0 then return nil end
  if kind == 1 then return b >= 128 end
  if kind == 2 then return numbers[byte() % #numbers + 1] end
  if kind == 3 then return byte() % 16 end
  if kind == 4 then return texts[byte() % #texts + 1] end
  if kind == 5 and #classes > 0 then return classes[byte() % #classes + 1] end
  return any()
end
local function arguments()
  local count = byte() % 5
  local a, b, c, d = argument(), argument(), argument(), argument()
  if count == 0 then return end
  if count == 1 then return a end
  if count == 2 then return a, b end
  if count == 3 then return a, b, c end
  return a, b, c, d
end
-- What the catalog reaches only through the application: its screen modes,
-- and timers of every kind of owner for particle systems. The free timers
-- are the input's own, below "scratch".
local app = vorn.core.g_Application
local changeScreenMode = app.ChangeScreenMode
local makeSystem = vorn.graphics.CParticleSystem
local timers = app.GetTimeManager()
local scratch = timers.GetTimer("scratch")
local wrapped = vorn.core.CTimerWrapper(scratch.AttachTimer(""))
local parent = scratch.AttachTimer("")
local below = makeSystem(parent.AttachTimer(""))
local free = scratch.AttachTimer("")
local choices = {free, scratch.AttachTimer(""), timers.GetTimer("main"), wrapped.Get(), parent, scratch}
local sizes = {0, 1, 63, 64, 640, 40000, 2147483648, 4294967295, -1, 0.5}
pool[1], pool[2], pool[3], pool[4], pool[5] = wrapped, parent, below, vorn.gui.CBaseWindow("modal"), free
local function timer()
  local b = byte()
  if b < 16 then return nil end
  if b < 64 then return any() end
  return choices[b % #choices + 1]
end
local function size()
  local b = byte()
  if b < 32 then return argument() end
  return sizes[b % #sizes + 1]
end

local function call(f, ...)
  local results = {pcall(f, ...)}
  if results[1] then keep(select(2, unpack(results))) end
end
local function member(value)
  if type(value) ~= "userdata" then return nil end
  local list = names(value)
  if not list or #list == 0 then return nil end
  local name = list[byte() % #list + 1]
  if refused(value, name) then return nil end
  return name
end

local steps = 0
while steps < 400 do
  steps = steps + 1
  local op = byte()
  if op == 0 and steps > 1 then break end
  op = op % 16
  if op <= 2 and #functions > 0 then
    call(functions[byte() % #functions + 1], arguments())
  elseif op <= 7 then
    local value = any()
    local name = member(value)
    if name then
      local ok, found = pcall(function() return value[name] end)
      if ok and type(found) == "function" then call(found, arguments()) elseif ok then keep(found) end
    end
  elseif op == 8 and #classes > 0 then
    call(classes[byte() % #classes + 1], arguments())
  elseif op == 9 then
    local value = any()
    local name = member(value)
    if name then pcall(function() value[name] = argument() end) end
  elseif op == 10 and #pool > 0 then
    table.remove(pool, byte() % #pool + 1)
  elseif op == 11 then
    collectgarbage()
  elseif op == 12 then
    native(byte())
  elseif op == 13 then
    local a, b = any(), argument()
    local which = byte() % 6
    pcall(function()
      if which == 0 then return tostring(a) end
      if which == 1 then return a == b end
      if which == 2 then return a < b end
      if which == 3 then return a .. b end
      if which == 4 then return -a end
      return a + b
    end)
  elseif op == 14 then
    local a = any()
    if type(a) == "userdata" and #classes > 0 then call(cast, a, classes[byte() % #classes + 1]) end
  else
    local which = byte() % 4
    if which == 0 then
      call(makeSystem, timer())
    elseif which == 1 then
      call(changeScreenMode, argument(), argument(), size(), size())
    elseif which == 2 then
      local w = any()
      local ok, endModal = pcall(function() return w.EndModal end)
      if ok and type(endModal) == "function" then call(endModal, argument()) end
    else
      native(0)
    end
  end
end
pool = nil
collectgarbage()
)lua";

class BindingFuzzApp : protected vorn::fuzz::SteppedClock, public vorn::core::CApplication {
public:
    BindingFuzzApp() : m_Integration(false, false) { SetSystemIntegration(&m_Integration); }
    ~BindingFuzzApp() override { DoShutdown(); }

    void Open()
    {
        SetSmallestWindow(kScreen, kScreen);
        if (!Init() || !ChangeScreenMode(false, true, kScreen, kScreen)) std::abort();
        m_Resources.LoadXml(L"properties/resources.xml");
        GetSettings().LoadXml(L"properties/templates.xml");
        ReloadResources();
        if (!GetResourceManager()->GetFont(L"f")) std::abort();
        GetSettings().LoadXml(L"properties/particle.xml");
        if (!vorn::graphics::LoadParticles(GetSettings(), false)) std::abort();
        // The game's own timer, which its landscape runs on.
        m_MainTimer = GetTimeManager().AttachTimer(L"main", nullptr);
    }

    // The timer below which the driver makes an input's timers; native code owns it.
    void BeginInput() { GetTimeManager().AttachTimer(L"scratch", nullptr); }
    // The input's timers go, and the screen mode it may have changed comes back.
    void EndInput()
    {
        // No program may remove a timer native code owns.
        if (GetTimeManager().GetTimer(L"main") != m_MainTimer) std::abort();
        GetTimeManager().RemoveTimer(GetTimeManager().GetTimer(L"scratch"));
        const vorn::graphics::CRenderer* renderer = GetRenderer();
        if (renderer->IsFullscreen() || !renderer->Is32BPP() || renderer->GetWidth() != kScreen ||
            renderer->GetHeight() != kScreen)
            ChangeScreenMode(false, true, kScreen, kScreen);
    }

    // The resources the program may have removed come back; those still there are kept.
    void ReloadResources() { GetResourceManager()->LoadResources(m_Resources.GetFirstChild()); }

    // One pass of the game's main loop on the manual clock: the window
    // messages (a close request an EndModal posted), then a frame.
    void Frame()
    {
        platform::MSG message;
        while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&message);
            platform::DispatchMessage(&message);
        }
        clock.Advance(20);
        hobe::CLuaThreadManager::Instance().ManageThreads();
        hobe::CEffectsList::Instance().Update();
        DoUpdate();
        vorn::graphics::CRenderer* renderer = GetRenderer();
        if (renderer && renderer->BeginScene()) {
            DoRender(*renderer);
            renderer->EndScene();
        }
    }

    // Destruction from native code, as the engine does it behind a script's back.
    void Destroy(uint8_t what)
    {
        static const wchar_t* const kTextures[] = {L"back", L"bar", L"spark", L"glyphs"};
        static const wchar_t* const kFonts[] = {L"f", L"g"};
        switch (what % 8) {
            case 0: Frame(); break;
            case 1: GetResourceManager()->RemoveTexture(kTextures[(what / 8) % 4]); break;
            case 2: GetResourceManager()->RemoveFont(kFonts[(what / 8) % 2]); break;
            case 3: vorn::misc::anim::CClipLibrary::Instance().Reload(); break;
            case 4: SetMainWindow(nullptr); break;
            case 5: GetResourceManager()->CollectUnusedResources(); break;
            case 6: hobe::CEffectsList::Instance().Clear(); break;
            default: ReloadResources(); break;
        }
    }

private:
    vorn::core::CStandaloneApplication m_Integration;
    vorn::core::CSettings m_Resources;
    vorn::core::CTimer* m_MainTimer = nullptr;
};

BindingFuzzApp& App()
{
    static BindingFuzzApp* const app = [] {
        const std::filesystem::path game = vorn::fuzz::PrepareGameFolder();
        setenv("XDG_DATA_HOME", vorn::fuzz::ScratchFolder().c_str(), 1);
        WriteText(game / "game.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings/>\n");
        WriteText(game / "properties/resources.xml", kResources);
        WriteText(game / "properties/particle.xml", kParticles);
        WriteText(game / "properties/templates.xml", kTemplates);
        WriteText(game / "clips/swing.xml", kClip);
        WriteText(game / "fonts/f.xml", vorn::fuzz::FixedFontFile("abcdefghijklmnopqrstuvwxyz0123456789 "));
        WritePicture(game / "images/back.png", 16, 12, 0xFF808080);
        WritePicture(game / "images/bar.png", 8, 4, 0xFF202020);
        WritePicture(game / "images/spark.png", 8, 4, 0x80FFFFFF);
        WritePicture(game / "images/glyphs.png", 16, 16, 0xFFFFFFFF);
        platform::SetCurrentFolder(game.string());
        vorn::lua::CLua::SetErrorSink([](const std::string&) {});
        auto* made = new BindingFuzzApp;
        made->Open();
        return made;
    }();
    return *app;
}

vorn::fuzz::FuzzInput* g_Input = nullptr;
int g_Hooks = 0;

int NextByte(lua_State* L)
{
    lua_pushinteger(L, g_Input ? g_Input->Byte() : 0);
    return 1;
}

// The names a value's class answers to, or nothing for any other value.
int Names(lua_State* L)
{
    const quillet::impl::ObjectRecord* record = quillet::impl::ToObject(L, 1);
    quillet::CHost* host = quillet::CHost::GetHost(L);
    if (!record || !host) return 0;
    std::vector<std::string> names;
    record->cls->CollectNames(*host, names);
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushlstring(L, names[i].data(), names[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// The catalog's size, said once: a small one means the binding is out of reach.
int Catalog(lua_State* L)
{
    static bool said = false;
    if (said) return 0;
    said = true;
    const lua_Integer functions = lua_tointeger(L, 1), classes = lua_tointeger(L, 2);
    std::fprintf(stderr, "binding_calls: a catalog of %lld functions and %lld classes\n",
                 static_cast<long long>(functions), static_cast<long long>(classes));
    if (functions + classes < kLeastCatalog) std::abort();
    return 0;
}

int NativeDestroy(lua_State* L)
{
    App().Destroy(static_cast<uint8_t>(lua_tointeger(L, 1)));
    return 0;
}

void CountInstructions(lua_State* L, lua_Debug*)
{
    if (++g_Hooks > kInstructionBudget) luaL_error(L, "instruction budget spent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BindingFuzzApp& app = App();
    vorn::fuzz::FuzzInput input(data, size);
    g_Input = &input;
    app.BeginInput();
    {
        vorn::lua::CLua::Owner lua(new vorn::lua::CLua(L"main", false));
        vorn::lua::RegisterFrameworkForLua(*lua);
        tesk::RegisterGameForLua(*lua);
        hobe::RegisterQuestEngineForLua(*lua);
        lua_State* L = lua->GetLuaState();
        lua->SetMemoryLimit(kMemoryLimit);
        if (luaL_loadbuffer(L, kDriver, std::char_traits<char>::length(kDriver), "=driver") != 0) std::abort();
        lua_pushcfunction(L, &NextByte);
        lua_pushcfunction(L, &Names);
        lua_pushcfunction(L, &NativeDestroy);
        lua_pushcfunction(L, &Catalog);
        g_Hooks = 0;
        lua_sethook(L, &CountInstructions, LUA_MASKCOUNT, kHookInterval);
        // An error (the budget spent, a Lua error out of a native call) ends the program.
        lua_pcall(L, 4, 0, 0);
        g_Hooks = 0;
    }
    g_Input = nullptr;
    // Back to the application every input starts from.
    app.SetMainWindow(nullptr);
    hobe::CEffectsList::Instance().Clear();
    hobe::CLuaThreadManager::Instance().Clear();
    hobe::CLuaThreadManager::Instance().SetTimer(nullptr);
    app.ReloadResources();
    app.Frame();
    app.EndInput();
    return 0;
}
