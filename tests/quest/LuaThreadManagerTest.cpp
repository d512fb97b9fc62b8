#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Timer.h"
#include "quest/LuaThreadManager.h"
#include "tests/quest/ManualTimeApp.h"

using hobe::CLuaThreadManager;
using vorn::core::CTimer;
using vorn::lua::CLua;

namespace {

// The manager singleton left empty before and after each test, with the
// state errors captured.
class ThreadManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLua::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        Manager().Clear();
        Manager().SetTimer(nullptr);
    }
    void TearDown() override
    {
        Manager().Clear();
        Manager().SetTimer(nullptr);
        CLua::SetErrorSink(nullptr);
    }

    static CLuaThreadManager& Manager() { return CLuaThreadManager::Instance(); }

    // A state whose "ManageThreads" counts its calls in "calls".
    static std::unique_ptr<CLua> CountingState()
    {
        auto lua = std::make_unique<CLua>(L"", false);
        lua->Run("calls = 0 function ManageThreads(...) calls = calls + 1 arguments = select('#', ...) end");
        return lua;
    }
    static int Calls(CLua& lua)
    {
        lua.Run("function Calls() return calls end");
        return lua.CallLuaFunction<int>("Calls");
    }

    vorn::test::ManualTimeApp app;
    std::vector<std::string> errors;
};

TEST_F(ThreadManagerTest, ManageThreadsCallsTheHeldStateOncePerCallWithoutArguments)
{
    Manager().ManageThreads();  // no state: nothing to call, nothing reported
    const std::unique_ptr<CLua> lua = CountingState();
    Manager().SetLua(lua.get());
    EXPECT_EQ(Manager().GetLua(), lua.get());
    Manager().ManageThreads();
    Manager().ManageThreads();
    EXPECT_EQ(Calls(*lua), 2);
    lua->Run("function ArgumentCount() return arguments end");
    EXPECT_EQ(lua->CallLuaFunction<int>("ArgumentCount"), 0);
    Manager().Clear();
    Manager().ManageThreads();
    EXPECT_EQ(Calls(*lua), 2);
    EXPECT_EQ(Manager().GetLua(), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ThreadManagerTest, MissingManageThreadsIsReportedEveryFrame)
{
    CLua lua(L"", false);
    Manager().SetLua(&lua);
    for (int frame = 0; frame < 3; ++frame) Manager().ManageThreads();
    const std::string missing = "CallLuaFunction: error - can't find function ManageThreads.";
    EXPECT_EQ(errors, std::vector<std::string>(3, missing));
}

TEST_F(ThreadManagerTest, ADeletedStateIsNeverCalled)
{
    std::unique_ptr<CLua> first = CountingState();
    std::unique_ptr<CLua> second = CountingState();
    Manager().SetLua(first.get());
    Manager().SetLua(second.get());
    first.reset();  // no longer held: deleting it leaves the held one alone
    Manager().ManageThreads();
    EXPECT_EQ(Calls(*second), 1);
    second.reset();
    EXPECT_EQ(Manager().GetLua(), nullptr);
    Manager().ManageThreads();
    EXPECT_TRUE(errors.empty());
}

TEST_F(ThreadManagerTest, AStateItsScriptOwnerGaveUpIsLetGoAndDeleted)
{
    CLua* lua = new CLua(L"", false);
    lua->Run("function ManageThreads() end");
    Manager().SetLua(lua);
    // The owner's release closes a borrowed state; the manager's borrow keeps it.
    CLua::ReleaseScriptOwnership(lua);
    ASSERT_TRUE(lua->IsClosed());
    Manager().ManageThreads();  // lets go of it: LeakSanitizer sees it deleted
    EXPECT_EQ(Manager().GetLua(), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ThreadManagerTest, ElapsedTimeIsTheHeldTimersTimeAndZeroWithoutOne)
{
    EXPECT_EQ(Manager().GetElapsedTime(), 0.0f);
    CTimer* timer = app.Timers().AttachTimer(L"threads", nullptr);
    app.RunTo(100);
    Manager().SetTimer(timer);
    app.RunTo(350);
    EXPECT_EQ(Manager().GetElapsedTime(), 350.0f);  // the timer runs from its attachment
    timer->SetK(2);
    app.RunTo(400);
    EXPECT_EQ(Manager().GetElapsedTime(), 450.0f);
    Manager().SetTimer(nullptr);
    EXPECT_EQ(Manager().GetElapsedTime(), 0.0f);
    timer->Destroy();
}

TEST_F(ThreadManagerTest, ADestroyedTimerIsNeverRead)
{
    struct Case {
        const char* name;
        bool destroyParent;
    };
    const Case cases[] = {{"the timer", false}, {"its parent", true}};
    for (const Case& c : cases) {
        CTimer* parent = app.Timers().AttachTimer(L"", nullptr);
        CTimer* timer = parent->AttachTimer(L"");
        timer->SetOwned(false);  // as a timer a script attached
        app.Frame(20);
        Manager().SetTimer(timer);
        // Scripts may still remove it: holding it makes no owner below it.
        EXPECT_FALSE(app.Timers().IsOwnedWithin(timer)) << c.name;
        (c.destroyParent ? parent : timer)->Destroy();
        // New timers may take the old one's memory.
        std::vector<CTimer*> fresh;
        for (int i = 0; i < 8; ++i) fresh.push_back(app.Timers().AttachTimer(L"", nullptr));
        app.Frame(20);
        EXPECT_EQ(Manager().GetElapsedTime(), 0.0f) << c.name;
        Manager().SetTimer(nullptr);
        for (CTimer* t : fresh) t->Destroy();
        if (!c.destroyParent) parent->Destroy();
    }
}

TEST_F(ThreadManagerTest, AfterTheApplicationAndTheStateAreGoneNothingIsCalledOrRead)
{
    std::unique_ptr<CLua> lua = CountingState();
    CTimer* timer = app.Timers().AttachTimer(L"main", nullptr);
    app.Frame(30);
    Manager().SetLua(lua.get());
    Manager().SetTimer(timer);
    EXPECT_EQ(Manager().GetElapsedTime(), 30.0f);
    lua.reset();
    app.Kill();  // its time manager deletes every timer
    EXPECT_EQ(Manager().GetElapsedTime(), 0.0f);
    Manager().ManageThreads();
    // A later application at the same place holds nothing of the earlier one.
    app.Restart();
    app.Frame(30);
    EXPECT_EQ(Manager().GetElapsedTime(), 0.0f);
    Manager().SetTimer(nullptr);
    Manager().Clear();
    EXPECT_TRUE(errors.empty());
}

TEST_F(ThreadManagerTest, OnlyTheApplicationsTimersAreHeld)
{
    vorn::core::CTimeManager other;
    CTimer* foreign = other.AttachTimer(L"foreign", nullptr);
    Manager().SetTimer(foreign);
    EXPECT_EQ(Manager().GetElapsedTime(), 0.0f);
}

TEST_F(ThreadManagerTest, ErrorWritesTheTextAndShowsItsBoxOnceWithoutWaiting)
{
    const std::string text = "thread error: caf\xC3\xA9 at line 3";
    testing::internal::CaptureStderr();
    Manager().Error(text);
    Manager().Error(text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "\n" + "Lua Error!: " + text + "\n" + text + "\n");
}

}  // namespace
