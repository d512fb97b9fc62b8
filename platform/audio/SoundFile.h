#pragma once
// One sound opened through libsndfile (WAV, Ogg Vorbis, FLAC, MP3...), from a
// window of a file or from bytes in memory, read as 32-bit float frames of
// one or two channels: a sound of more channels keeps its first two.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sndfile.h>

namespace platform::audio {

class SoundFile {
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    // Null with an ErrorCode in error when the data is not a sound it can decode.
    static std::unique_ptr<SoundFile> OpenMemory(Bytes bytes, int& error);
    // length 0: to the end of the file.
    static std::unique_ptr<SoundFile> OpenFile(const std::string& path, uint64_t offset, uint64_t length, int& error);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    uint32_t Rate() const { return static_cast<uint32_t>(m_Info.samplerate); }
    uint32_t Channels() const { return m_Info.channels > 1 ? 2 : 1; }
    // The frame count the data declares; 0 when it cannot tell.
    uint64_t DeclaredFrames() const;

    // Reads up to count frames into out; fewer only at the end of the data.
    size_t Read(float* out, size_t count);
    bool Seek(uint64_t frame);
    // The decoder met damaged data since the sound was opened.
    bool Damaged() const;

private:
    SoundFile() = default;
    bool Open(int& error);

    static sf_count_t Length(void* self);
    static sf_count_t SeekBytes(sf_count_t offset, int whence, void* self);
    static sf_count_t ReadBytes(void* out, sf_count_t count, void* self);
    static sf_count_t WriteBytes(const void* in, sf_count_t count, void* self);
    static sf_count_t Tell(void* self);

    // The data is m_Size bytes: the shared bytes, or the file from m_Begin on.
    Bytes m_Bytes;
    FILE* m_File = nullptr;
    uint64_t m_Begin = 0;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;

    SNDFILE* m_Sound = nullptr;
    SF_INFO m_Info{};
    std::vector<float> m_AllChannels;
};

}  // namespace platform::audio
