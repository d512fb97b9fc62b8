#pragma once
// An audio manager over the recording library on a manual clock, its sound
// files in a folder of their own, and every log record of the process captured.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/LogClient.h"
#include "core/TimeManager.h"
#include "core/Timer.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "sound/AudioManager.h"
#include "tests/support/TempFolder.h"

namespace vorn::test {

class LogRecorder {
public:
    LogRecorder()
    {
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
            });
    }
    ~LogRecorder() { core::CLogClient::Instance().SetObserver(nullptr); }
    int Count(const std::wstring& line) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int n = 0;
        for (const std::wstring& l : m_Log) n += l == line;
        return n;
    }
    int CountStartingWith(const std::wstring& start) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int n = 0;
        for (const std::wstring& l : m_Log) n += l.compare(0, start.size(), start) == 0;
        return n;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::wstring> m_Log;
};

class AudioTest : public ::testing::Test {
protected:
    using Audio = platform::audio::RecordingAudio;
    using Call = Audio::Call;

    AudioTest()
        : fake(new Audio),
          manager(std::make_unique<sound::CAudioManager>(times.AttachTimer(L"AudioManager", nullptr),
                                                         std::unique_ptr<platform::audio::AudioLibrary>(fake)))
    {
    }

    // A sound file (its bytes do not matter to the recording library).
    std::wstring File(const std::string& name) const
    {
        return platform::Utf8ToWide(folder.Write(name + ".wav", "RIFF-bytes-of-" + name));
    }
    void Add(const std::wstring& name, int maxConcurrent = -1, const std::wstring& group = L"", bool onDemand = false)
    {
        ASSERT_TRUE(manager->AddSound(name, group, File(platform::WideToUtf8(name)), maxConcurrent, onDemand));
    }
    unsigned Play(const std::wstring& name) { return manager->Play(name, -2, -2, -2, -2, -2); }

    // Time passes on the tree in frames of at most 50 ms, each followed by
    // the manager's update, as the main loop does.
    void Step(double ms)
    {
        while (ms > 0) {
            const double frame = ms < 50 ? ms : 50;
            clock.Advance(frame);
            times.Update();
            manager->Update();
            ms -= frame;
        }
    }

    platform::audio::Handle ChannelOfLastStart() const
    {
        const auto plays = fake->RecordsOf(Call::Play);
        return plays.empty() ? 0 : plays.back().handle;
    }
    Audio::Record LastAttributes() const
    {
        const auto records = fake->RecordsOf(Call::SetAttributes);
        return records.empty() ? Audio::Record() : records.back();
    }

    LogRecorder log;
    platform::ManualClock clock{1000};
    core::CTimeManager times;
    TempFolder folder;
    Audio* fake;
    std::unique_ptr<sound::CAudioManager> manager;
};

}  // namespace vorn::test
