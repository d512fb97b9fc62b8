#include "script/Lua.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include <lfs.h>

#include "core/CheckedNumber.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/ShutdownBound.h"
#include "script/FinalizerGuard.h"
#include "script/FindLuaFunction.h"

namespace vorn::lua {
namespace {

constexpr unsigned kWatchIntervalMs = 1000;
constexpr size_t kRegistrySize = 100;
constexpr const char* kErrorCaption = "Lua Error!";

// Not owning; states are used on the main thread only.
std::unordered_map<std::wstring, CLua*>& Registry()
{
    static auto* registry = [] {
        auto* map = new std::unordered_map<std::wstring, CLua*>();
        map->reserve(kRegistrySize);
        return map;
    }();
    return *registry;
}

// Changes whenever a name starts or stops leading to a state.
unsigned long long g_RegistryVersion = 0;

CLua::ErrorSink& Sink()
{
    static CLua::ErrorSink sink;
    return sink;
}

CLua::MessageBoxHook& MessageBox()
{
    static CLua::MessageBoxHook hook;
    return hook;
}

void DefaultReport(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    core::GetLog().LogString(core::CLogClient::Error, text);
    if (MessageBox()) MessageBox()(text, kErrorCaption);
}

// Stands behind the protected calls: a Lua error that finds none would
// otherwise end the process by exit() without a word. It is logged with its
// text and the game ends as os.exit ends it: no close hook, as the state is
// not usable any more, and no exit handler under the threads still running.
int Panic(lua_State* L)
{
    const std::string text = "A script error outside any protected call ends the game: " + quillet::CHost::ErrorText(L, -1);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    core::GetLog().LogString(core::CLogClient::Error, text);
    platform::EndProcess(EXIT_FAILURE);
}

lua_State* OpenState()
{
    lua_State* L = lua_newstate(&quillet::CHost::Allocate, nullptr);
    if (!L) throw std::bad_alloc();
    lua_atpanic(L, &Panic);
    return L;
}

// Lua's os.exit, saying first that a script ends the game: the process ends
// at once, without the close hook, and without destroying what threads still
// running (the loader, the mixer) may use. A code the system would cut to its
// low eight bits (256 ends as 0) is refused, so that a failure never reaches
// a launcher as success.
int ExitGame(lua_State* L)
{
    const lua_Number number = luaL_optnumber(L, 1, EXIT_SUCCESS);
    luaL_argcheck(L, std::isfinite(number), 1, "an exit code is a finite number");
    const misc::Checked<int> checked = misc::CheckWhole<int>(number, 0, 255);
    luaL_argcheck(L, checked.IsExact(), 1, "an exit code is from 0 to 255");
    const int code = checked.Value;
    core::GetLog().LogFormat(core::CLogClient::Warning, L"A script ends the game by os.exit with exit code %d", code);
    platform::EndProcess(code);
}

int OpenLibraries(lua_State* L)
{
    luaL_openlibs(L);
    luaopen_lfs(L);
    quillet::FinalizerGuard::Install(L);
    lua_getglobal(L, "os");
    lua_pushcfunction(L, &ExitGame);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
    return 0;
}

int CollectGarbage(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

int LookupFunction(lua_State* L)
{
    if (!quillet::FindLuaFunction(L, lua_tostring(L, 1), LUA_GLOBALSINDEX)) lua_pushnil(L);
    return 1;
}

// What LookupFunction gives, with the keys of the path below a value found.
int LookupFunctionAndPath(lua_State* L)
{
    int keys = 0;
    if (!quillet::FindLuaFunctionKeepingPath(L, lua_tostring(L, 1), keys)) lua_pushnil(L);
    return keys + 1;
}

}  // namespace

void CLua::SetErrorSink(ErrorSink sink)
{
    Sink() = std::move(sink);
}

void CLua::SetMessageBoxHook(MessageBoxHook hook)
{
    MessageBox() = std::move(hook);
}

CLua::CLua(const std::wstring& name, bool watchFiles) : CHost(OpenState()), m_Name(name), m_WatchFiles(watchFiles)
{
    lua_State* L = GetLuaState();
    if (m_WatchFiles) m_FileWatcher = std::make_shared<misc::CFileWatcher>(true, kWatchIntervalMs);
    if (lua_cpcall(L, &OpenLibraries, nullptr) != 0) ReportLuaError();
    lua_pushcfunction(L, &RunWork);
    m_WorkRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, &CollectGarbage);
    m_CollectorRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // Made once: a lookup then allocates nothing before it runs protected.
    lua_pushcfunction(L, &LookupFunction);
    m_LookupRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, &LookupFunctionAndPath);
    m_LookupPathRef = luaL_ref(L, LUA_REGISTRYINDEX);
    m_LuaState = L;
    // The first state of a name keeps it.
    if (!m_Name.empty() && Registry().emplace(m_Name, this).second) ++g_RegistryVersion;
}

