#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/BadCast.h"
#include "core/FileWatcher.h"
#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "script/LuaRegistration.h"
#include "script/StdTypesRegistration.h"
#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"
#include "tests/support/FailingFinalizer.h"
#include "tests/support/TempFolder.h"

using vorn::lua::CLua;

namespace {

class LuaTest : public vorn::test::ScriptFixture {};

TEST_F(LuaTest, RunReportsCompileAndRunTimeErrors)
{
    struct Case {
        const char* text;
        bool result;
        const char* error;  // expected report, empty for none
    };
    const Case cases[] = {
        {"", true, ""},
        {"x = 1", true, ""},
        {"x = ", false, "[string \"x = \"]:1: unexpected symbol near '<eof>'"},
        {"error('50% off %s', 0)", false, "50% off %s"},
        {"error(42, 0)", false, "42"},
        {"error({})", false, "(error object is a table value)"},
        {"error(true)", false, "(error object is a boolean value)"},
        {"error()", false, "(error object is a nil value)"},
    };
    for (const Case& c : cases) {
        const int top = lua_gettop(State());
        EXPECT_EQ(Lua().Run(std::string(c.text)), c.result) << c.text;
        const auto errors = TakeErrors();
        if (*c.error) {
            ASSERT_EQ(errors.size(), 1u) << c.text;
            EXPECT_EQ(errors[0], c.error);
        } else {
            EXPECT_TRUE(errors.empty()) << c.text;
        }
        EXPECT_EQ(lua_gettop(State()), top) << c.text;
    }
}

TEST_F(LuaTest, WideTextRunsAsNarrow)
{
    EXPECT_TRUE(Lua().Run(std::wstring(L"greeting = 'h\u00e9llo'")));
    EXPECT_EQ(Eval("greeting"), "h\xc3\xa9llo");
}

TEST_F(LuaTest, TenThousandTableErrorsLeaveTheStackAlone)
{
    Do("function Fail() error({}) end");
    const int top = lua_gettop(State());
    for (int i = 0; i < 10000; ++i) {
        EXPECT_FALSE(Lua().Run(std::string("error({})")));
        EXPECT_FALSE(Lua().CallLuaFunction<bool>("Fail"));
    }
    EXPECT_EQ(lua_gettop(State()), top);
    EXPECT_EQ(m_Errors.size(), 20000u);
}

TEST_F(LuaTest, ReportLuaErrorReportsAndPopsEveryValue)
{
    lua_State* L = State();
    lua_pushnumber(L, 7);
    Lua().ReportLuaError();
    lua_newtable(L);
    Lua().ReportLuaError();
    EXPECT_EQ(lua_gettop(L), 0);
    Lua().ReportLuaError();  // nothing on the stack: nothing to report
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"7", "(error object is a table value)"}));
}

TEST_F(LuaTest, LongReportsAreCut)
{
    Lua().Error("%s", std::string(70000, 'x'));
    EXPECT_EQ(LastError().size(), 65535u);
}

TEST_F(LuaTest, StandardLibrariesAndFileSystemAreOpen)
{
    for (const char* library : {"string", "table", "math", "io", "os", "debug", "coroutine", "package", "lfs"}) {
        EXPECT_EQ(Eval(std::string("type(") + library + ")"), "table") << library;
    }
    EXPECT_EQ(Eval("type(lfs.currentdir())"), "string");
}

// os.exit given no code the process can end with whole is a script error
// naming what an exit code is, and the game goes on: a number that is not
// finite, and one outside 0-255, which the system would cut to its low eight
// bits (256 would end as 0, success).
TEST_F(LuaTest, OsExitWithANumberThatIsNoExitCodeIsAnError)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0/0", "an exit code is a finite number"},
        {"1/0", "an exit code is a finite number"},
        {"-1/0", "an exit code is a finite number"},
        {"256", "an exit code is from 0 to 255"},
        {"-1", "an exit code is from 0 to 255"},
        {"1e12", "an exit code is from 0 to 255"},
        {"-1e300", "an exit code is from 0 to 255"},
        {"2^31", "an exit code is from 0 to 255"},
    };
    EXPECT_EXIT(
        {
            for (const auto& [code, error] : cases) {
                const std::string chunk = std::string("os.exit(") + code + ")";
                if (Lua().Run(chunk) || LastError().find(error) == std::string::npos) {
                    std::fprintf(stderr, "%s: %s\n", chunk.c_str(), LastError().c_str());
                    std::_Exit(1);
                }
            }
            std::_Exit(42);
        },
        testing::ExitedWithCode(42), "");
}

