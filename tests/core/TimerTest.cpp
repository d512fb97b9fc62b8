#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/LogClient.h"
#include "core/TimeManager.h"
#include "core/Timer.h"
#include "core/TimerWrapper.h"
#include "platform/system/Clock.h"

using vorn::core::CLogClient;
using vorn::core::CTimeManager;
using vorn::core::CTimer;
using vorn::core::CTimerWrapper;

namespace {

struct LogRecord {
    std::wstring channel;
    int level;
    std::wstring text;
};

// Records everything logged while it lives.
class LogCapture {
public:
    LogCapture()
    {
        CLogClient::Instance().SetObserver([this](const std::wstring& channel, int level, const std::wstring& text) {
            m_Records.push_back({channel, level, text});
        });
    }
    ~LogCapture() { CLogClient::Instance().SetObserver(nullptr); }
    const std::vector<LogRecord>& Records() const { return m_Records; }

private:
    std::vector<LogRecord> m_Records;
};

// A manager on a manual clock that starts at 1000 ms.
class TimerTest : public ::testing::Test {
protected:
    void Step(double ms)
    {
        m_Clock.Advance(ms);
        m_Manager.Update();
    }

    platform::ManualClock m_Clock{1000};
    CTimeManager m_Manager;
};

}  // namespace

TEST(TimeManager, ChoosesTheMultimediaTimerAndCountsFromItsStart)
{
    platform::ManualClock clock(5000);
    LogCapture log;
    CTimeManager manager;
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].channel, L"core");
    EXPECT_EQ(log.Records()[0].level, CLogClient::Info);
    EXPECT_EQ(log.Records()[0].text, L"Time system choose multimedia timer");

    EXPECT_EQ(manager.GetTime(), 0.0f);
    clock.Advance(250);
    EXPECT_EQ(manager.GetTime(), 250.0f);
}

TEST_F(TimerTest, FrameDeltaIsCappedAt100AndNeverNegative)
{
    CTimer* timer = m_Manager.AttachTimer(L"", nullptr);
    struct Case {
        double clockStep;
        float delta;
        float time;
    };
    const Case cases[] = {
        {5000, 100, 100},   // the first update after start-up
        {10, 10, 110},      //
        {60000, 100, 210},  // a long stall
        {-30, 0, 210},      // the clock steps back
        {7, 7, 217},        // measured from where the clock stepped back to
    };
    for (const Case& c : cases) {
        Step(c.clockStep);
        EXPECT_EQ(timer->GetFrameDelta(), c.delta) << c.clockStep;
        EXPECT_EQ(timer->GetTime(), c.time) << c.clockStep;
    }
}

TEST_F(TimerTest, DeltasKeepSubMillisecondPrecisionAfterHoursOfPlay)
{
    CTimer* timer = m_Manager.AttachTimer(L"", nullptr);
    m_Clock.Advance(10.0 * 3600 * 1000);
    m_Manager.Update();
    Step(0.5);
    EXPECT_EQ(timer->GetFrameDelta(), 0.5f);
}

TEST_F(TimerTest, SpeedFactorsMultiplyDownTheTree)
{
    CTimer* parent = m_Manager.AttachTimer(L"parent", nullptr);
    CTimer* child = parent->AttachTimer(L"child");
    CTimer* grandChild = child->AttachTimer(L"");
    parent->SetK(2);
    child->SetK(3);
    grandChild->SetK(0.5f);
    EXPECT_EQ(child->GetK(), 3.0f);

    Step(5);
    EXPECT_EQ(parent->GetFrameDelta(), 10.0f);
    EXPECT_EQ(child->GetFrameDelta(), 30.0f);
    EXPECT_EQ(grandChild->GetFrameDelta(), 15.0f);

    // The cap bounds only what the root is given.
    Step(5000);
    EXPECT_EQ(child->GetFrameDelta(), 600.0f);
    EXPECT_EQ(child->GetTime(), 630.0f);
}

TEST_F(TimerTest, PausesNest)
{
    CTimer* timer = m_Manager.AttachTimer(L"", nullptr);
    timer->Pause(false);
    EXPECT_FALSE(timer->IsPaused());
    EXPECT_EQ(timer->GetTotalPauseCount(), 0);

    Step(10);
    timer->Pause(true);
    timer->Pause(true);
    Step(10);
    EXPECT_EQ(timer->GetFrameDelta(), 0.0f);
    timer->Pause(false);
    EXPECT_TRUE(timer->IsPaused());
    Step(10);
    EXPECT_EQ(timer->GetTime(), 10.0f);

    timer->Pause(false);
    EXPECT_FALSE(timer->IsPaused());
    Step(10);
    EXPECT_EQ(timer->GetTime(), 20.0f);
    timer->Pause(false);
    timer->Pause(true);
    EXPECT_EQ(timer->GetTotalPauseCount(), 1);
}

