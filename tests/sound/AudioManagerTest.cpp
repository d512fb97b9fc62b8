/*
 * Tests the sound manager against the fixture's fake audio back end. The fake records each call
 * (Play, SetAttributes, SetFlags, CreateStream, FreeStream), so a test can read what reached a
 * channel, and Step advances the clock and updates the manager. The tests cover the concurrency
 * limit, the play delay, nested pauses, -2 keeping a default while other values are clamped,
 * repeat passes, slides and fades, and the master-group-own volume product. They also cover
 * on-demand loading and failed starts. A stopped sound stays known until the next update removes
 * it, and many checks depend on that order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/AbsentAudio.h"
#include "tests/sound/AudioFixture.h"

using platform::audio::kLoopFlag;
using platform::audio::kPaused;
using platform::audio::kPlaying;
using platform::audio::kStopped;
using vorn::sound::CAudioManager;
using vorn::test::AudioTest;

// The type allows two at once. a and b fill it, so a third start returns 0, and a stop with no
// fade frees a place at once.
TEST_F(AudioTest, MaxConcurrentRefusesWhileThatManyPlayAndPausedOnesDoNotCount)
{
    Add(L"step", 2);
    const unsigned a = Play(L"step");
    const unsigned b = Play(L"step");
    EXPECT_NE(a, 0u);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(Play(L"step"), 0u);
    EXPECT_TRUE(manager->Stop(a, 0));
    const unsigned c = Play(L"step");
    EXPECT_NE(c, 0u);
    // b paused frees a place; resuming it while two play stops it.
    EXPECT_TRUE(manager->Pause(b, true));
    const unsigned d = Play(L"step");
    EXPECT_NE(d, 0u);
    // The second recorded Play is b's channel, since a started first.
    const platform::audio::Handle channelB = fake->RecordsOf(Call::Play)[1].handle;
    EXPECT_TRUE(manager->Pause(b, false));
    EXPECT_EQ(fake->IsActive(channelB), kStopped);
    // Stopped by the limit, b stays a sound until an update removes it.
    EXPECT_TRUE(manager->IsSound(b));
    Step(10);
    EXPECT_FALSE(manager->IsSound(b));
    // None of the stops above logs the message about stopping more sounds than the type has.
    EXPECT_EQ(log.Count(L"core/30: Try stop more sound, than we have"), 0);
}

TEST_F(AudioTest, PlayDelayRefusesStartsWithinItAndTheFirstOneAfterTheTypeWasAdded)
{
    Add(L"knock");
    manager->SetPlayDelay(L"knock", 300);
    // Waits are cumulative, so starts are tried at 0, 300, 400 and 600 ms after the add. At 0 the
    // add itself is within 300 ms. At 400 only 100 ms have passed since the start at 300. At 600
    // it plays because 300 ms have passed since that start, so the refused try at 400 does not
    // restart the delay.
    const std::pair<double, bool> timeline[] = {{0, false}, {300, true}, {100, false}, {200, true}};
    for (const auto& [wait, plays] : timeline) {
        Step(wait);
        EXPECT_EQ(Play(L"knock") != 0, plays) << "after " << wait;
    }
}

TEST_F(AudioTest, NestedPausesAskTheGateOnlyWhenTheLastOneLifts)
{
    // One at a time, and a is paused twice, so it needs two resumes.
    Add(L"bell", 1);
    const unsigned a = Play(L"bell");
    manager->Pause(a, true);
    manager->Pause(a, true);
    const platform::audio::Handle stream = ChannelOfLastStart();
    // The place a freed is taken, then given back.
    const unsigned b = Play(L"bell");
    EXPECT_NE(b, 0u);
    manager->Stop(b, 0);
    // The first resume leaves one pause standing, so a stays paused and its stream stays as b's
    // stop left it.
    manager->Pause(a, false);
    EXPECT_TRUE(manager->IsSound(a));
    EXPECT_EQ(fake->IsActive(stream), kStopped);  // b stopped the type's one stream
    // The last resume asks the limit, which has a free place now that b is gone, so the stream
    // plays again.
    manager->Pause(a, false);
    EXPECT_EQ(fake->IsActive(stream), kPlaying);
    // a holds the single place again, so a new start is refused.
    EXPECT_EQ(Play(L"bell"), 0u);
    EXPECT_EQ(log.Count(L"core/30: Try stop more sound, than we have"), 0);
}

TEST_F(AudioTest, PlayArgumentsKeepTheTypeDefaultsOrAreClamped)
{
    Add(L"tone");
    manager->SetBalance(L"tone", 0.25f, 0, 0);
    manager->SetVolume(L"tone", 60, 0, 0);
    manager->SetPriority(L"tone", 3);
    manager->SetRepeatCount(L"tone", 2);
    manager->SetSpeed(L"tone", 1.5f);
    struct Case {
        float balance, volume;
        int priority, repeat;
        float speed;
        float wantBalance, wantVolume;
        int wantPriority, wantRepeat;
        float wantSpeed;
        uint32_t loop;
    };
    // Row one passes -2 everywhere and gets the type's values. Row two clamps volume 150 to 100,
    // priority -3 to 0 and speed 20 to 10, and turns repeat -5 into -1, the endless repeat that
    // sets kLoopFlag. Row three clamps balance -7 to -1, volume -1 to 0 and speed -1 to 0.
    const Case cases[] = {
        {-2, -2, -2, -2, -2, 0.25f, 60, 3, 2, 1.5f, 0},
        {0.5f, 150, -3, -5, 20, 0.5f, 100, 0, -1, 10, kLoopFlag},
        {-7, -1, 4, 0, -1, -1, 0, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const unsigned id = manager->Play(L"tone", c.balance, c.volume, c.priority, c.repeat, c.speed);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(manager->GetBalance(id), c.wantBalance);
        EXPECT_EQ(manager->GetVolume(id), c.wantVolume);
        EXPECT_EQ(manager->GetPriority(id), c.wantPriority);
        EXPECT_EQ(manager->GetRepeatCount(id), c.wantRepeat);
        EXPECT_EQ(manager->GetSpeed(id), c.wantSpeed);
        // A play argument never changes the type's volume, which stays 60.
        EXPECT_EQ(manager->GetTypeVolume(id), 60);
        EXPECT_EQ(fake->RecordsOf(Call::SetFlags).back().flags, c.loop);
        // Frequency is speed times 44100 (1.5 gives 66150), and pan is balance times 100 (0.25
        // gives 25).
        EXPECT_EQ(LastAttributes().frequency, int(c.wantSpeed * 44100));
        EXPECT_EQ(LastAttributes().pan, int(c.wantBalance * 100));
    }
}

TEST_F(AudioTest, TypeSettersKeepOnMinusTwoAndClamp)
{
    Add(L"tone");
    struct Case {
        const char* what;
        void (*set)(CAudioManager&);
        float (*get)(CAudioManager&, unsigned);
        float want;
    };
    // Cases run in order on one type, each playing a fresh sound and stopping it. -2 keeps the
    // earlier balance and speed, but volume takes -2 as a number and clamps it to 0. A negative
    // priority becomes 0 and a negative repeat becomes -1.
    const Case cases[] = {
        {"balance -2 keeps",
         [](CAudioManager& m) {
             m.SetBalance(L"tone", 0.5f, 0, 0);
             m.SetBalance(L"tone", -2, 0, 0);
         },
         [](CAudioManager& m, unsigned id) { return m.GetBalance(id); }, 0.5f},
        {"balance clamps", [](CAudioManager& m) { m.SetBalance(L"tone", 5, 0, 0); },
         [](CAudioManager& m, unsigned id) { return m.GetBalance(id); }, 1},
        {"volume -2 is a number", [](CAudioManager& m) { m.SetVolume(L"tone", -2, 0, 0); },
         [](CAudioManager& m, unsigned id) { return m.GetVolume(id); }, 0},
        {"priority negative", [](CAudioManager& m) { m.SetPriority(L"tone", -7); },
         [](CAudioManager& m, unsigned id) { return float(m.GetPriority(id)); }, 0},
        {"repeat negative", [](CAudioManager& m) { m.SetRepeatCount(L"tone", -7); },
         [](CAudioManager& m, unsigned id) { return float(m.GetRepeatCount(id)); }, -1},
        {"speed clamps", [](CAudioManager& m) { m.SetSpeed(L"tone", 30); },
         [](CAudioManager& m, unsigned id) { return m.GetSpeed(id); }, 10},
        {"speed -2 keeps",
         [](CAudioManager& m) {
             m.SetSpeed(L"tone", 2);
             m.SetSpeed(L"tone", -2);
         },
         [](CAudioManager& m, unsigned id) { return m.GetSpeed(id); }, 2},
    };
    for (const Case& c : cases) {
        c.set(*manager);
        const unsigned id = Play(L"tone");
        EXPECT_EQ(c.get(*manager, id), c.want) << c.what;
        manager->Stop(id, 0);
    }
    // Setters return false for an unknown type name, and an unknown id reads volume 0 and cannot
    // be stopped.
    EXPECT_FALSE(manager->SetVolume(L"none", 1, 0, 0));
    EXPECT_FALSE(manager->SetPlayDelay(L"none", 1));
    EXPECT_EQ(manager->GetVolume(999), 0);
    EXPECT_FALSE(manager->Stop(999, 0));
}

TEST_F(AudioTest, RepeatCountsPlayThatManyPassesThenTheSoundGoes)
{
    // Pairs of repeat count and expected passes; a count of 0 plays one pass, as 1 does.
    const std::pair<int, size_t> cases[] = {{3, 3}, {1, 1}, {0, 1}};
    for (const auto& [repeat, passes] : cases) {
        const std::wstring name = L"r" + std::to_wstring(repeat);
        Add(name);
        // Records are cleared per case, so only this sound's calls are counted.
        fake->ClearRecords();
        const unsigned id = manager->Play(name, -2, 100, -2, repeat, 2);
        for (size_t i = 0; i < passes; ++i) {
            EXPECT_TRUE(manager->IsSound(id));
            // Ending the channel and then updating starts the next pass, each recorded with
            // restart set.
            fake->EndChannel(ChannelOfLastStart());
            Step(1);
        }
        const auto plays = fake->RecordsOf(Call::Play);
        EXPECT_EQ(plays.size(), passes) << repeat;
        for (const auto& play : plays) EXPECT_TRUE(play.restart);
        // Every pass starts from the stream's own rate: speed does not compound.
        for (const auto& attributes : fake->RecordsOf(Call::SetAttributes)) EXPECT_EQ(attributes.frequency, 88200);
        for (const auto& flags : fake->RecordsOf(Call::SetFlags)) EXPECT_EQ(flags.flags, 0u);
        // After the last pass ends the sound is still known; the following update removes it.
        EXPECT_TRUE(manager->IsSound(id));
        Step(1);
        EXPECT_FALSE(manager->IsSound(id)) << repeat;
    }
}

TEST_F(AudioTest, SoundsSharingOneStreamDoNotCompoundTheirSpeed)
{
    Add(L"music", 1);
    for (int i = 0; i < 3; ++i) {
        // Speed 2 gives 88200 on every start, because the frequency comes from the stream's rate
        // and not from the previous sound's setting.
        const unsigned id = manager->Play(L"music", -2, 100, -2, -2, 2);
        EXPECT_EQ(LastAttributes().frequency, 88200);
        manager->Stop(id, 0);
        Step(1);
    }
    // The type's own stream is kept, never freed by its sounds.
    EXPECT_TRUE(fake->RecordsOf(Call::FreeStream).empty());
}

TEST_F(AudioTest, StopFadesTheVolumeOutAndStopGroupOnlyWaits)
{
    Add(L"theme", -1, L"music");
    manager->SetVolume(L"theme", 100, 0, 0);
    const unsigned faded = Play(L"theme");
    const unsigned waited = Play(L"theme");
    // The stop with 1000 ms slides faded's volume down, while the group stop keeps waited at full
    // volume. At 500 ms, faded is at 50 and waited at 100.
    manager->Stop(faded, 1000);
    manager->StopGroup(L"music", 1000);
    Step(500);
    EXPECT_FLOAT_EQ(manager->GetVolume(faded), 50);
    EXPECT_FLOAT_EQ(manager->GetVolume(waited), 100);
    // At 950 ms both are still sounds; at 1000 faded has stopped but is kept until the update
    // after.
    Step(450);
    EXPECT_TRUE(manager->IsSound(faded));
    Step(50);
    EXPECT_TRUE(manager->IsSound(faded));  // stopped now, removed at the next update
    Step(1);
    EXPECT_FALSE(manager->IsSound(faded));
    EXPECT_FALSE(manager->IsSound(waited));
}

TEST_F(AudioTest, SetVolumeSlidesAfterItsDelayAndASecondOneTakesOver)
{
    Add(L"wind");
    manager->SetVolume(L"wind", 100, 0, 0);
    const unsigned id = Play(L"wind");
    // The slide targets 50 over 2000 ms after a 500 ms delay. At 500 ms it only starts (100), at
    // 1500 it is halfway (100 - 25 = 75), and at 2500 it is done (50), which is also the volume
    // last sent to the channel.
    manager->SetVolume(id, 50, 2000, 500);
    const std::pair<double, float> timeline[] = {{500, 100}, {1000, 75}, {1000, 50}};
    for (const auto& [wait, volume] : timeline) {
        Step(wait);
        EXPECT_FLOAT_EQ(manager->GetVolume(id), volume);
    }
    EXPECT_EQ(LastAttributes().volume, 50);

    const unsigned other = Play(L"wind");
    manager->SetVolume(other, 50, 2000, 0);
    Step(1000);
    EXPECT_FLOAT_EQ(manager->GetVolume(other), 75);
    // The new slide starts from where the running one stands, 75 to 20 over 1000 ms. After 500 ms
    // that is 75 - 27.5 = 47.5, and the first slide adds nothing more.
    manager->SetVolume(other, 20, 1000, 0);
    Step(500);
    EXPECT_FLOAT_EQ(manager->GetVolume(other), 47.5f);
    Step(1000);
    EXPECT_FLOAT_EQ(manager->GetVolume(other), 20);
}

TEST_F(AudioTest, OverlappingSlidesAddTheirStepsEachContributingItsDeltaOnce)
{
    // Driven by hand: the fixture's clock and time manager advance, then the sound updates its
    // fades.
    CAudioManager::CSoundType type(*manager, manager->GetTimer());
    CAudioManager::CSound sound(*manager, type);
    sound.ChangeVolume(-40, 400, 0);
    sound.ChangeVolume(-20, 200, 100);
    // From 100, the first slide takes 10 per 100 ms for 400 ms. The second starts after 100 ms and
    // takes 10 per 100 ms for 200 ms. That gives 90, then 70 and 50 while both run, then 40, then
    // no change.
    const float expected[] = {90, 70, 50, 40, 40};
    for (float volume : expected) {
        clock.Advance(100);
        times.Update();
        sound.UpdateFades();
        EXPECT_FLOAT_EQ(sound.GetVolume(), volume);
    }
}

TEST_F(AudioTest, EffectiveVolumeIsMasterTimesGroupTimesOwn)
{
    // A type made outside the manager has the empty group, which no type
    // added: its group volume is the default 100.
    CAudioManager::CSoundType type(*manager, manager->GetTimer());
    CAudioManager::CSound sound(*manager, type);
    struct Case {
        float master, group, own;
        int effective;
    };
    // Cases run in sequence, and a group of -1 leaves the group volume as it stands. Effective is
    // master times group times own over 10000, truncated: 50·50·100 gives 25, 100·80·90 gives 72,
    // and 33·100·50 gives 16.5, so 16.
    const Case cases[] = {{100, -1, 90, 90}, {50, 50, 100, 25}, {100, 80, 90, 72}, {33, 100, 50, 16}};
    for (const Case& c : cases) {
        manager->SetGlobalVolume(c.master);
        if (c.group >= 0) manager->SetGroupVolume(L"", c.group);
        sound.SetVolume(c.own, 0, 0);
        EXPECT_EQ(sound.GetEffectiveVolume(), c.effective) << c.master << " " << c.group << " " << c.own;
    }
    // An unknown group reads 100, and the master volume is clamped to 100.
    EXPECT_EQ(manager->GetGroupVolume(L"nothing"), 100);
    manager->SetGlobalVolume(140);
    EXPECT_EQ(manager->GetGlobalVolume(), 100);
}

TEST_F(AudioTest, ChangingTheMasterVolumeReappliesEverySound)
{
    Add(L"sfx", -1, L"sound");
    const unsigned id = manager->Play(L"sfx", -2, 80, -2, -2, -2);
    fake->ClearRecords();
    // The change reaches the channel at once, without an update: master 50 with own 80 gives 40,
    // and group 50 then gives 20.
    manager->SetGlobalVolume(50);
    EXPECT_EQ(LastAttributes().volume, 40);
    manager->SetGroupVolume(L"sound", 50);
    EXPECT_EQ(LastAttributes().volume, 20);
    EXPECT_TRUE(manager->IsSound(id));
}

TEST_F(AudioTest, SoundStartedWhileTheAudioTimerIsPausedWaitsForTheResume)
{
    Add(L"door");
    // Both the manager's timer and every sound are paused before the start, so the channel is made
    // paused.
    manager->GetTimer()->Pause(true);
    manager->PauseAll(true);
    const unsigned id = Play(L"door");
    const platform::audio::Handle channel = ChannelOfLastStart();
    EXPECT_EQ(fake->IsActive(channel), kPaused);
    Step(100);
    EXPECT_TRUE(manager->IsSound(id));
    manager->GetTimer()->Pause(false);
    manager->PauseAll(false);
    EXPECT_EQ(fake->IsActive(channel), kPlaying);
    // Resuming plays the same channel on from where it stood, not from the start.
    EXPECT_FALSE(fake->RecordsOf(Call::Play).back().restart);
}

TEST_F(AudioTest, OnDemandTypeKnowsItsLengthOnceLoadedAndReloadsAfterUnloading)
{
    // The fake's format is 11025 at 22050 a second, half a second, hence a length of 500 once
    // loaded.
    fake->SetStreamFormat(22050, 1, 11025);
    Add(L"voice", -1, L"voice", true);
    // An on-demand type has no stream and a length of -1 until its first play; an unknown name
    // gives 0.
    EXPECT_EQ(manager->GetLength(L"voice"), -1);
    EXPECT_EQ(manager->GetLength(L"none"), 0);
    EXPECT_TRUE(fake->RecordsOf(Call::CreateStream).empty());
    const unsigned first = Play(L"voice");
    EXPECT_FLOAT_EQ(manager->GetLength(L"voice"), 500);
    const auto streams = fake->RecordsOf(Call::CreateStream);
    ASSERT_EQ(streams.size(), 2u);  // the type's, then the sound's
    const void* playing = streams[1].data;
    const std::string content = "RIFF-bytes-of-voice";

    // Unloading frees only the type's stream, so the next play loads two streams again while the
    // playing sound keeps its own.
    manager->UnloadAllOnDemandSounds();
    EXPECT_EQ(fake->RecordsOf(Call::FreeStream).size(), 1u);
    EXPECT_NE(Play(L"voice"), 0u);
    EXPECT_EQ(fake->RecordsOf(Call::CreateStream).size(), 4u);
    // The first sound's stream still reads the bytes it was made from.
    EXPECT_EQ(std::memcmp(playing, content.data(), content.size()), 0);
    EXPECT_TRUE(manager->IsSound(first));
}

TEST_F(AudioTest, StoppedSoundCountsUntilTheNextUpdate)
{
    Add(L"tick");
    const unsigned id = Play(L"tick");
    EXPECT_TRUE(manager->Stop(id, 0));
    EXPECT_TRUE(manager->IsSound(id));
    EXPECT_TRUE(manager->IsSound(L"tick"));
    manager->Update();
    EXPECT_FALSE(manager->IsSound(id));
    // An unknown type name is not a sound.
    EXPECT_FALSE(manager->IsSound(L"tock"));
}

TEST_F(AudioTest, StartWithoutAChannelGoesAtTheNextUpdateWhateverItsRepeatCount)
{
    Add(L"loop");
    // Stream creation fails. The start still returns an id even with endless repeat (-1), and the
    // sound goes at the next update without another try.
    fake->FailStreams(platform::audio::ErrorMemory, 5);
    const unsigned id = manager->Play(L"loop", -2, -2, -2, -1, -2);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(manager->IsSound(id));
    Step(1);
    EXPECT_FALSE(manager->IsSound(id));
    Step(1);
    EXPECT_EQ(fake->RecordsOf(Call::CreateStream).size(), 2u);  // the type's and the one failed start
    EXPECT_EQ(log.Count(L"core/30: Try stop more sound, than we have"), 0);
}

TEST_F(AudioTest, SlideOfTimeZeroWithADelayAppliesWholeOnceTheDelayHasPassed)
{
    Add(L"hum");
    manager->SetVolume(L"hum", 100, 0, 0);
    // The type's balance slides to 1 in zero time after a 500 ms delay, and the sound started next
    // inherits that slide.
    manager->SetBalance(L"hum", 1, 0, 500);
    const unsigned id = Play(L"hum");
    manager->SetVolume(id, 40, 0, 500);
    // At 450 ms neither change has applied; at 550 both apply whole and then stay.
    Step(450);
    EXPECT_FLOAT_EQ(manager->GetVolume(id), 100);
    EXPECT_FLOAT_EQ(manager->GetBalance(id), 0);
    Step(100);
    EXPECT_FLOAT_EQ(manager->GetVolume(id), 40);
    EXPECT_FLOAT_EQ(manager->GetBalance(id), 1);
    Step(500);
    EXPECT_FLOAT_EQ(manager->GetVolume(id), 40);
    EXPECT_FLOAT_EQ(manager->GetBalance(id), 1);
}

TEST_F(AudioTest, DuplicateAndMissingFilesDoNotAdd)
{
    Add(L"one");
    // A duplicate name is refused, as is a missing file. A file whose format fails is refused and
    // logged once with its path.
    EXPECT_FALSE(manager->AddSound(L"one", L"", File("other"), -1, false));
    EXPECT_FALSE(manager->AddSound(L"two", L"", L"/no/such/file.wav", -1, false));
    EXPECT_FALSE(manager->IsSound(L"two"));
    fake->FailStreams(platform::audio::ErrorFileFormat, 1);
    EXPECT_FALSE(manager->AddSound(L"three", L"", File("three"), -1, false));
    EXPECT_EQ(log.Count(L"core/30: Cannot create sound from file \"" + File("three") + L"\""), 1);
}

TEST_F(AudioTest, CannotCreateSoundReachesStandardErrorAfterNarrowOutput)
{
    fake->FailStreams(platform::audio::ErrorFileFormat, 1);
    // In a child process: text written to standard error before the add must come before the error
    // line, with \s matching the newline between them.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "earlier output\n");
            manager->AddSound(L"three", L"", File("three"), -1, false);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "earlier output\\sCannot create sound from file \".*three.wav\"");
}

TEST(AudioAbsent, EveryAddFailsAndNothingPlays)
{
    // Built without the fixture, on the AbsentAudio back end.
    vorn::test::LogRecorder log;
    vorn::core::CTimeManager times;
    vorn::test::TempFolder folder;
    CAudioManager manager(times.AttachTimer(L"AudioManager", nullptr),
                          std::make_unique<platform::audio::AbsentAudio>());
    const std::wstring file = platform::Utf8ToWide(folder.Write("a.wav", "RIFF"));
    // Every add fails, whether limited or on demand. Play returns 0 while Update still succeeds,
    // and no failure is logged as a bad file.
    EXPECT_FALSE(manager.AddSound(L"a", L"", file, -1, false));
    EXPECT_FALSE(manager.AddSound(L"b", L"", file, 1, false));
    EXPECT_FALSE(manager.AddSound(L"c", L"", file, -1, true));
    EXPECT_EQ(manager.Play(L"a", -2, -2, -2, -2, -2), 0u);
    EXPECT_TRUE(manager.Update());
    EXPECT_EQ(log.Count(L"core/30: Cannot create sound from file \"" + file + L"\""), 0);
}
