// A chunk run by the Lua host in a fresh state with the framework registered,
// as game scripts run. The fuzzer must stay safe and repeatable, so the state
// is fenced before the chunk runs:
// - every chunk, coroutine included, stops with an error after a budget of
//   instructions, and the state's memory is capped by the host's own limit
//   (the binding finds its host through the allocator, which stays);
// - what reaches the file system, other processes or the clock is gone: io,
//   os (but os.time, os.clock and os.difftime), lfs, package and require,
//   dofile and loadfile, and the debug library (which could lift the budget);
// - loadstring and load refuse precompiled chunks, which Lua 5.1 runs
//   unverified;
// - vorn.lua.CLua keeps only GetLua: a state made by a script opens the full
//   libraries without any of these fences;
// - vorn.misc loses what reads or writes files and folders, changes the
//   current folder, shows a message box, starts watcher threads or changes the
//   process-wide string table: the file, folder and message-box functions,
//   CXmlWriter (the only way to a writer, which saves files), CFileWatcher,
//   CStringTable and g_StringTable;
// - __cast_unsafe, which takes any pointer as any class by design, is gone;
// - the log client finds no log service (its runtime folder is a scratch one).
// The first run checks that a binding call gives its object under these
// fences and aborts otherwise: a fuzzer that never reaches the binding finds
// nothing and would not say so.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/app/FrameworkLuaRegistration.h"
#include "script/Lua.h"
#include "script/LuaApi.h"
#include "tests/fuzz/support/FuzzInput.h"

namespace {

constexpr int kHookInterval = 1000;
constexpr int kInstructionBudget = 2000000 / kHookInterval;
constexpr size_t kMemoryLimit = 64u << 20;

const char* const kFence = R"lua(
local loadstring, type = loadstring, type
local function refuse(text) return type(text) == "string" and text:byte(1) == 27 end
_G.loadstring = function(text, name)
  if refuse(text) then return nil, "precompiled chunk refused" end
  return loadstring(text, name)
end
_G.load = function(reader, name)
  local pieces = {}
  while true do
    local piece = reader()
    if piece == nil or piece == "" then break end
    if type(piece) ~= "string" then return nil, "reader must return a string" end
    pieces[#pieces + 1] = piece
  end
  return _G.loadstring(table.concat(pieces), name)
end
local os = os
_G.os = {time = os.time, clock = os.clock, difftime = os.difftime}
io, lfs, package, require, module, dofile, loadfile, debug = nil
__cast_unsafe = nil
vorn.lua.CLua = {GetLua = vorn.lua.CLua.GetLua}
for _, name in ipairs({"WriteFile", "SetCurrentDirectory", "GetCurrentDirectory", "ShDeleteFile", "Compress",
                       "Uncompress", "SetNamedFullAccess", "CalcFileCRC", "CheckExistPath", "MessageBox",
                       "CXmlWriter", "CFileWatcher", "CStringTable", "g_StringTable"}) do
  vorn.misc[name] = nil
end
)lua";

const char* const kBindingProbe = "return type(vorn.misc.FloatVector(1, 2))";

int g_Hooks = 0;

void CountInstructions(lua_State* L, lua_Debug*)
{
    if (++g_Hooks > kInstructionBudget) luaL_error(L, "instruction budget spent");
}

void AbortUnlessBindingAnswers(lua_State* L)
{
    const int top = lua_gettop(L);
    std::string answer = "<error> ";
    if (luaL_loadstring(L, kBindingProbe) == 0 && lua_pcall(L, 0, 1, 0) == 0) answer.clear();
    if (const char* text = lua_tostring(L, -1)) answer += text;
    lua_settop(L, top);
    if (answer == "userdata") return;
    std::fprintf(stderr, "lua_host: the binding is out of reach: '%s' gave '%s'\n", kBindingProbe, answer.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        setenv("XDG_RUNTIME_DIR", vorn::fuzz::ScratchFolder().c_str(), 1);
        vorn::lua::CLua::SetErrorSink([](const std::string&) {});
        return true;
    }();
    (void)prepared;

    auto lua = std::make_unique<vorn::lua::CLua>(L"", false);
    lua_State* L = lua->GetLuaState();
    vorn::lua::RegisterFrameworkForLua(*lua);
    if (!lua->Run(std::string(kFence))) std::abort();

    lua->SetMemoryLimit(kMemoryLimit);
    g_Hooks = 0;
    lua_sethook(L, &CountInstructions, LUA_MASKCOUNT, kHookInterval);
    static bool checked = false;
    if (!checked) {
        AbortUnlessBindingAnswers(L);
        checked = true;
        g_Hooks = 0;
    }

    const std::string chunk(reinterpret_cast<const char*>(data), size);
    if (!chunk.empty() && chunk[0] == '\x1b') return 0;
    lua->Run(chunk);
    // Closing collects what the chunk made; the budget still applies to finalizers.
    g_Hooks = 0;
    lua.reset();
    return 0;
}