TEST_F(TimerTest, PausedParentStopsItsSubtree)
{
    CTimer* parent = m_Manager.AttachTimer(L"", nullptr);
    CTimer* child = parent->AttachTimer(L"");
    child->SetK(3);
    Step(10);
    parent->Pause(true);
    parent->Pause(true);
    Step(10);
    EXPECT_EQ(child->GetFrameDelta(), 0.0f);
    EXPECT_EQ(child->GetTime(), 30.0f);
    EXPECT_FALSE(child->IsPaused());
    EXPECT_EQ(child->GetTotalPauseCount(), 2);

    m_Manager.Pause(true);
    child->Pause(true);
    EXPECT_EQ(child->GetTotalPauseCount(), 4);
    EXPECT_EQ(parent->GetTotalPauseCount(), 3);
}

TEST_F(TimerTest, ResumingTheManagerSkipsThePausedTime)
{
    CTimer* timer = m_Manager.AttachTimer(L"", nullptr);
    Step(10);
    m_Manager.Pause(true);
    m_Manager.Pause(true);
    Step(5000);
    EXPECT_EQ(timer->GetFrameDelta(), 0.0f);
    m_Manager.Pause(false);
    Step(50);
    EXPECT_EQ(timer->GetTime(), 10.0f);

    m_Clock.Advance(3000);
    m_Manager.Pause(false);
    Step(7);
    EXPECT_EQ(timer->GetFrameDelta(), 7.0f);
    EXPECT_EQ(timer->GetTime(), 17.0f);
}

TEST_F(TimerTest, IdsAreUniqueAcrossTheTree)
{
    CTimer* music = m_Manager.AttachTimer(L"music", nullptr);
    ASSERT_NE(music, nullptr);
    CTimer* fade = music->AttachTimer(L"fade");
    {
        LogCapture log;
        EXPECT_EQ(m_Manager.AttachTimer(L"music", nullptr), nullptr);
        EXPECT_EQ(fade->AttachTimer(L"music"), nullptr);
        ASSERT_EQ(log.Records().size(), 2u);
        for (const LogRecord& record : log.Records()) {
            EXPECT_EQ(record.channel, L"core");
            EXPECT_EQ(record.level, CLogClient::Warning);
            EXPECT_EQ(record.text, L"Timer with id=\"music\" already exist!");
        }
    }
    CTimer* first = m_Manager.AttachTimer(L"", nullptr);
    CTimer* second = m_Manager.AttachTimer(L"", nullptr);
    EXPECT_TRUE(first && second && first != second);

    EXPECT_EQ(m_Manager.GetTimer(L"music"), music);
    EXPECT_EQ(m_Manager.GetTimer(L"fade"), fade);
    EXPECT_EQ(music->GetChildTimer(L"fade"), fade);
    EXPECT_EQ(music->GetChildTimer(L"music"), nullptr);
    EXPECT_EQ(m_Manager.GetTimer(L""), nullptr);
    EXPECT_EQ(music->GetChildTimer(L""), nullptr);
    EXPECT_EQ(m_Manager.GetTimer(L"voice"), nullptr);

    music->Destroy();
    EXPECT_NE(m_Manager.AttachTimer(L"music", nullptr), nullptr);
}

TEST_F(TimerTest, RemovingATimerRemovesItsSubtreeOnly)
{
    CTimer* parent = m_Manager.AttachTimer(L"parent", nullptr);
    CTimer* gone = parent->AttachTimer(L"gone");
    gone->AttachTimer(L"below")->AttachTimer(L"deepest");
    CTimer* sibling = parent->AttachTimer(L"sibling");

    gone->Destroy();
    EXPECT_EQ(m_Manager.GetTimer(L"gone"), nullptr);
    EXPECT_EQ(m_Manager.GetTimer(L"below"), nullptr);
    EXPECT_EQ(m_Manager.GetTimer(L"deepest"), nullptr);
    EXPECT_EQ(parent->GetChildTimer(L"gone"), nullptr);
    EXPECT_EQ(parent->GetChildTimer(L"sibling"), sibling);
    Step(10);
    EXPECT_EQ(sibling->GetTime(), 10.0f);

    // A timer no longer held, or held by another manager, is ignored.
    m_Manager.RemoveTimer(gone);
    CTimeManager other;
    CTimer* foreign = other.AttachTimer(L"parent", nullptr);
    m_Manager.RemoveTimer(foreign);
    EXPECT_EQ(other.GetTimer(L"parent"), foreign);
    EXPECT_EQ(m_Manager.GetTimer(L"parent"), parent);

    m_Manager.RemoveTimer(parent);
    EXPECT_EQ(m_Manager.GetTimer(L"parent"), nullptr);
    EXPECT_EQ(m_Manager.GetTimer(L"sibling"), nullptr);
}

