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
#include "core/SubSystemLogClient.h"
#include "core/StringConversion.h"
#include "script/LuaRegistration.h"
#include "script/StdTypesRegistration.h"
#include "tests/script/LargestAllocation.h"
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

// A report keeps at most 65535 characters, a log line what a record holds,
// whatever the error's text or the names given, and neither takes more than
// that in hand on the way: no block near the text's size is made to copy,
// format or convert it, on any path of the host or the log.
TEST_F(LuaTest, AReportsWorkIsBoundedByTheTextItKeeps)
{
    constexpr size_t kHuge = 16 * 1024 * 1024;
    constexpr size_t kBound = 1024 * 1024;
    using vorn::core::CLogClient;
    Do("huge = string.rep('x', " + std::to_string(kHuge) + ") function Fail() error(huge, 0) end");
    const std::string hugeText(kHuge, 'n');
    const std::wstring hugeWide(kHuge, L'w');
    size_t logged = 0;
    CLogClient::Instance().SetObserver([&](const std::wstring&, int, const std::wstring& text) { logged = text.size(); });
    struct Case {
        const char* path;
        std::function<void()> report;
        size_t reports;  // each of 65535 characters
        size_t logged;
    };
    const Case cases[] = {
        {"a chunk's error", [&] { EXPECT_FALSE(Lua().Run(std::string("error(huge, 0)"))); }, 1, 0},
        {"a called function's error", [&] { EXPECT_FALSE(Lua().CallLuaFunction<bool>("Fail")); }, 1, 0},
        {"a finalizer's error",
         [&] {
             Do("local p = newproxy(true) getmetatable(p).__gc = Fail");
             lua_gc(State(), LUA_GCCOLLECT, 0);
         },
         1, 0},
        {"a binding's report naming a script's text",
         [&] { Lua().Error("CallLuaFunction: error - can't find function %s.", hugeText); }, 1, 0},
        {"a binding's report of a wide text", [&] { Lua().Error("%s", hugeWide); }, 1, 0},
        {"a log line", [&] { vorn::core::GetLog().LogString(CLogClient::Error, hugeText); }, 0,
         CLogClient::kMaxTextLength},
        {"a wide log line", [&] { vorn::core::GetLog().LogString(CLogClient::Error, hugeWide); }, 0,
         CLogClient::kMaxTextLength},
        {"a formatted log line", [&] { vorn::core::GetLog().LogFormat(CLogClient::Error, "%s", hugeText); }, 0,
         CLogClient::kMaxTextLength},
        {"a wide formatted log line", [&] { vorn::core::GetLog().LogFormat(CLogClient::Error, L"%s", hugeWide); }, 0,
         CLogClient::kMaxTextLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        logged = 0;
        size_t largest = 0;
        {
            const vorn::test::LargestAllocation watch;
            c.report();
            largest = watch.Bytes();
        }
        EXPECT_LT(largest, kBound);
        const std::vector<std::string> errors = TakeErrors();
        EXPECT_EQ(errors.size(), c.reports);
        for (const std::string& error : errors) EXPECT_EQ(error.size(), 65535u);
        EXPECT_EQ(logged, c.logged);
    }
    CLogClient::Instance().SetObserver(nullptr);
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

const char* const kFinalizerReport = "__gc: error while finalizing a userdata: a finalizer fails";

// Wherever native code enters the state, a finalizer that a collection step
// in its pushes runs and that raises an error is reported where it ran, as a
// finalizer's error with its text; the entry is made all the same and the
// state goes on. Reached from a script's pcall through native code, the
// error is no business of the pcall's.
TEST_F(LuaTest, AnErrorOfAFinalizerRunDuringTheEnginesPushesIsReportedAndTheEntryIsMade)
{
    model::InstallModel(Lua());
    Do(vorn::test::kArmFailingFinalizer);
    Do("function Take(...) took = select('#', ...) return true end hooks = { Take = Take }"
       " function TakeArming(...) took = select('#', ...) ArmFailingFinalizer('a finalizer fails')"
       " collectgarbage('restart') return true end");
    model::Shape shape(3);
    g_Calling = &Lua();
    g_Argument = &shape;
    lua_pushcfunction(State(), &CallTakeBack);
    lua_setglobal(State(), "CallTakeBack");
    vorn::test::TempFolder folder;
    const std::string script = folder.Write("script.lua", "loaded = true");
    struct Case {
        const char* entry;
        std::function<void()> call;  // expects the entry made
        // Otherwise the step is asked for right before the call.
        bool armsItself = false;
    };
    const Case cases[] = {
        {"a call by name with an object",
         [&] {
             EXPECT_TRUE(Lua().CallLuaFunction<bool>("Take", &shape));
             EXPECT_EQ(Eval("took"), "1");
         }},
        {"a call with two objects, the step left to the pushes' own allocations",
         [&] {
             Do("ArmFailingFinalizerWithin('a finalizer fails', 0)");
             EXPECT_TRUE(Lua().CallLuaFunction<bool>("Take", &shape, &shape));
             EXPECT_EQ(Eval("took"), "2");
         },
         true},
        {"a call by a dotted name with a text",
         [&] {
             EXPECT_TRUE(Lua().CallLuaFunction<bool>("hooks.Take", std::string("text")));
             EXPECT_EQ(Eval("took"), "1");
         }},
        {"a call that sees its name after it",
         [&] {
             bool seen = false;
             EXPECT_TRUE(Lua().CallLuaFunctionSeeing<bool>("hooks.Take", seen, &shape, 2));
             EXPECT_TRUE(seen);
             EXPECT_EQ(Eval("took"), "2");
         }},
        {"the step that ends the call, after the function returned",
         [&] {
             EXPECT_TRUE(Lua().CallLuaFunction<bool>("TakeArming", &shape));
             EXPECT_EQ(Eval("took"), "1");
         },
         true},
        {"a look for a function", [&] { EXPECT_TRUE(Lua().HasFunction("Take")); }},
        {"a script file",
         [&] {
             Lua().LoadScript(vorn::misc::ToWide(script, vorn::misc::kSystemCodePage));
             EXPECT_EQ(Eval("loaded"), "true");
         }},
        {"a chunk",
         [&] {
             EXPECT_TRUE(Lua().Run(std::string("ran = true")));
             EXPECT_EQ(Eval("ran"), "true");
         }},
        {"an installation of a batch",
         [&] {
             Lua().Install(quillet::Namespace("late")
                               .AddFunction(quillet::Function(
                                   "Twice", +[](int v) { return 2 * v; }))
                               .AddFunction(quillet::Function(
                                   "Thrice", +[](int v) { return 3 * v; })));
             EXPECT_EQ(Eval("late.Twice(2) + late.Thrice(2)"), "10");
         }},
        {"a call back from native code a script's pcall called",
         [&] {
             Do("ArmFailingFinalizer('a finalizer fails') collectgarbage('restart') ok, answer = pcall(CallTakeBack)");
             EXPECT_EQ(Eval("ok"), "true");
             EXPECT_EQ(Eval("answer"), "true");
         },
         true},
    };
    const int top = lua_gettop(State());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Do("finalized = 0 took = nil loaded = nil ran = nil late = nil");
        if (!c.armsItself) {
            Do("ArmFailingFinalizer('a finalizer fails')");
            lua_gc(State(), LUA_GCRESTART, 0);
        }
        c.call();
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{kFinalizerReport});
        EXPECT_EQ(Eval("finalized"), "1");
        EXPECT_EQ(lua_gettop(State()), top);
    }
}

