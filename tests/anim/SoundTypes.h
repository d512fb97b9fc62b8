#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/RecordingAudio.h"
#include "platform/system/Text.h"
#include "sound/AudioManager.h"
#include "tests/support/TempFolder.h"

namespace vorn::test {

// Sound types a test adds to an audio manager over the recording library, and
// which of them were started: every sound of a type plays from the bytes its
// own stream was made from.
class SoundTypes {
public:
    using Call = platform::audio::RecordingAudio::Call;

    // A sound type whose file the recording library accepts.
    void Add(sound::CAudioManager& audio, const platform::audio::RecordingAudio& recorder, const std::string& name)
    {
        const std::string file = m_Files.Write(name + ".wav", "RIFF-bytes-of-" + name);
        ASSERT_TRUE(audio.AddSound(platform::Utf8ToWide(name), L"", platform::Utf8ToWide(file), -1, false));
        m_TypeBytes[recorder.RecordsOf(Call::CreateStream).back().data] = name;
    }

    // The sound types started since the last call, in order (resumes not counted).
    std::vector<std::string> TakeStarted(const platform::audio::RecordingAudio& recorder)
    {
        std::map<platform::audio::Handle, const void*> streams;
        std::set<platform::audio::Handle> played;
        std::vector<std::string> started;
        for (const auto& record : recorder.Records()) {
            if (record.call == Call::CreateStream) streams[record.handle] = record.data;
            if (record.call == Call::Play && played.insert(record.handle).second)
                started.push_back(m_TypeBytes[streams[record.handle]]);
        }
        std::vector<std::string> fresh(started.begin() + std::min(m_Taken, started.size()), started.end());
        m_Taken = started.size();
        return fresh;
    }

private:
    std::map<const void*, std::string> m_TypeBytes;
    size_t m_Taken = 0;
    TempFolder m_Files;
};

}  // namespace vorn::test
