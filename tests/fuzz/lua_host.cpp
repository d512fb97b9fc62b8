// A chunk run by the Lua host in a fresh state with the framework registered,
// as game scripts run. The fuzzer must stay safe and repeatable, so the state
// is fenced before the chunk runs:
// - every chunk, coroutine included, stops with an error after a budget of
//   instructions, and the state's memory is capped;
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
#include <cstddef>
#include <cstdint>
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

struct Budget {
    lua_Alloc allocate = nullptr;
    void* allocateData = nullptr;
    size_t bytes = 0;
    int hooks = 0;
};

Budget g_Budget;

void* LimitedAllocate(void* data, void* block, size_t oldSize, size_t newSize)
{
    Budget& budget = *static_cast<Budget*>(data);
    if (newSize > oldSize && budget.bytes + (newSize - oldSize) > kMemoryLimit) return nullptr;
    void* result = budget.allocate(budget.allocateData, block, oldSize, newSize);
    if (result || newSize == 0) budget.bytes = budget.bytes - oldSize + newSize;
    return result;
}

void CountInstructions(lua_State* L, lua_Debug*)
{
    if (++g_Budget.hooks > kInstructionBudget) luaL_error(L, "instruction budget spent");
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

    g_Budget.allocate = lua_getallocf(L, &g_Budget.allocateData);
    g_Budget.bytes =
        static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
    g_Budget.hooks = 0;
    lua_setallocf(L, &LimitedAllocate, &g_Budget);
    lua_sethook(L, &CountInstructions, LUA_MASKCOUNT, kHookInterval);

    const std::string chunk(reinterpret_cast<const char*>(data), size);
    if (!chunk.empty() && chunk[0] == '\x1b') return 0;
    lua->Run(chunk);
    // Closing collects what the chunk made; the budget still applies to finalizers.
    g_Budget.hooks = 0;
    lua.reset();
    return 0;
}