CLua::~CLua()
{
    for (Borrow* borrow : m_Borrows) borrow->state = nullptr;
    m_Borrows.clear();
    if (!m_Closed) Close();
}

void CLua::Close()
{
    m_Closing = true;
    if (!m_Name.empty()) {
        const auto entry = Registry().find(m_Name);
        if (entry != Registry().end() && entry->second == this) {
            Registry().erase(entry);
            ++g_RegistryVersion;
        }
    }
    // Closing collects every object the scripts own while the class records
    // exist, and the borrows this state's values held on others.
    m_LuaState = nullptr;
    {
        platform::ShutdownWait wait("the scripts' finalizers");
        lua_close(GetLuaState());
    }
    ForgetState();
    m_FileWatcher.reset();
    m_MissingScripts.clear();
    m_Closed = true;
    m_Closing = false;
}

void CLua::AddBorrow(Borrow& borrow)
{
    borrow.state = this;
    m_Borrows.push_back(&borrow);
}

void CLua::ReleaseBorrow(Borrow& borrow)
{
    borrow.state = nullptr;
    m_Borrows.erase(std::remove(m_Borrows.begin(), m_Borrows.end(), &borrow), m_Borrows.end());
    Settle();
}

void CLua::Release(CLua* lua)
{
    if (!lua) return;
    lua->m_OwnerGone = true;
    lua->Settle();
}

void CLua::ReleaseScriptOwnership(void* lua)
{
    Release(static_cast<CLua*>(lua));
}

void CLua::Settle()
{
    if (!m_OwnerGone || m_Running > 0 || m_Closing) return;
    if (!m_Borrows.empty() && !m_Closed) Close();
    // Closing may have released the last borrow (one held by a state this one owned).
    if (m_Borrows.empty()) delete this;
}

bool CLua::CheckOpen()
{
    if (m_LuaState) return true;
    Error("CLua: error - the state '%s' is closed.", misc::ToNarrow(m_Name, misc::kSystemCodePage));
    return false;
}

bool CLua::Run(const std::string& text)
{
    if (!CheckOpen()) return false;
    RunningScope running(*this);
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    int status = luaL_loadbuffer(L, text.data(), text.size(), text.c_str());
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    if (status == 0) return true;
    ReportLuaError();
    lua_settop(L, top);
    CollectAfterMemoryError(status);
    return false;
}

bool CLua::Run(const std::wstring& text)
{
    return Run(misc::ToNarrow(text, misc::kSystemCodePage));
}

void CLua::LoadScript(const std::wstring& path)
{
    if (!CheckOpen()) return;
    RunningScope running(*this);
    const std::string native = platform::NativePath(path);
    // Loading pushes the chunk name, and the error, which a protected call
    // takes; what the call leaves is the chunk, or nothing after a failure.
    // The chunk then runs at this level.
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    const bool called = PushProtected("LoadScript", "loading", native, [&](lua_State* L) {
        const int status = luaL_loadfile(L, native.c_str());
        if (status == 0) return;
        ReportLuaError();
        CollectAfterMemoryError(status);
    });
    if (called && lua_gettop(L) > top) {
        const int status = lua_pcall(L, 0, 0, 0);
        if (status != 0) {
            ReportLuaError();
            CollectAfterMemoryError(status);
        }
    }
    if (!m_FileWatcher || misc::IsFileWatchingDisabled()) return;
    // The watcher never reports a file that was missing when watched, so a
    // missing script is watched from the moment it appears.
    if (platform::PathExists(native)) {
        m_FileWatcher->WatchFile(path, false);
    } else if (std::find(m_MissingScripts.begin(), m_MissingScripts.end(), path) == m_MissingScripts.end()) {
        m_MissingScripts.push_back(path);
    }
}

void CLua::CheckFileChanges()
{
    if (!CheckOpen()) return;
    RunningScope running(*this);
    if (!m_FileWatcher) return;
    std::vector<std::wstring> appeared;
    for (auto script = m_MissingScripts.begin(); script != m_MissingScripts.end();) {
        if (platform::PathExists(platform::NativePath(*script))) {
            appeared.push_back(*script);
            script = m_MissingScripts.erase(script);
        } else {
            ++script;
        }
    }
    for (const auto& script : appeared) LoadScript(script);
    if (!m_FileWatcher->IsFilesChanged()) return;
    for (const auto& script : m_FileWatcher->GetChangedFiles()) LoadScript(script);
    m_FileWatcher->ResetChanges();
}

CLua* CLua::GetLua(const std::wstring& name)
{
    const auto entry = Registry().find(name);
    return entry == Registry().end() ? nullptr : entry->second;
}

unsigned long long CLua::GetNamesVersion()
{
    return g_RegistryVersion;
}

