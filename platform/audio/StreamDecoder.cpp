/*
 * Serves a sound from a buffer of up to 4096 decoded frames. At answers from the buffer while at
 * least two frames remain from the asked frame. Otherwise it moves the rest to the front and
 * decodes after it, seeking only on a jump, and a short read fixes the frame count.
 */
#include "platform/audio/StreamDecoder.h"

#include <cstring>

#include "platform/audio/AudioLibrary.h"

namespace platform::audio {

namespace {
constexpr uint64_t kBufferFrames = 4096;
}

std::unique_ptr<StreamDecoder> StreamDecoder::Open(std::unique_ptr<SoundFile> file, int& error)
{
    std::unique_ptr<StreamDecoder> stream(new StreamDecoder);
    stream->m_Rate = file->Rate();
    stream->m_Channels = file->Channels();
    stream->m_Frames = file->DeclaredFrames();
    stream->m_Buffer.resize(kBufferFrames * stream->m_Channels);
    stream->m_File = std::move(file);
    const Window first = stream->At(0);
    if (first.count == 0 || stream->m_File->Damaged()) {
        error = ErrorFileFormat;
        return nullptr;
    }
    stream->m_First[0] = first.frames[0];
    // For mono both entries take frame 0.
    stream->m_First[1] = first.frames[stream->m_Channels - 1];
    return stream;
}

SoundSource::Window StreamDecoder::At(uint64_t frame)
{
    const uint64_t channels = m_Channels;
    const uint64_t end = m_Start + m_Count;
    if (m_Frames != 0 && frame >= m_Frames) return {};
    // For example, with frames 0 to 4095 in the buffer, frame 4095 is not served here: it is kept
    // and 4095 new frames are decoded after it.
    if (frame >= m_Start && frame + 1 < end) return {m_Buffer.data() + (frame - m_Start) * channels, end - frame};

    // Keep what is left from frame on, decode after it.
    uint64_t kept = 0;
    if (frame >= m_Start && frame < end) {
        kept = end - frame;
        std::memmove(m_Buffer.data(), m_Buffer.data() + (frame - m_Start) * channels,
                     size_t(kept * channels) * sizeof(float));
    } else if (frame != m_Next) {
        m_Count = 0;
        if (!m_File->Seek(frame)) return {};
        m_Next = frame;
    }
    m_Start = frame;
    const uint64_t wanted = kBufferFrames - kept;
    const uint64_t read = m_File->Read(m_Buffer.data() + kept * channels, size_t(wanted));
    m_Next += read;
    m_Count = kept + read;
    // A short read is the true end, whatever the header said.
    if (read < wanted) m_Frames = m_Start + m_Count;
    if (m_Count == 0) return {};
    return {m_Buffer.data(), m_Count};
}

}  // namespace platform::audio