namespace {

std::string g_ExitHandlerMark;

// Writes a file when the exit handlers destroy it.
struct DestroyedMark {
    std::string path;
    ~DestroyedMark()
    {
        if (FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
    }
};

// The marks of how a process ends: words left in a C stream's buffer, a file
// an exit handler writes and one the destructor of a static object writes.
struct ExitMarks {
    vorn::test::TempFolder folder;
    const std::string written = folder.File("written.txt");
    const std::string handled = folder.File("handled.txt");
    const std::string destroyed = folder.File("destroyed.txt");

    void Clear() const
    {
        for (const std::string& file : {written, handled, destroyed}) std::filesystem::remove(file);
    }
    // In the process that is to end.
    void Set() const
    {
        g_ExitHandlerMark = handled;
        std::atexit([] {
            if (FILE* file = std::fopen(g_ExitHandlerMark.c_str(), "w")) std::fclose(file);
        });
        static DestroyedMark mark{destroyed};
        FILE* file = std::fopen(written.c_str(), "w");
        std::fputs("buffered words", file);
    }
    // The process ended as os.exit ends it: the words written, no exit handler run.
    void ExpectEndedAsOsExit(const std::string& trace) const
    {
        EXPECT_EQ(vorn::test::ReadFileBytes(written), "buffered words") << trace;
        EXPECT_FALSE(std::filesystem::exists(handled)) << trace;
        EXPECT_FALSE(std::filesystem::exists(destroyed)) << trace;
    }
};

}  // namespace

// os.exit ends the process at once with its code: what the C streams hold is
// written, and no exit handler runs (no static object is destroyed under the
// threads that still run).
TEST_F(LuaTest, OsExitEndsWithItsCodeWritingTheStreamsAndRunningNoExitHandler)
{
    struct Case {
        const char* code;
        int status;
    };
    const Case cases[] = {{"", 0}, {"0", 0}, {"3", 3}, {"255", 255}, {"7.9", 7}};
    const ExitMarks marks;
    for (const Case& c : cases) {
        marks.Clear();
        EXPECT_EXIT(
            {
                marks.Set();
                Lua().Run(std::string("os.exit(") + c.code + ")");
                std::_Exit(100);
            },
            testing::ExitedWithCode(c.status), "")
            << c.code;
        marks.ExpectEndedAsOsExit(c.code);
    }
}

TEST_F(LuaTest, FileSystemErrorsComeBackThroughPcall)
{
    Do("ok1, e1 = pcall(lfs.dir, '/nonexistent')"
       " ok2, e2 = pcall(lfs.attributes)"
       " ok3, e3 = pcall(lfs.attributes, '/', 'nope')"
       " ok4, e4 = pcall(lfs.mkdir)");
    EXPECT_EQ(Eval("ok1"), "false");
    EXPECT_EQ(Eval("e1"), "cannot open /nonexistent: No such file or directory");
    EXPECT_EQ(Eval("ok2"), "false");
    EXPECT_EQ(Eval("e2"), "bad argument #1 to '?' (string expected, got no value)");
    EXPECT_EQ(Eval("e3"), "invalid attribute name 'nope'");
    EXPECT_EQ(Eval("ok4"), "false");
    EXPECT_TRUE(m_Errors.empty());
    // The state goes on working after the errors crossed the library's frames.
    EXPECT_EQ(Eval("lfs.attributes('/', 'mode')"), "directory");
}

TEST_F(LuaTest, UnprotectedFileSystemErrorIsReported)
{
    EXPECT_FALSE(Lua().Run(std::string("lfs.dir('/nonexistent')")));
    EXPECT_EQ(LastError(),
              "[string \"lfs.dir('/nonexistent')\"]:1: cannot open /nonexistent: No such file or directory");
}

TEST_F(LuaTest, NamedStatesAreFoundByTheFirstName)
{
    EXPECT_EQ(CLua::GetLua(L""), nullptr);
    auto first = std::make_unique<CLua>(L"registry_test", false);
    auto second = std::make_unique<CLua>(L"registry_test", false);
    EXPECT_EQ(CLua::GetLua(L"registry_test"), first.get());
    EXPECT_EQ(first->GetId(), L"registry_test");
    second.reset();  // not the registered one: the entry stays
    EXPECT_EQ(CLua::GetLua(L"registry_test"), first.get());
    first.reset();
    EXPECT_EQ(CLua::GetLua(L"registry_test"), nullptr);
    CLua anonymous(L"", false);
    EXPECT_EQ(CLua::GetLua(L""), nullptr);
}

TEST_F(LuaTest, DefaultReportGoesToTheLogAndTheMessageBox)
{
    std::vector<std::wstring> logged;
    vorn::core::CLogClient::Instance().SetObserver(
        [&](const std::wstring& channel, int level, const std::wstring& text) {
            logged.push_back(channel + L"|" + std::to_wstring(level) + L"|" + text);
        });
    std::vector<std::string> boxes;
    CLua::SetMessageBoxHook(
        [&](const std::string& text, const std::string& caption) { boxes.push_back(caption + "|" + text); });
    CLua::SetErrorSink(nullptr);
    Lua().Run(std::string("error('broken', 0)"));
    CLua::SetMessageBoxHook(nullptr);
    vorn::core::CLogClient::Instance().SetObserver(nullptr);
    EXPECT_EQ(logged, std::vector<std::wstring>{L"lua|30|broken"});
    EXPECT_EQ(boxes, std::vector<std::string>{"Lua Error!|broken"});
}

TEST_F(LuaTest, LoadScriptRunsFilesAndReportsMissingOnes)
{
    vorn::test::TempFolder folder;
    const std::string path = folder.Write("script.lua", "loaded = (loaded or 0) + 1");
    Lua().LoadScript(vorn::misc::FromUtf8(path));
    EXPECT_EQ(Eval("loaded"), "1");
    EXPECT_TRUE(m_Errors.empty());
    Lua().LoadScript(vorn::misc::FromUtf8(folder.File("missing.lua")));
    EXPECT_EQ(LastError(), "cannot open " + folder.File("missing.lua") + ": No such file or directory");
    const std::string broken = folder.Write("broken.lua", "x = ");
    Lua().LoadScript(vorn::misc::FromUtf8(broken));
    EXPECT_EQ(LastError(), broken + ":1: unexpected symbol near '<eof>'");
}

// Calls CheckFileChanges until the condition holds (a threaded watcher checks once a second).
bool WaitFor(CLua& lua, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        lua.CheckFileChanges();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(LuaTest, WatchedScriptsRunAgainWhenTheyChangeOrAppear)
{
    vorn::misc::SetFileWatchingDisabled(false);
    vorn::test::TempFolder folder;
    CLua watching(L"", true);
    const std::wstring late = vorn::misc::FromUtf8(folder.File("late.lua"));
    watching.LoadScript(late);
    EXPECT_EQ(LastError(), "cannot open " + folder.File("late.lua") + ": No such file or directory");
    watching.CheckFileChanges();
    folder.Write("late.lua", "late = 'ran'");
    lua_State* L = watching.GetLuaState();
    const auto global = [L](const char* name) {
        lua_getglobal(L, name);
        std::string value = lua_isnil(L, -1) ? "" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    };
    ASSERT_TRUE(WaitFor(watching, [&] { return global("late") == "ran"; }));

    // Edited after it appeared: run again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    folder.Write("late.lua", "late = 'edited once more'");
    ASSERT_TRUE(WaitFor(watching, [&] { return global("late") == "edited once more"; }));
}

TEST_F(LuaTest, NativeExceptionsAreReportedAndTheStateGoesOn)
{
    static int calls = 0;
    calls = 0;
    quillet::Namespace batch("native");
    batch.AddFunction(quillet::Function(
        "Throw", +[](int kind) {
            ++calls;
            if (kind == 1) throw std::runtime_error("went wrong");
            if (kind == 2) throw vorn::core::BadCast();
            return kind;
        }));
    Lua().Install(batch);
    Do("a = native.Throw(1)");
    EXPECT_EQ(LastError(), "went wrong\n");
    Do("b = native.Throw(2)");
    EXPECT_EQ(LastError(), "bad cast\n");
    EXPECT_EQ(Eval("native.Throw(3)"), "3");
    EXPECT_EQ(Eval("a"), "nil");
    EXPECT_EQ(calls, 3);
}

CLua* g_Calling = nullptr;
model::Shape* g_Argument = nullptr;

// A native function scripts call that calls a script function back.
int CallTakeBack(lua_State* L)
{
    lua_pushboolean(L, g_Calling->CallLuaFunction<bool>("Take", g_Argument));
    return 1;
}

// Wherever native code enters the state, a finalizer that a collection step
// in its pushes runs and that raises an error is reported with its text,
// naming where; the entry gives its failure and the state goes on. Reached
// from a script's pcall through native code, the error stays with the native
// call and the pcall sees it succeed.
TEST_F(LuaTest, AnErrorOfAFinalizerRunDuringTheEnginesPushesIsReportedAndTheStateGoesOn)
{
    model::InstallModel(Lua());
    Do(vorn::test::kArmFailingFinalizer);
    Do("function Take(...) took = select('#', ...) return true end hooks = { Take = Take }");
    model::Shape shape(3);
    g_Calling = &Lua();
    g_Argument = &shape;
    lua_pushcfunction(State(), &CallTakeBack);
    lua_setglobal(State(), "CallTakeBack");
    vorn::test::TempFolder folder;
    const std::string script = folder.Write("script.lua", "loaded = true");
    const std::string failure = "a finalizer fails";
    struct Case {
        const char* entry;
        std::function<void()> call;  // expects the entry's failure
        std::string report;
        // Otherwise the step is asked for right before the call.
        bool armsItself = false;
    };
    const Case cases[] = {
        {"a call by name with an object",
         [&] { EXPECT_FALSE(Lua().CallLuaFunction<bool>("Take", &shape)); },
         "CallLuaFunction: error while calling Take: " + failure},
        {"a call with two objects, the step left to the pushes' own allocations",
         [&] {
             Do("ArmFailingFinalizerWithin('" + failure + "', 0)");
             EXPECT_FALSE(Lua().CallLuaFunction<bool>("Take", &shape, &shape));
         },
         "CallLuaFunction: error while calling Take: " + failure, true},
        {"a call by a dotted name with a text",
         [&] { EXPECT_EQ(Lua().CallLuaFunction<int>("hooks.Take", std::string("text")), 0); },
         "CallLuaFunction: error while calling hooks.Take: " + failure},
        {"a call that sees its name after it",
         [&] {
             bool seen = true;
             EXPECT_FALSE(Lua().CallLuaFunctionSeeing<bool>("hooks.Take", seen, &shape, 2));
             EXPECT_FALSE(seen);
         },
         "CallLuaFunction: error while calling hooks.Take: " + failure},
        {"a look for a function", [&] { EXPECT_FALSE(Lua().HasFunction("Take")); },
         "HasFunction: error while looking up Take: " + failure},
        {"a script file",
         [&] {
             Lua().LoadScript(vorn::misc::ToWide(script, vorn::misc::kSystemCodePage));
             EXPECT_EQ(Eval("loaded"), "nil");
         },
         "LoadScript: error while loading " + script + ": " + failure},
        {"a chunk", [&] { EXPECT_FALSE(Lua().Run(std::string("ran = true"))); }, failure},
        {"an installation",
         [&] {
             Lua().Install(quillet::Namespace("late").AddFunction(quillet::Function(
                 "Twice", +[](int v) { return 2 * v; })));
         },
         failure + "\n"},
        {"a call back from native code a script's pcall called",
         [&] {
             Do("ArmFailingFinalizer('" + failure + "') collectgarbage('restart') ok, answer = pcall(CallTakeBack)");
             EXPECT_EQ(Eval("ok"), "true");
             EXPECT_EQ(Eval("answer"), "false");
         },
         "CallLuaFunction: error while calling Take: " + failure, true},
    };
    const int top = lua_gettop(State());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Do("finalized = 0 took = nil");
        if (!c.armsItself) {
            Do("ArmFailingFinalizer('" + failure + "')");
            lua_gc(State(), LUA_GCRESTART, 0);
        }
        c.call();
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{c.report});
        EXPECT_EQ(Eval("finalized"), "1");
        EXPECT_EQ(Eval("took"), "nil");
        EXPECT_EQ(lua_gettop(State()), top);
        // The state goes on: calls made after it run.
        EXPECT_TRUE(Lua().CallLuaFunction<bool>("hooks.Take", &shape, 1));
        EXPECT_EQ(Eval("took"), "2");
        EXPECT_TRUE(m_Errors.empty()) << LastError();
    }
}

