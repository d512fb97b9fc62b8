#include <gtest/gtest.h>

#include "platform/audio/AbsentAudio.h"
#include "platform/audio/RecordingAudio.h"

using namespace platform::audio;
using Call = RecordingAudio::Call;

TEST(AbsentAudio, EveryCallDoesNothingAndReturnsZero)
{
    AbsentAudio audio;
    const char bytes[4] = {1, 2, 3, 4};
    ChannelInfo info;
    uint32_t frequency = 7;
    EXPECT_FALSE(audio.Init(1, 44100, 0));
    EXPECT_EQ(audio.CreateStream(true, bytes, 0, sizeof bytes, 0), 0u);
    EXPECT_EQ(audio.LastError(), 0);
    EXPECT_FALSE(audio.GetInfo(1, &info));
    EXPECT_EQ(info.frequency, 0u);
    EXPECT_EQ(audio.GetLength(1), 0u);
    EXPECT_EQ(audio.BytesToSeconds(1, 100), 0.0);
    EXPECT_FALSE(audio.GetAttributes(1, &frequency, nullptr, nullptr));
    EXPECT_EQ(frequency, 7u);
    EXPECT_FALSE(audio.SetAttributes(1, 0, 100, 0));
    EXPECT_FALSE(audio.SetFlags(1, kLoopFlag));
    EXPECT_FALSE(audio.Play(1, true));
    EXPECT_FALSE(audio.Pause(1));
    EXPECT_FALSE(audio.StopChannel(1));
    EXPECT_EQ(audio.IsActive(1), 0u);
    EXPECT_FALSE(audio.FreeStream(1));
    EXPECT_FALSE(audio.Stop());
    EXPECT_FALSE(audio.Free());
}

TEST(RecordingAudio, RecordsEveryCallWithItsArguments)
{
    RecordingAudio audio;
    const char bytes[4] = {1, 2, 3, 4};
    EXPECT_TRUE(audio.Init(1, 44100, 0));
    const Handle memory = audio.CreateStream(true, bytes, 0, sizeof bytes, 0);
    const Handle file = audio.CreateStream(false, L"sounds\\music.ogg", 0, 0, kWidePathFlag);
    EXPECT_EQ(memory, 1u);
    EXPECT_EQ(file, 2u);
    EXPECT_TRUE(audio.SetAttributes(memory, 22050, 80, -50));
    EXPECT_TRUE(audio.SetFlags(file, kLoopFlag));
    EXPECT_TRUE(audio.Play(file, true));
    EXPECT_TRUE(audio.Pause(file));
    EXPECT_TRUE(audio.Play(file, false));
    EXPECT_TRUE(audio.StopChannel(file));
    EXPECT_TRUE(audio.FreeStream(memory));
    EXPECT_TRUE(audio.Stop());
    EXPECT_TRUE(audio.Free());

    const auto records = audio.Records();
    const Call order[] = {Call::Init,        Call::CreateStream, Call::CreateStream, Call::SetAttributes,
                          Call::SetFlags,    Call::Play,         Call::Pause,        Call::Play,
                          Call::StopChannel, Call::FreeStream,   Call::Stop,         Call::Free};
    ASSERT_EQ(records.size(), std::size(order));
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].call, order[i]) << i;
    EXPECT_EQ(records[0].device, 1);
    EXPECT_EQ(records[0].frequency, 44100);
    EXPECT_TRUE(records[1].memory);
    EXPECT_EQ(records[1].data, bytes);
    EXPECT_EQ(records[1].length, 4u);
    EXPECT_FALSE(records[2].memory);
    EXPECT_EQ(records[2].path, L"sounds\\music.ogg");
    EXPECT_EQ(records[2].flags, kWidePathFlag);
    EXPECT_EQ(records[3].handle, memory);
    EXPECT_EQ(records[3].frequency, 22050);
    EXPECT_EQ(records[3].volume, 80);
    EXPECT_EQ(records[3].pan, -50);
    EXPECT_EQ(records[4].flags, kLoopFlag);
    EXPECT_TRUE(records[5].restart);
    EXPECT_FALSE(records[7].restart);
    EXPECT_EQ(audio.RecordsOf(Call::Play).size(), 2u);
}

TEST(RecordingAudio, ScriptedFormatEndAndFailure)
{
    RecordingAudio audio;
    audio.SetStreamFormat(22050, 1, 11025);
    const char bytes[4] = {};
    const Handle handle = audio.CreateStream(true, bytes, 0, sizeof bytes, 0);
    ChannelInfo info;
    ASSERT_TRUE(audio.GetInfo(handle, &info));
    EXPECT_EQ(info.frequency, 22050u);
    EXPECT_EQ(info.channels, 1u);
    EXPECT_DOUBLE_EQ(audio.BytesToSeconds(handle, audio.GetLength(handle)), 0.5);
    uint32_t frequency = 0;
    audio.GetAttributes(handle, &frequency, nullptr, nullptr);
    EXPECT_EQ(frequency, 22050u);
    audio.SetAttributes(handle, 30000, kKeepVolume, kKeepPan);
    audio.GetAttributes(handle, &frequency, nullptr, nullptr);
    EXPECT_EQ(frequency, 30000u);
    audio.SetAttributes(handle, 0, kKeepVolume, kKeepPan);
    audio.GetAttributes(handle, &frequency, nullptr, nullptr);
    EXPECT_EQ(frequency, 22050u);

    audio.Play(handle, true);
    EXPECT_EQ(audio.IsActive(handle), kPlaying);
    audio.EndChannel(handle);
    EXPECT_EQ(audio.IsActive(handle), kStopped);

    audio.FailStreams(ErrorFileFormat);
    EXPECT_EQ(audio.CreateStream(true, bytes, 0, sizeof bytes, 0), 0u);
    EXPECT_EQ(audio.LastError(), ErrorFileFormat);
    EXPECT_NE(audio.CreateStream(true, bytes, 0, sizeof bytes, 0), 0u);
    EXPECT_EQ(audio.LastError(), ErrorNone);
}
