#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/FileWatcher.h"
#include "core/LifeToken.h"
#include "script/Host.h"
#include "script/LuaCall.h"

namespace vorn::lua {

// A named Lua 5.1 state with its binding host: the standard libraries and
// LuaFileSystem are open, chunks and script files run in it, every Lua and
// binding error is reported and the program goes on, and with file watching
// on, scripts it has run are run again when they change. A value a script
// holds on a state that is gone reports so (the life token).
//
// Everything native code does in the state runs inside a protected call, the
// values it pushes included, and is judged by that call's result. A script's
// finalizer, which any allocation may run, runs in a protected call of its
// own (quillet::FinalizerGuard): its error is reported where it happens and
// the work it interrupted goes on. A Lua error that still finds no protected
// call ends the process at once, logged, as os.exit ends it, with 1.
class CLua : public quillet::CHost, public misc::CLifeToken {
public:
    // Where error reports go: standard error, the "lua" log channel at level
    // 30 and the message-box hook, unless a sink is set (tests capture them).
    using ErrorSink = std::function<void(const std::string& text)>;
    using MessageBoxHook = std::function<void(const std::string& text, const std::string& caption)>;
    static void SetErrorSink(ErrorSink sink);
    // The application's "Lua Error!" box; none until the application sets one.
    static void SetMessageBoxHook(MessageBoxHook hook);

    // An empty name makes an anonymous state that GetLua never finds.
    CLua(const std::wstring& name, bool watchFiles);
    ~CLua() override;

    // Runs a chunk whose chunk name is the text itself; false after an error.
    bool Run(const std::string& text);
    bool Run(const std::wstring& text);
    // Runs a script file; with file watching on it is watched (a missing one
    // from the moment it appears) and run again by CheckFileChanges.
    void LoadScript(const std::wstring& path);
    void CheckFileChanges();

    // The first living state of that name, or null.
    static CLua* GetLua(const std::wstring& name);
    // Changes whenever a name starts or stops leading to a state: a GetLua
    // result kept with it stays right while it is unchanged.
    static unsigned long long GetNamesVersion();
    const std::wstring& GetId() const { return m_Name; }

    // Cuts the text after 65535 characters and hands it to the sink.
    void ReportError(const std::string& text) override;
    // Reports it as "__gc: error while finalizing a userdata: <text>"; the
    // finalizers run while the state closes are not reported.
    void ReportFinalizerError(const std::string& text) override;
    // Reports the error value on top of the stack and pops it; a value that
    // is not text is reported by its type.
    virtual void ReportLuaError();

    // A value a script of another state holds on this one (a GetLua result,
    // and everything taken from it) keeps it alive. A state whose owner lets
    // it go while borrowed (a script's owning value is collected, native code
    // releases it) is closed once no chunk runs in it; calls through the
    // borrowed values are then reported, not run, and it is deleted with the
    // last of them. Native code that deletes a state outright leaves the
    // borrowed values reporting that their object is gone.
    struct Borrow {
        CLua* state;
    };
    void AddBorrow(Borrow& borrow);
    void ReleaseBorrow(Borrow& borrow);
    // How its owner lets a state go: native code through Owner, Lua through
    // the class's deleter (ReleaseScriptOwnership).
    static void Release(CLua* lua);
    static void ReleaseScriptOwnership(void* lua);
    struct Releaser {
        void operator()(CLua* lua) const { Release(lua); }
    };
    using Owner = std::unique_ptr<CLua, Releaser>;
    bool IsClosed() const { return m_Closed; }

    // Calls a script function by dotted name: CallLuaFunction<bool>("quest.OnClose").
    // Failures are reported and give the default result (false, 0, empty).
    template <class R = void, class... A>
    R CallLuaFunction(const std::string& name, const A&... args)
    {
        return CallNamed<R>(name, nullptr, args...);
    }
    // The same call; seenAfter tells whether the name was seen leading to a
    // value right after it without running a script (then HasFunction would
    // say true). False means not seen so: HasFunction alone can tell.
    template <class R = void, class... A>
    R CallLuaFunctionSeeing(const std::string& name, bool& seenAfter, const A&... args)
    {
        return CallNamed<R>(name, &seenAfter, args...);
    }
    // Whether a dotted name leads to a value a call could be made with; a
    // lookup that raises an error gives false and is not reported.
    bool HasFunction(const std::string& name);