TEST_F(TimerTest, CopiedWrapperOwnsAnIndependentClone)
{
    CTimer* parent = m_Manager.AttachTimer(L"", nullptr);
    parent->Pause(true);
    CTimerWrapper original(parent->AttachTimer(L"walk"));
    original.Get()->AttachTimer(L"step");
    original.Get()->SetK(2);
    original.Get()->SetTime(50);
    original.Get()->Pause(true);

    {
        const CTimerWrapper copy(original);
        const CTimer* clone = copy.Get();
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone, original.Get());
        EXPECT_EQ(clone->GetId(), L"");
        EXPECT_EQ(clone->GetTime(), 50.0f);
        EXPECT_EQ(clone->GetK(), 2.0f);
        EXPECT_TRUE(clone->IsPaused());
        EXPECT_EQ(clone->GetTotalPauseCount(), 2);

        CTimerWrapper assigned(nullptr);
        assigned = copy;
        assigned.Get()->Pause(false);
        parent->Pause(false);
        Step(10);
        EXPECT_EQ(assigned.Get()->GetTime(), 70.0f);
        EXPECT_EQ(copy.Get()->GetTime(), 50.0f);
        EXPECT_EQ(original.Get()->GetTime(), 50.0f);
    }
    EXPECT_EQ(m_Manager.GetTimer(L"walk"), original.Get());
    EXPECT_EQ(m_Manager.GetTimer(L"step"), original.Get()->GetChildTimer(L"step"));

    const CTimerWrapper empty(nullptr);
    const CTimerWrapper emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Get(), nullptr);
}

// Native code that destroys a timer with its parent (the owner of "main" at
// the end of the game) leaves its wrapper empty: neither reading it, copying
// it nor dropping it touches the freed timer.
TEST_F(TimerTest, AWrapperOfATimerDestroyedWithItsParentIsEmpty)
{
    CTimer* parent = m_Manager.AttachTimer(L"native", nullptr);
    CTimerWrapper wrapper(parent->AttachTimer(L"wrapped"));
    ASSERT_NE(wrapper.Get(), nullptr);
    parent->Destroy();
    EXPECT_EQ(wrapper.Get(), nullptr);
    const CTimerWrapper copy(wrapper);
    EXPECT_EQ(copy.Get(), nullptr);
    CTimerWrapper assigned(m_Manager.AttachTimer(L"assigned", nullptr));
    assigned = wrapper;
    EXPECT_EQ(assigned.Get(), nullptr);
    EXPECT_EQ(m_Manager.GetTimer(L"assigned"), nullptr);
}

TEST_F(TimerTest, CloneKeepsFrameDeltaAndMayGoUnderItsSource)
{
    CTimer* source = m_Manager.AttachTimer(L"", nullptr);
    source->AttachTimer(L"");
    source->SetK(4);
    Step(5);
    CTimer* clone = m_Manager.CloneTimer(source, source);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetFrameDelta(), 20.0f);
    EXPECT_EQ(clone->GetTotalPauseCount(), 0);
    Step(1);
    EXPECT_EQ(clone->GetFrameDelta(), 16.0f);
    EXPECT_EQ(m_Manager.CloneTimer(nullptr, source), nullptr);
}

TEST_F(TimerTest, AttachingAndRemovingWhileAnotherThreadUpdates)
{
    CTimer* audio = m_Manager.AttachTimer(L"AudioManager", nullptr);
    std::atomic<bool> done{false};
    std::thread updater([&] {
        while (!done.load()) Step(1);
    });
    for (int i = 0; i < 2000; ++i) {
        const std::wstring id = L"sound" + std::to_wstring(i);
        CTimer* sound = audio->AttachTimer(id);
        if (!sound) {
            ADD_FAILURE() << "attach refused: " << i;
            break;
        }
        sound->AttachTimer(L"")->SetK(2);
        CTimer* clone = m_Manager.CloneTimer(sound, nullptr);
        EXPECT_EQ(audio->GetChildTimer(id), sound);
        if (i % 2) {
            sound->Destroy();
            clone->Destroy();
        } else {
            m_Manager.RemoveTimer(sound);
            m_Manager.RemoveTimer(clone);
        }
        EXPECT_EQ(m_Manager.GetTimer(id), nullptr);
    }
    done.store(true);
    updater.join();
    EXPECT_EQ(m_Manager.GetTimer(L"AudioManager"), audio);
}

TEST(TimeManager, OwnerMarksCountForTheTimerAndItsSubtree)
{
    vorn::core::CTimeManager manager;
    vorn::core::CTimer* native = manager.AttachTimer(L"native", nullptr);
    EXPECT_TRUE(native->IsOwned());  // marked from creation
    vorn::core::CTimer* loose = manager.AttachTimer(L"loose", nullptr);
    loose->SetOwned(false);
    EXPECT_FALSE(manager.IsOwnedWithin(loose));
    EXPECT_TRUE(manager.IsOwnedWithin(native->GetManager()->GetTimer(L"native")));
    vorn::core::CTimer* below = loose->AttachTimer(L"below");
    EXPECT_TRUE(manager.IsOwnedWithin(loose));
    below->SetOwned(false);
    EXPECT_FALSE(manager.IsOwnedWithin(loose));
    EXPECT_FALSE(manager.IsOwnedWithin(nullptr));
    {
        vorn::core::CTimerWrapper wrapper(loose);
        EXPECT_TRUE(loose->IsOwned());
        vorn::core::CTimerWrapper copy(wrapper);
        EXPECT_TRUE(copy.Get()->IsOwned());
    }
    EXPECT_EQ(manager.GetTimer(L"loose"), nullptr);
    EXPECT_FALSE(manager.IsOwnedWithin(loose));  // no longer held: not looked at
}
