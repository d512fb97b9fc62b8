#pragma once
// What a mixer channel plays: float frames of one or two interleaved
// channels at the sound's own rate, looked at through a window of frames.
#include <cstdint>

namespace platform::audio {

class SoundSource {
public:
    struct Window {
        const float* frames = nullptr;  // the frame asked for first
        uint64_t count = 0;             // frames from there on; 0 past the end
    };

    virtual ~SoundSource() = default;

    uint32_t Rate() const { return m_Rate; }
    uint32_t Channels() const { return m_Channels; }
    const float* FirstFrame() const { return m_First; }

    // Frames in the sound; 0 while unknown (a stream learns it at its end).
    virtual uint64_t Frames() const = 0;
    // At least two frames from frame on, unless the sound ends sooner.
    virtual Window At(uint64_t frame) = 0;

protected:
    uint32_t m_Rate = 0;
    uint32_t m_Channels = 1;
    float m_First[2] = {0, 0};
};

}  // namespace platform::audio