// A Lua error that still finds no protected call (native code pushing
// outside one, while a finalizer fails) is logged with its text, and the
// process ends at once with 1 as os.exit ends it: what the C streams hold is
// written and no exit handler runs under the threads still running.
TEST_F(LuaTest, AnErrorOutsideEveryProtectedCallIsLoggedAndEndsAsOsExitDoes)
{
    Do(vorn::test::kArmFailingFinalizer);
    const ExitMarks marks;
    EXPECT_EXIT(
        {
            vorn::core::CLogClient::Instance().SetObserver(
                [](const std::wstring& channel, int level, const std::wstring& text) {
                    const std::string line = vorn::misc::ToNarrow(channel + L"|" + std::to_wstring(level) + L"|" + text,
                                                                  vorn::misc::kSystemCodePage);
                    std::fprintf(stderr, "logged %s\n", line.c_str());
                });
            marks.Set();
            Do("ArmFailingFinalizer('a finalizer fails')");
            lua_gc(State(), LUA_GCRESTART, 0);
            lua_pushstring(State(), "a push outside every protected call");
            std::_Exit(100);
        },
        testing::ExitedWithCode(1),
        "A script error outside any protected call ends the game: a finalizer fails\n"
        "logged lua\\|30\\|A script error outside any protected call ends the game: a finalizer fails\n");
    marks.ExpectEndedAsOsExit("");
}