void CLua::ReportError(const std::string& text)
{
    const std::string cut(misc::CutUtf8(text, kMaxReportLength));
    if (Sink()) {
        Sink()(cut);
    } else {
        DefaultReport(cut);
    }
}

void CLua::ReportFinalizerError(const std::string& text)
{
    if (!m_Closing) Error("__gc: error while finalizing a userdata: %s", text);
}

void CLua::ReportLuaError()
{
    lua_State* L = GetLuaState();
    if (!L || lua_gettop(L) == 0) return;
    Error("%s", TakeLuaError());
}

std::string CLua::TakeLuaError()
{
    lua_State* L = GetLuaState();
    std::string text = quillet::CHost::ErrorText(L, -1);
    lua_pop(L, 1);
    return text;
}

int CLua::RunWork(lua_State* L)
{
    auto* job = static_cast<ProtectedWork*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // Lua's own errors are no std::exception: they pass to the protected call.
    try {
        job->run(L, job->work);
    } catch (const std::exception&) {
        job->exception = std::current_exception();
        return 0;
    }
    return lua_gettop(L);
}

bool CLua::RunProtectedWork(const char* entry, const char* action, const std::string& subject, ProtectedWork&& job,
                            int arguments, int results)
{
    lua_State* L = m_LuaState;
    if (!L) return false;
    // None of these allocates, so none runs the collector; the two slots are
    // within the room Lua keeps free for native code.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_WorkRef);
    if (arguments > 0) lua_insert(L, -arguments - 1);
    lua_pushlightuserdata(L, &job);
    const int status = lua_pcall(L, arguments + 1, results, 0);
    if (job.exception) std::rethrow_exception(job.exception);
    if (status == 0) return true;
    Error("%s: error while %s %s: %s", entry, action, subject, TakeLuaError());
    CollectAfterMemoryError(status);
    return false;
}

bool CLua::PushFunctionForCall(const std::string& name, int argumentCount, int* keys)
{
    // Objects deleted while the state closes run no more scripts.
    lua_State* L = m_LuaState;
    if (!L) return false;
    // Each argument takes one slot; pushing an object takes a few more for a
    // moment; walking a path again takes two.
    if (!lua_checkstack(L, argumentCount + 8)) {
        Error("CallLuaFunction: error - no stack space to call %s.", name);
        return false;
    }
    const int top = lua_gettop(L);
    // A path of tables holding the name's keys needs no protection; the keys
    // stay for the look after the call.
    if (keys && quillet::FindLuaFunctionRawKeepingPath(L, name.c_str(), *keys)) {
        if (lua_checkstack(L, argumentCount + 8)) return true;
        lua_settop(L, top);
        Error("CallLuaFunction: error - no stack space to call %s.", name);
        return false;
    }
    // The lookup runs protected: a metamethod on the path may raise an error.
    lua_rawgeti(L, LUA_REGISTRYINDEX, keys ? m_LookupPathRef : m_LookupRef);
    lua_pushlstring(L, name.data(), name.size());
    const int status = lua_pcall(L, 1, keys ? LUA_MULTRET : 1, 0);
    if (status != 0) {
        ReportLuaError();
        CollectAfterMemoryError(status);
        return false;
    }
    if (keys) {
        *keys = lua_gettop(L) - top - 1;
        if (!lua_checkstack(L, argumentCount + 8)) {
            lua_settop(L, top);
            Error("CallLuaFunction: error - no stack space to call %s.", name);
            return false;
        }
    }
    if (!lua_isnil(L, -1)) return true;
    lua_settop(L, top);
    Error("CallLuaFunction: error - can't find function %s.", name);
    return false;
}

void CLua::PopPath(int keys, bool* seenAfter)
{
    lua_State* L = m_LuaState;
    if (keys == 0 || !L) return;
    const int first = lua_gettop(L) - keys + 1;
    if (seenAfter) *seenAfter = quillet::SeesLuaFunctionPath(L, first, keys);
    lua_pop(L, keys);
}

bool CLua::HasFunction(const std::string& name)
{
    RunningScope running(*this);
    bool found = false;
    const bool looked = RunProtected("HasFunction", "looking up", name, [&](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_LookupRef);
        lua_pushlstring(L, name.data(), name.size());
        found = lua_pcall(L, 1, 1, 0) == 0 && !lua_isnil(L, -1);
        lua_pop(L, 1);
    });
    return looked && found;
}

bool CLua::CallProtected(int argumentCount, int resultCount)
{
    const int status = lua_pcall(GetLuaState(), argumentCount, resultCount, 0);
    if (status == 0) return true;
    ReportLuaError();
    CollectAfterMemoryError(status);
    return false;
}

void CLua::CollectAfterMemoryError(int status)
{
    lua_State* L = GetLuaState();
    if (status != LUA_ERRMEM || !L) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_CollectorRef);
    if (lua_pcall(L, 0, 0, 0) != 0) ReportLuaError();
}

}  // namespace vorn::lua
