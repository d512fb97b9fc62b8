#pragma once
// One stream of the mixer: the sound it plays, where it is, how fast and how
// loud. Not locked: the mixer guards every channel with its own mutex.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio/SoundSource.h"

namespace platform::audio {

class MixChannel {
public:
    explicit MixChannel(std::shared_ptr<SoundSource> source);

    const SoundSource& Source() const { return *m_Source; }

    uint32_t Frequency() const { return m_Frequency; }
    // 0: the sound's own rate.
    void SetFrequency(uint32_t hz);
    int Volume() const { return m_Volume; }
    void SetVolume(int volume);
    int Pan() const { return m_Pan; }
    void SetPan(int pan);
    bool Loops() const { return m_Loop; }
    void SetLoop(bool loop) { m_Loop = loop; }

    // kStopped, kPlaying or kPaused.
    uint32_t State() const { return m_State; }
    // A channel that played to its end starts over even when not restarted.
    void Play(bool restart);
    bool Pause();
    void Stop();

    // Adds the next frames of the channel to out (interleaved stereo) at the
    // output rate; at the end of its sound a channel that does not loop stops.
    void MixInto(float* out, size_t frames, uint32_t outputRate);

private:
    bool AtEnd() const;

    std::shared_ptr<SoundSource> m_Source;
    uint64_t m_Position = 0;  // frames, 32.32 fixed point
    uint32_t m_Frequency;
    int m_Volume = 100;
    int m_Pan = 0;
    bool m_Loop = false;
    uint32_t m_State;
};

}  // namespace platform::audio