    // Runs work(L) inside a protected call, with the given number of values
    // from the top of the stack as the call's arguments (taken off the
    // stack). A Lua error it raises outside protected calls of its own (a
    // finalizer run by a collection step in a push, a memory error) is
    // reported as "<entry>: error while <action> <subject>: <text>", and
    // false is returned; so it is on a closed state, where nothing runs. A
    // native exception work throws is thrown again once the call has ended.
    template <class Work>
    bool RunProtected(const char* entry, const char* action, const std::string& subject, Work&& work,
                      int arguments = 0)
    {
        return RunProtectedWork(entry, action, subject, MakeWork(work), arguments, 0);
    }
    // The same, leaving what work pushes on the stack when it succeeds: the
    // pushes before a call that the engine then makes at its own level, so
    // that a call nests no deeper than a protected call of its own.
    template <class Work>
    bool PushProtected(const char* entry, const char* action, const std::string& subject, Work&& work)
    {
        return RunProtectedWork(entry, action, subject, MakeWork(work), 0, LUA_MULTRET);
    }

private:
    struct ProtectedWork {
        void (*run)(lua_State* L, void* work);
        void* work;
        std::exception_ptr exception;
    };
    template <class Work>
    static ProtectedWork MakeWork(Work& work)
    {
        return {[](lua_State* L, void* data) { (*static_cast<Work*>(data))(L); },
                const_cast<void*>(static_cast<const void*>(&work)), nullptr};
    }
    static int RunWork(lua_State* L);
    bool RunProtectedWork(const char* entry, const char* action, const std::string& subject, ProtectedWork&& job,
                          int arguments, int results);
    // The error value on top of the stack as text, popped; making it
    // allocates nothing in the state (a number is formatted as Lua would).
    std::string TakeLuaError();

    // Counts the chunks and calls running in the state; a state given up by
    // its owner meanwhile is closed or deleted when the last one ends.
    class RunningScope {
    public:
        explicit RunningScope(CLua& lua) : m_Lua(lua) { ++lua.m_Running; }
        ~RunningScope()
        {
            if (--m_Lua.m_Running == 0) m_Lua.Settle();
        }
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;

    private:
        CLua& m_Lua;
    };

    // False (reported) when the state is closed.
    bool CheckOpen();
    void Close();
    // Closes or deletes a state its owner gave up, when nothing runs in it.
    void Settle();

    template <class R, class... A>
    R CallNamed(const std::string& name, bool* seenAfter, const A&... args);
    // Leaves the function of that name on top of the stack with room for its
    // arguments, and with keys, the keys of its path below it (their count
    // there); false (reported, stack as it was) when there is none or the
    // state is closing.
    bool PushFunctionForCall(const std::string& name, int argumentCount, int* keys = nullptr);
    // Pops the keys of a path; with seenAfter, first tells whether they still lead to a value.
    void PopPath(int keys, bool* seenAfter);
    // Calls it in protected mode; false (reported, stack restored) after an error.
    bool CallProtected(int argumentCount, int resultCount);
    // After a memory error the garbage of the failed chunk can keep a state
    // with a memory limit at it, and Lua 5.1 collects only at its own pace:
    // a full collection frees it. It runs protected (finalizers may raise
    // errors) through a closure made beforehand, as a new one may not fit.
    void CollectAfterMemoryError(int status);

    lua_State* m_LuaState = nullptr;
    int m_WorkRef = LUA_NOREF;
    int m_CollectorRef = LUA_NOREF;
    int m_LookupRef = LUA_NOREF;
    int m_LookupPathRef = LUA_NOREF;
    std::wstring m_Name;
    bool m_WatchFiles;
    std::shared_ptr<misc::CFileWatcher> m_FileWatcher;
    // Scripts loaded while missing: watched from the moment they appear.
    std::vector<std::wstring> m_MissingScripts;
    std::vector<Borrow*> m_Borrows;
    int m_Running = 0;
    bool m_OwnerGone = false;
    bool m_Closing = false;
    bool m_Closed = false;
};

template <class R, class... A>
R CLua::CallNamed(const std::string& name, bool* seenAfter, const A&... args)
{
    RunningScope running(*this);
    if (seenAfter) *seenAfter = false;
    lua_State* L = m_LuaState;
    if (!L) return quillet::impl::DefaultResult<R>();
    constexpr int kArguments = static_cast<int>(sizeof...(A));
    const int top = lua_gettop(L);
    // What the pushes' protected call leaves says what it did: the keys of
    // the name's path, the function and one value per argument, or nothing
    // after a lookup that failed.
    const bool pushed = PushProtected("CallLuaFunction", "calling", name, [&](lua_State*) {
        int keys = 0;
        if (!PushFunctionForCall(name, kArguments, seenAfter ? &keys : nullptr)) return;
        (quillet::impl::PushArgument(*this, L, args), ...);
    });
    if (!pushed || lua_gettop(L) == top) return quillet::impl::DefaultResult<R>();
    const int keys = lua_gettop(L) - top - 1 - kArguments;
    constexpr int kResults = std::is_void_v<R> ? 0 : 1;
    if (!CallProtected(kArguments, kResults)) {
        PopPath(keys, seenAfter);
        return quillet::impl::DefaultResult<R>();
    }
    if constexpr (std::is_void_v<R>) {
        PopPath(keys, seenAfter);
    } else {
        // Reading may make a value too (a number read as text).
        R result = quillet::impl::DefaultResult<R>();
        bool converted = false;
        const bool read = RunProtected(
            "CallLuaFunction", "calling", name,
            [&](lua_State* L) { converted = quillet::impl::ReadResult<R>(*this, L, -1, result); }, 1);
        if (read && !converted) Error("CallLuaFunction: return value can't be converted to desired type.");
        if (!read || !converted) result = quillet::impl::DefaultResult<R>();
        PopPath(keys, seenAfter);
        return result;
    }
}

}  // namespace vorn::lua