// A finalizer that fails in the collection step that ends the protected call
// of the engine's pushes, after its work returned and before the function is
// called, is reported as a finalizer's error, and the call is made with its
// arguments. The step is moved along the pushes a few bytes at a time until
// it comes there.
TEST_F(LuaTest, AFinalizerFailingInTheStepAfterTheEnginesPushesLeavesTheCallMade)
{
    model::InstallModel(Lua());
    model::Shape shape(3);
    Do(vorn::test::kArmFailingFinalizer);
    // Finalizing sees at level 4 what ran when the step came (level 3 is the
    // guard): nothing at the end of a protected call the engine made.
    Do(R"(
calls, iteration, afterPushes = 0, 0, 0
function Take(a, b)
  calls = calls + 1
  took = (a and b) and 2 or 0
  return true
end
function Finalizing()
  if debug.getinfo(4, 'f') == nil and calls < iteration then afterPushes = afterPushes + 1 end
end
)");
    // Read without running a chunk, which would take steps of its own.
    const auto global = [&](const char* name) {
        lua_getglobal(State(), name);
        const lua_Integer value = lua_tointeger(State(), -1);
        lua_pop(State(), 1);
        return value;
    };
    const int top = lua_gettop(State());
    int iterations = 0;
    for (int bytes = 0; bytes <= 2048 && global("afterPushes") == 0; bytes += 8) {
        ++iterations;
        Do("finalized = 0 ArmFailingFinalizerWithin('a finalizer fails', " + std::to_string(bytes) + ")");
        // The global exists: setting it allocates nothing, so runs no step.
        lua_pushinteger(State(), iterations);
        lua_setglobal(State(), "iteration");
        ASSERT_TRUE(Lua().CallLuaFunction<bool>("Take", &shape, &shape)) << bytes;
        ASSERT_EQ(lua_gettop(State()), top) << bytes;
        ASSERT_EQ(global("took"), 2) << bytes;
        ASSERT_EQ(global("calls"), iterations) << bytes;
    }
    EXPECT_EQ(global("afterPushes"), 1);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>(iterations, kFinalizerReport));
}

