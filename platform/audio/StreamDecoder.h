#pragma once
// A sound decoded as it plays, a few thousand frames at a time: music, and
// any sound too long to keep decoded whole.
#include <memory>
#include <vector>

#include "platform/audio/SoundFile.h"
#include "platform/audio/SoundSource.h"

namespace platform::audio {

class StreamDecoder : public SoundSource {
public:
    // Decodes the beginning at once: null with an ErrorCode when there is none.
    static std::unique_ptr<StreamDecoder> Open(std::unique_ptr<SoundFile> file, int& error);

    uint64_t Frames() const override { return m_Frames; }
    Window At(uint64_t frame) override;

private:
    std::unique_ptr<SoundFile> m_File;
    std::vector<float> m_Buffer;
    uint64_t m_Start = 0;  // the first frame in the buffer
    uint64_t m_Count = 0;  // frames in the buffer
    uint64_t m_Next = 0;   // the frame the decoder reads next
    uint64_t m_Frames = 0;
};

}  // namespace platform::audio
