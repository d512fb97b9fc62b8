/*
 * Tests a loader that walks a settings tree and reports its progress through a shared atomic state
 * word. LoadTopResourceGroups hands each group to a callback while honouring pause and shutdown in
 * the state. LoaderThreadProc wraps one load with the state changes around it, and CLoaderThread
 * runs that on a thread, refusing a second start while one runs. Recorder collects visited ids
 * under a mutex because callbacks run on the loader thread while the test reads them.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "core/LogClient.h"
#include "core/LoaderThread.h"
#include "core/Settings.h"
#include "platform/system/Clock.h"
#include "platform/system/Threads.h"

using namespace vorn::core;

namespace {

const char kTree[] = R"(<?xml version="1.0"?>
<Fonts><f1/></Fonts>
<Resources><r1><r1a/><r1b/></r1><r2/></Resources>
<Other><Sounds><hidden/></Sounds></Other>
<Sounds><s1/></Sounds>
<Resources><r3/></Resources>)";

struct Recorder {
    std::mutex mutex;
    std::vector<std::wstring> seen;
    LoadResourceFunction Function()
    {
        return [this](const SettingsGroupPtr& g) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(g->GetId());
        };
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    }
};

}  // namespace

TEST(Loader, VisitsTopGroupsByKindThenChildrenBeforeParents)
{
    CSettings root;
    // sizeof counts the terminating null, hence the -1.
    ASSERT_TRUE(root.ParseXml(kTree, sizeof kTree - 1));
    StateWord state{AppStateInitializing};
    Recorder recorder;
    // LoaderThreadProc runs the load on this thread, so results are checked as soon as it returns.
    // Only top-level groups count: Sounds first, then every Resources group in file order, then
    // Fonts. Children come before their parent, and the Sounds group nested in Other is never
    // visited.
    LoaderThreadProc(state, [&] { LoadTopResourceGroups(state, root, recorder.Function()); });
    EXPECT_EQ(recorder.seen, (std::vector<std::wstring>{L"s1", L"r1a", L"r1b", L"r1", L"r2", L"r3", L"f1"}));
    EXPECT_EQ(state.load(), AppStateLoaded);
}

TEST(Loader, PausesAtStateTwoAndStopsAtShutdown)
{
    CSettings root;
    auto resources = std::make_shared<CSettingsGroup>(L"Resources");
    for (int i = 0; i < 1000; ++i) resources->AddChild(std::make_shared<CSettingsGroup>(L"r"), L"");
    root.AddChild(resources, L"");

    StateWord state{AppStateInitializing};
    Recorder recorder;
    std::atomic<bool> release{false};
    CLoaderThread loader;
    // The callback holds at its tenth call until release, giving the test a fixed point at which
    // to pause.
    ASSERT_TRUE(loader.Start(state, [&] {
        LoadTopResourceGroups(state, root, [&](const SettingsGroupPtr& g) {
            recorder.Function()(g);
            while (recorder.Count() >= 10 && !release) platform::SleepMs(1);
        });
    }));
    EXPECT_FALSE(loader.Start(state, [] {}));
    while (recorder.Count() < 10) platform::SleepMs(1);
    EXPECT_EQ(state.load(), AppStateLoading);
    ASSERT_TRUE(ChangeState(state, AppStateLoading, AppStateLoadingPaused));
    // Once released, the tenth callback returns and the load meets the pause before asking for an
    // eleventh group.
    release = true;
    platform::SleepMs(150);
    EXPECT_EQ(recorder.Count(), 10u);  // paused before the next group
    EXPECT_FALSE(loader.TryJoin(0));
    // Shutting down ends the paused load without visiting more groups; after the join the loader
    // no longer reports a known thread.
    state = AppStateShuttingDown;
    EXPECT_TRUE(loader.TryJoin(5000));
    EXPECT_FALSE(loader.IsKnown());
    EXPECT_EQ(recorder.Count(), 10u);
    EXPECT_EQ(state.load(), AppStateShuttingDown);  // the loader leaves 4 in place
}

TEST(Loader, SecondLoadAfterTheFirstEnded)
{
    // Both starting from the loaded state and restarting after a join work, and each load ends in
    // the loaded state.
    StateWord state{AppStateLoaded};
    CLoaderThread loader;
    int loads = 0;
    ASSERT_TRUE(loader.Start(state, [&] { ++loads; }));
    ASSERT_TRUE(loader.TryJoin(5000));
    ASSERT_TRUE(loader.Start(state, [&] { ++loads; }));
    loader.Join();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(state.load(), AppStateLoaded);
}

TEST(Loader, TheEndedHookRunsOnceTheLoadHasEnded)
{
    StateWord state{AppStateInitializing};
    CLoaderThread loader;
    int seen = -1;
    // The ended hook runs after the state has been set to loaded.
    ASSERT_TRUE(loader.Start(state, [] {}, [&] { seen = state.load(); }));
    loader.Join();
    EXPECT_EQ(seen, AppStateLoaded);
}

TEST(Loader, TopGroupsChangingDuringALoadAreLeftToTheNextOne)
{
    CSettings root;
    std::vector<SettingsGroupPtr> before;
    for (int i = 0; i < 4; ++i) {
        auto resources = std::make_shared<CSettingsGroup>(L"Resources");
        resources->AddChild(std::make_shared<CSettingsGroup>(L"old" + std::to_wstring(i)), L"");
        root.AddChild(resources, L"");
        before.push_back(resources);
    }
    StateWord state{AppStateInitializing};
    Recorder recorder;
    std::atomic<bool> changed{false};
    CLoaderThread loader;
    ASSERT_TRUE(loader.Start(state, [&] {
        LoadTopResourceGroups(state, root, [&](const SettingsGroupPtr& g) {
            recorder.Function()(g);
            // The first group waits until the main thread has changed the top groups.
            while (!changed) platform::SleepMs(1);
        });
    }));
    while (recorder.Count() == 0) platform::SleepMs(1);
    // Enough new top groups that the root's list moves in memory, and two of
    // the groups still to be loaded taken away.
    for (int i = 0; i < 200; ++i) {
        auto resources = std::make_shared<CSettingsGroup>(L"Resources");
        resources->AddChild(std::make_shared<CSettingsGroup>(L"new" + std::to_wstring(i)), L"");
        root.AddChild(resources, L"");
    }
    // The load keeps the top groups it listed at its start. old2 and old3 are still visited
    // although removed from the root and released here, and none of the 200 new groups is visited
    // in this load.
    root.RemoveChild(*before[2]);
    root.RemoveChild(*before[3]);
    before.clear();
    changed = true;
    ASSERT_TRUE(loader.TryJoin(5000));
    EXPECT_EQ(recorder.seen, (std::vector<std::wstring>{L"old0", L"old1", L"old2", L"old3"}));

    // The next load finds every group added meanwhile, once.
    recorder.seen.clear();
    ASSERT_TRUE(loader.Start(state, [&] { LoadTopResourceGroups(state, root, recorder.Function()); }));
    loader.Join();
    std::vector<std::wstring> expected{L"old0", L"old1"};
    for (int i = 0; i < 200; ++i) expected.push_back(L"new" + std::to_wstring(i));
    EXPECT_EQ(recorder.seen, expected);
}

// A pause asked after the load was started but before its thread ran holds
// from the load's first step.
TEST(Loader, APauseAskedBeforeTheThreadRunsHolds)
{
    StateWord state{AppStateLoadingPaused};
    CLoaderThread loader;
    int seen = -1;
    // The load body sees the paused state unchanged; the state becomes loaded only once the body
    // returns.
    ASSERT_TRUE(loader.Start(state, [&] { seen = state.load(); }));
    loader.Join();
    EXPECT_EQ(seen, AppStateLoadingPaused);
    EXPECT_EQ(state.load(), AppStateLoaded);
}

// A thread that cannot be made is a load that failed with its reason: nothing
// is left waiting for it.
TEST(Loader, AThreadThatCannotBeMadeIsAFailedLoad)
{
    std::vector<std::wstring> lines;
    CLogClient::Instance().SetObserver([&lines](const std::wstring&, int level, const std::wstring& text) {
        if (level >= CLogClient::Error) lines.push_back(text);
    });
    platform::FailThreadStarts("no thread left");
    StateWord state{AppStateLoading};
    CLoaderThread loader;
    bool loaded = false, ended = false;
    // Thread creation fails here. Start returns false without running the load, yet it still runs
    // the ended hook, sets the loaded state and logs one error line, leaving nothing to join.
    const bool started = loader.Start(state, [&] { loaded = true; }, [&] { ended = true; });
    platform::FailThreadStarts("");
    CLogClient::Instance().SetObserver(nullptr);
    EXPECT_FALSE(started);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(ended);
    EXPECT_EQ(state.load(), AppStateLoaded);
    EXPECT_FALSE(loader.IsKnown());
    EXPECT_TRUE(loader.TryJoin(0));
    EXPECT_EQ(lines, std::vector<std::wstring>{L"Load failed: no thread could be made for it (no thread left)"});
    // The next start makes its thread.
    ASSERT_TRUE(loader.Start(state, [&] { loaded = true; }));
    loader.Join();
    EXPECT_TRUE(loaded);
}