// Every way a script gives a userdata a finalizer leaves it guarded: native
// code that runs a whole collection outside any protected call meets none of
// their errors, each is reported as a finalizer's. A metatable native code
// made keeps its own finalizer whatever a script writes into what it sees
// of it: the engine's objects are still deleted, and a file or a folder
// listing collected runs no script.
TEST_F(LuaTest, EveryFinalizerAScriptSetsIsGuardedAndNativeOnesCannotBeReplaced)
{
    model::InstallModel(Lua());
    Do("function Fail(text) return function() finalized = finalized + 1 error(text, 0) end end");
    struct Case {
        const char* way;
        const char* script;  // leaves garbage whose finalizers fail with "fails"
        int reports;
    };
    const Case cases[] = {
        {"a newproxy metatable", "local p = newproxy(true) getmetatable(p).__gc = Fail('fails')", 1},
        {"newproxy sharing one",
         "local p = newproxy(true) getmetatable(p).__gc = Fail('fails') local q = newproxy(p) local r = newproxy(q)",
         3},
        {"a table debug.setmetatable gives",
         "local p = newproxy() debug.setmetatable(p, { __gc = Fail('fails') })", 1},
        {"a field assigned after it was given",
         "local t = {} local p = newproxy() debug.setmetatable(p, t) t.__gc = Fail('fails')", 1},
        {"a field reassigned later",
         "local p = newproxy(true) local t = getmetatable(p) t.__gc = function() end t.__gc = Fail('fails')", 1},
        {"the same table given twice, and through debug.getmetatable",
         "local p, q = newproxy(), newproxy(true) local t = {} debug.setmetatable(p, t) debug.setmetatable(q, t)"
         " debug.getmetatable(p).__gc = Fail('fails')",
         2},
        {"a metatable that hides itself",
         "local p = newproxy(true) local t = getmetatable(p) t.__metatable = false t.__gc = Fail('fails')", 1},
        {"a class's metatable, seen and stored",
         "local s = model.Shape(1) getmetatable(s).__gc = Fail('replaced')"
         " __QUILLET_LUAOPERATORCLOSURESSTORAGE['model.Shape'].__gc = Fail('replaced')"
         " debug.getmetatable(model.Shape(2)).__index = Fail('replaced')",
         0},
        {"a file's and a folder listing's metatables",
         "getmetatable(io.stdout).__gc = Fail('replaced') local _, dir = lfs.dir('.')"
         " debug.getmetatable(dir).__gc = Fail('replaced') io.tmpfile()",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        lua_gc(State(), LUA_GCCOLLECT, 0);
        const int alive = model::Shape::alive;
        Do("finalized = 0 do " + std::string(c.script) + " end");
        lua_gc(State(), LUA_GCCOLLECT, 0);
        const std::vector<std::string> errors = TakeErrors();
        EXPECT_EQ(errors, std::vector<std::string>(c.reports, "__gc: error while finalizing a userdata: fails"));
        EXPECT_EQ(Eval("finalized"), std::to_string(c.reports));
        EXPECT_EQ(model::Shape::alive, alive);
        EXPECT_EQ(Eval("model.Shape(4).GetId()"), "4");
    }
}

// Whether the process holds a descriptor open on the path.
bool HoldsDescriptor(const std::string& path)
{
    const std::filesystem::path target = std::filesystem::canonical(path);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == target) return true;
    }
    return false;
}

