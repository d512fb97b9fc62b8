/*
 * Tests the sounds tied to key times: which ones start as an object loops, ping-pongs, jumps,
 * pauses, stops or restarts, and how muting and destruction reach sounds already playing. AnimTest
 * registers the sounds a to d, advances time with StepFrames and reports with TakeStarted the
 * sounds started since the last call. LoadAndPlay builds the clip element, and RunFrames repeats
 * the per-frame calls a clip makes. As the expectations show, one frame is 20 ms: b at 500 starts
 * at frame 25.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/anim/AnimFixture.h"

using vorn::test::AnimTest;
using vorn::test::TestClipObject;
using vorn::test::TestPathHelper;
using Names = std::vector<std::string>;

namespace {

class KeySounds : public AnimTest {
protected:
    KeySounds()
    {
        for (const char* name : {"a", "b", "c", "d"}) AddSound(name);
    }

    // An object loaded from a clip element with keys at 0, at each sound and
    // at period, playing; a key sound needs a key at its time.
    void LoadAndPlay(const std::string& type, int period, const std::vector<std::pair<int, std::string>>& sounds)
    {
        // A key at 0 and a key at the period always exist; the loop adds a key only for a sound
        // time that is neither of those.
        std::string keys = "<kp t=\"0\"/>", sd;
        for (const auto& [time, name] : sounds) {
            if (time != 0 && time != period) keys += "<kp t=\"" + std::to_string(time) + "\"/>";
            sd += "<sd k=\"" + std::to_string(time) + "\" id=\"" + name + "\"/>";
        }
        keys += "<kp t=\"" + std::to_string(period) + "\"/>";
        const std::string xml = "<test at=\"" + type + "\">" + keys + sd + "</test>";
        object.Load(*Parse(xml), helper);
        object.Play();
    }

    // Frames as a clip runs them; the starts of each frame that started any.
    std::vector<std::pair<int, Names>> RunFrames(int frames)
    {
        std::vector<std::pair<int, Names>> starts;
        for (int frame = 1; frame <= frames; ++frame) {
            StepFrames(1);
            // Update runs before UpdateState, the order a clip uses, and sounds are collected
            // after both.
            object.Update();
            object.UpdateState();
            Names started = TakeStarted();
            if (!started.empty()) starts.emplace_back(frame, started);
        }
        return starts;
    }

    TestPathHelper helper;
    TestClipObject object;
};

}  // namespace

TEST_F(KeySounds, LoopStartsTheFirstKeyAgainWhenItWraps)
{
    // Frame 51 reaches 1020, which wraps to 20 and passes the key at 0, so a starts again; frame
    // 101 is 2020.
    LoadAndPlay("1", 1000, {{0, "a"}, {500, "b"}});
    const std::vector<std::pair<int, Names>> expected = {
        {1, {"a"}}, {25, {"b"}}, {51, {"a"}}, {75, {"b"}}, {101, {"a"}}};
    EXPECT_EQ(RunFrames(110), expected);
}

TEST_F(KeySounds, LoopWrappingPastTheEndStartsOnlyTheFirstKey)
{
    LoadAndPlay("1", 1000, {{0, "a"}, {500, "b"}});
    object.SetTime(970, true);  // from a fresh 0 to 970: the key at 0 and b
    // Frame 1 reaches 990. Frame 2 reaches 1010, which shows 10, so only a restarts and b is not
    // played again.
    EXPECT_EQ(TakeStarted(), (Names{"a", "b"}));
    // 990, then 1010 shows 10.
    const std::vector<std::pair<int, Names>> expected = {{2, {"a"}}};
    EXPECT_EQ(RunFrames(3), expected);
}

TEST_F(KeySounds, PingPongStartsTheTurningKeyOnceOrTwiceWhenLandingOnIt)
{
    // Time 3000 at frame 150 is again the turning point, since one back-and-forth lasts 2000 ms.
    LoadAndPlay("2", 1000, {{1000, "c"}});
    // Landing on 1000 at frame 50 starts it, and the first backward step again.
    const std::vector<std::pair<int, Names>> landing = {{50, {"c"}}, {51, {"c"}}, {150, {"c"}}, {151, {"c"}}};
    EXPECT_EQ(RunFrames(160), landing);
}

TEST_F(KeySounds, PingPongStepOverTheTurnStartsTheKeyOnce)
{
    LoadAndPlay("2", 1000, {{1000, "c"}});
    // Moving to 975 passes only the key at 0, which has no sound.
    object.SetTime(975, true);
    EXPECT_TRUE(TakeStarted().empty());
    // 995 forward, then timer 1015 shows 985 moving backward.
    const std::vector<std::pair<int, Names>> expected = {{2, {"c"}}};
    EXPECT_EQ(RunFrames(5), expected);
}

TEST_F(KeySounds, PausedAndStoppedObjectsStartNothing)
{
    // Later SetTime and UpdateStateAtTime calls pass b and c but must start nothing while the
    // object is paused or stopped.
    LoadAndPlay("1", 1000, {{0, "a"}, {500, "b"}, {700, "c"}});
    RunFrames(5);
    TakeStarted();
    object.Pause();
    object.SetTime(600, true);
    EXPECT_TRUE(RunFrames(10).empty());
    object.Stop();
    object.SetTime(800, true);
    object.UpdateStateAtTime(100);
    EXPECT_TRUE(RunFrames(10).empty());
}

TEST_F(KeySounds, SetTimeWhilePlayingStartsTheKeysPassed)
{
    LoadAndPlay("1", 1000, {{50, "a"}, {200, "b"}, {500, "c"}, {600, "d"}});
    RunFrames(5);
    // Five frames of 20 ms give time 100.
    EXPECT_EQ(object.GetLastTime(), 100);
    TakeStarted();
    object.SetTime(500, true);
    // The jump from 100 to 500 starts the keys in (100, 500]: b and c, but not a at 50 or d at
    // 600.
    EXPECT_EQ(TakeStarted(), (Names{"b", "c"}));

    object.Pause();
    object.SetTime(100, true);
    object.SetTime(700, true);
    EXPECT_TRUE(TakeStarted().empty());
}

TEST_F(KeySounds, DisablingTwiceSilencesRunningSoundsOnce)
{
    LoadAndPlay("1", 1000, {{0, "a"}, {100, "b"}});
    RunFrames(1);
    ASSERT_EQ(object.GetPlayingSounds().size(), 1u);
    const unsigned first = object.GetPlayingSounds().front();
    const auto volumeCalls = [this] {
        return app.Recorder().RecordsOf(vorn::test::AnimApp::Call::SetAttributes).size();
    };
    const size_t before = volumeCalls();
    // The first call mutes through SetAttributes, and the second adds no calls because the state
    // is unchanged.
    object.DisableSounds(true);
    const size_t once = volumeCalls();
    EXPECT_GT(once, before);
    object.DisableSounds(true);
    EXPECT_EQ(volumeCalls(), once);
    EXPECT_EQ(app.Audio().GetVolume(first), 0);

    RunFrames(5);  // b starts silent
    ASSERT_EQ(object.GetPlayingSounds().size(), 2u);
    // A sound started while muted begins at volume 0, and unmuting restores the type volume of the
    // earlier sound.
    EXPECT_EQ(app.Audio().GetVolume(object.GetPlayingSounds().back()), 0);
    object.DisableSounds(false);
    EXPECT_EQ(app.Audio().GetVolume(first), app.Audio().GetTypeVolume(first));
}

TEST_F(KeySounds, PlayAfterStopStartsLikeAFreshLoad)
{
    LoadAndPlay("1", 1000, {{0, "a"}, {900, "b"}});
    const std::vector<std::pair<int, Names>> firstRun = {{1, {"a"}}};
    // 36 frames reach 720, short of b at 900.
    EXPECT_EQ(RunFrames(36), firstRun);  // to 720
    object.Stop();
    // Play after Stop starts again from 0, so a plays at frame 1 and b at 900 lands on frame 45.
    object.Play();
    const std::vector<std::pair<int, Names>> expected = {{1, {"a"}}, {45, {"b"}}};
    EXPECT_EQ(RunFrames(50), expected);
}

TEST_F(KeySounds, StopAndDestructionStopTheSoundsStarted)
{
    LoadAndPlay("1", 1000, {{0, "a"}});
    RunFrames(1);
    ASSERT_EQ(object.GetPlayingSounds().size(), 1u);
    const unsigned id = object.GetPlayingSounds().front();
    object.Pause();
    // A pause and a resume keep the sound running.
    object.Play();
    EXPECT_TRUE(app.Audio().IsSound(id));
    object.Stop();
    StepFrames(1);
    // A stopped sound is gone by the next frame.
    EXPECT_FALSE(app.Audio().IsSound(id));

    // This object is built by hand rather than loaded, and deleting it must stop the sound it
    // started.
    auto* other = new TestClipObject;
    other->SetSound(0, "b");
    other->InsertKeyState(0, false, {}, false);
    other->InsertKeyState(1000, false, {}, false);
    other->SetAnimationType(1);
    other->Play();
    StepFrames(1);
    other->UpdateState();
    ASSERT_EQ(other->GetPlayingSounds().size(), 1u);
    const unsigned otherId = other->GetPlayingSounds().front();
    delete other;
    StepFrames(1);
    EXPECT_FALSE(app.Audio().IsSound(otherId));
}

// Each time holds one sound: setting it again replaces the old one, and unsetting it empties the
// list.
TEST_F(KeySounds, SetSoundReplacesAndGetSoundOfAnEmptyTimeIsEmpty)
{
    object.SetSound(100, "a");
    object.SetSound(100, "b");
    EXPECT_EQ(object.GetSound(100), "b");
    EXPECT_EQ(object.GetSound(101), "");
    object.UnsetSound(100);
    EXPECT_EQ(object.GetSound(100), "");
    EXPECT_TRUE(object.GetSounds().empty());
}