// Calls a script function when it is deleted.
struct Caller {
    static inline CLua* lua = nullptr;
    static inline int calls = 0;
    ~Caller()
    {
        ++calls;
        EXPECT_FALSE(lua->CallLuaFunction<bool>("Anything"));
    }
};

// Objects deleted while the state closes cannot run scripts any more.
TEST_F(LuaTest, NoScriptsRunWhileTheStateCloses)
{
    Caller::lua = &Lua();
    Caller::calls = 0;
    Lua().Install(quillet::Namespace("c").AddClass(quillet::Class<Caller>("Caller").Constructor<>()));
    Do("function Anything() return true end keep = c.Caller()");
    m_Lua.reset();
    EXPECT_EQ(Caller::calls, 1);
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

// A host used directly: its errors are Lua errors the script can catch; they
// pass through the binding's native frames untouched.
// The state classes, with the strings their names are given in.
void RegisterStates(CLua& lua)
{
    vorn::lua::RegisterStdTypesForLua(lua);
    vorn::lua::RegisterLuaForLua(lua);
}

// A state named by GetLua in another state stays alive while that value (or
// anything taken from it) exists: once its script owner is gone it is closed,
// calls through the borrowed value are reported instead of run, and the
// state is deleted with the last borrowed value.
TEST_F(LuaTest, BorrowedStateOutlivesItsScriptOwner)
{
    RegisterStates(Lua());
    Do("s = vorn.lua.CLua('borrowed', false) h = vorn.lua.CLua.GetLua('borrowed') name = h.GetId()"
       " run = h.Run s = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(CLua::GetLua(L"borrowed"), nullptr);
    EXPECT_EQ(Eval("h.GetId().c_str() .. name.c_str()"), "borrowedborrowed");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    struct Call {
        const char* call;
        const char* result;
        bool reported;
    };
    const Call calls[] = {
        {"h.Run('x = 1')", "false", true},
        {"run('x = 1')", "false", true},
        {"(h.CheckFileChanges())", "nil", true},
        {"(h.LoadScript('missing.lua'))", "nil", true},
        {"vorn.lua.CLua.GetLua('borrowed')", "nil", false},
    };
    for (const Call& c : calls) {
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
        const std::vector<std::string> expected =
            c.reported ? std::vector<std::string>{"CLua: error - the state 'borrowed' is closed."}
                       : std::vector<std::string>{};
        EXPECT_EQ(TakeErrors(), expected) << c.call;
    }
    Do("h = nil name = nil run = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

// Borrowed values in another native state keep a script-made state too, and
// a state destroyed by its native owner leaves the borrows it had harmless.
TEST_F(LuaTest, BorrowsAcrossStates)
{
    RegisterStates(Lua());
    auto other = std::make_unique<CLua>(L"other", false);
    RegisterStates(*other);
    Do("s = vorn.lua.CLua('shared', false) s.Run('v = 7') o = vorn.lua.CLua.GetLua('other')");
    ASSERT_TRUE(other->Run("h = vorn.lua.CLua.GetLua('shared') own = vorn.lua.CLua.GetLua('other')"));
    Do("s = nil collectgarbage() collectgarbage()");
    EXPECT_FALSE(other->Run("assert(h.Run('w = 1'))"));
    EXPECT_EQ(TakeErrors().front(), "CLua: error - the state 'shared' is closed.");
    other.reset();
    Do("o = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

CLua* g_Dropper = nullptr;

// A state whose script owner is collected while it runs a chunk (through a
// borrowed value) finishes the chunk before it is closed.
TEST_F(LuaTest, StateGivenUpWhileRunningFinishesTheChunk)
{
    RegisterStates(Lua());
    Do("s = vorn.lua.CLua('busy', false) h = vorn.lua.CLua.GetLua('busy')"
       " function drop() s = nil collectgarbage() collectgarbage() end");
    CLua* busy = CLua::GetLua(L"busy");
    ASSERT_NE(busy, nullptr);
    g_Dropper = &Lua();
    quillet::Namespace batch("");
    batch.AddFunction(quillet::Function(
        "Drop", +[]() { return g_Dropper->Run(std::string("drop()")); }));
    busy->Install(batch);
    Do("ok = h.Run('assert(Drop()) local t = {} for i = 1, 100 do t[i] = {} end after = #t')");
    EXPECT_EQ(Eval("ok"), "true");
    EXPECT_EQ(CLua::GetLua(L"busy"), nullptr);
    Do("h = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

// The host global is there for scripts to see; replacing it changes nothing.
TEST_F(LuaTest, HostGlobalIsShownButNotReliedOn)
{
    RegisterStates(Lua());
    EXPECT_EQ(Eval("type(___QUILLET_HOST_PTR)"), "userdata");
    Do("___QUILLET_HOST_PTR = nil s = std.string('still bound')");
    EXPECT_EQ(Eval("s.c_str()"), "still bound");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST(HostTest, BaseHostRaisesLuaErrors)
{
    lua_State* L = lua_newstate(&quillet::CHost::Allocate, nullptr);
    luaL_openlibs(L);
    {
        auto host = std::make_unique<quillet::CHost>(L);
        EXPECT_EQ(quillet::CHost::GetHost(L), host.get());
        host->Install(quillet::Namespace("t").AddFunction(quillet::Function(
            "Twice", +[](int v) { return 2 * v; })));
        ASSERT_EQ(luaL_dostring(L, "ok, message = pcall(t.Twice, 'x') result = t.Twice(21)"), 0);
        lua_getglobal(L, "message");
        EXPECT_STREQ(lua_tostring(L, -1),
                     "Can't match function to call t.Twice, candidates are:\nt.Twice(int)\nParameters are:\n* string\n"
                     "Caused by: no one can be used.\n");
        lua_getglobal(L, "result");
        EXPECT_EQ(lua_tonumber(L, -1), 42);
        lua_close(L);
    }
    lua_State* plain = luaL_newstate();
    EXPECT_EQ(quillet::CHost::GetHost(plain), nullptr);
    lua_close(plain);
}

}  // namespace