// The debug library neither reaches an environment native code reads nor
// replaces a metatable it made: on an engine object, one kept alive by its
// root, a file, a folder listing and a C function, debug.getfenv,
// debug.setfenv and debug.setmetatable are refused with an error naming the
// call. Each value still works, and its own finalizer frees what it holds.
// A script's own values are still theirs.
TEST_F(LuaTest, TheDebugLibraryLeavesTheEnginesValuesAlone)
{
    model::InstallModel(Lua());
    const vorn::test::TempFolder folder;
    const std::string file = folder.Write("file.txt", "text");
    Do("file, folder = '" + file + "', '" + folder.Path() + "'");
    struct Case {
        const char* value;
        const char* use;  // true while the value works
    };
    const Case cases[] = {
        {"model.Shape(7)", "v.GetId() == 7"},
        {"model.Line().start", "v.x == 0"},
        {"io.open(file)", "v:read('*a') == 'text'"},
        {"select(2, lfs.dir(folder))", "v:next() ~= nil"},
        {"io.open", "v(file):read('*a') == 'text'"},
    };
    struct Call {
        const char* call;
        const char* arguments;
        const char* part;
        bool function;  // refused for a C function too
    };
    const Call calls[] = {
        {"debug.getfenv", "v", "environment", true},
        {"debug.setfenv", "v, {__close = error}", "environment", true},
        {"debug.setmetatable", "v, {__gc = function() end}", "metatable", false},
        {"debug.setmetatable", "v, nil", "metatable", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const int shapes = model::Shape::alive;
        const int vectors = model::Vec::alive;
        Do(std::string("v = ") + c.value);
        const std::string type = Eval("type(v)");
        for (const Call& call : calls) {
            if (type == "function" && !call.function) continue;
            SCOPED_TRACE(std::string(call.call) + "(" + call.arguments + ")");
            EXPECT_EQ(Eval(std::string("select(2, pcall(") + call.call + ", " + call.arguments + "))"),
                      std::string(call.call) + ": the " + call.part + " of this " + type + " is the engine's");
        }
        EXPECT_EQ(Eval(c.use), "true");
        Do("v = nil collectgarbage() collectgarbage()");
        EXPECT_EQ(model::Shape::alive, shapes);
        EXPECT_EQ(model::Vec::alive, vectors);
        EXPECT_FALSE(HoldsDescriptor(file));
        EXPECT_FALSE(HoldsDescriptor(folder.Path()));
        EXPECT_TRUE(m_Errors.empty()) << LastError();
    }
    Do("f = function() end p = newproxy(true) co = coroutine.create(f) t = {}");
    for (const std::string own : {"f", "p", "co"}) {
        EXPECT_EQ(
            Eval("rawequal(debug.setfenv(" + own + ", t), " + own + ") and rawequal(debug.getfenv(" + own + "), t)"),
            "true")
            << own;
    }
    EXPECT_EQ(Eval("debug.setmetatable(p, t) and rawequal(getmetatable(p), t)"), "true");
    EXPECT_EQ(Eval("select(2, pcall(debug.setfenv, 1, t))"), "'setfenv' cannot change environment of given object");
}

// A Lua error that still finds no protected call (native code pushing
// outside one, out of memory) is logged with its text, and the process ends
// at once with 1 as os.exit ends it: what the C streams hold is written and
// no exit handler runs under the threads still running.
TEST_F(LuaTest, AnErrorOutsideEveryProtectedCallIsLoggedAndEndsAsOsExitDoes)
{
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
            Lua().SetMemoryLimit(Lua().GetMemoryUse());
            lua_pushstring(State(), "a push outside every protected call");
            std::_Exit(100);
        },
        testing::ExitedWithCode(1),
        "A script error outside any protected call ends the game: not enough memory\n"
        "logged lua\\|30\\|A script error outside any protected call ends the game: not enough memory\n");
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
