/*
 * Decodes sounds through libsndfile's virtual I/O over a byte window, taken either from shared
 * memory or from a region of an open file. The static callbacks turn libsndfile's positions within
 * that window into memcpy or fseeko/fread calls, and m_Position is shared between them. Opening
 * first fixes the window, then Open hands the callbacks to libsndfile. Reads come back as one- or
 * two-channel float frames.
 */
#include "platform/audio/SoundFile.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/audio/AudioLibrary.h"

namespace platform::audio {

namespace {

// libsndfile reports a failed open through one process-wide error word, and
// the main and loader threads both open sounds.
std::mutex g_OpenMutex;

// Counts this large mean the decoder could not find the end of the data.
constexpr uint64_t kUnknownFrames = uint64_t(1) << 40;

// Only a system error and an unsupported encoding get their own codes; every other open failure
// counts as a format error.
int OpenError(int sndfileError)
{
    switch (sndfileError) {
        case SF_ERR_SYSTEM: return ErrorFileOpen;
        case SF_ERR_UNSUPPORTED_ENCODING: return ErrorCodec;
        default: return ErrorFileFormat;
    }
}

}  // namespace

std::unique_ptr<SoundFile> SoundFile::OpenMemory(Bytes bytes, int& error)
{
    std::unique_ptr<SoundFile> sound(new SoundFile);
    // Null bytes give size 0, which Open rejects with ErrorFileFormat.
    sound->m_Size = bytes ? bytes->size() : 0;
    sound->m_Bytes = std::move(bytes);
    if (!sound->Open(error)) return nullptr;
    return sound;
}

std::unique_ptr<SoundFile> SoundFile::OpenFile(const std::string& path, uint64_t offset, uint64_t length, int& error)
{
    std::unique_ptr<SoundFile> sound(new SoundFile);
    sound->m_File = std::fopen(path.c_str(), "rb");
    // The file is seeked to its end only to learn its size, because every read seeks again on its
    // own.
    if (!sound->m_File || fseeko(sound->m_File, 0, SEEK_END) != 0) {
        error = ErrorFileOpen;
        return nullptr;
    }
    const off_t size = ftello(sound->m_File);
    if (size < 0 || offset > uint64_t(size)) {
        error = ErrorFileOpen;
        return nullptr;
    }
    const uint64_t rest = uint64_t(size) - offset;
    sound->m_Begin = offset;
    // For example, in a 1000-byte file at offset 200, length 0 or 900 gives 800 bytes and length
    // 300 gives 300.
    sound->m_Size = length == 0 ? rest : std::min(length, rest);
    if (!sound->Open(error)) return nullptr;
    return sound;
}

SoundFile::~SoundFile()
{
    if (m_Sound) sf_close(m_Sound);
    if (m_File) std::fclose(m_File);
}

bool SoundFile::Open(int& error)
{
    if (m_Size == 0) {
        error = ErrorFileFormat;
        return false;
    }
    SF_VIRTUAL_IO io{&SoundFile::Length, &SoundFile::SeekBytes, &SoundFile::ReadBytes, &SoundFile::WriteBytes,
                     &SoundFile::Tell};
    // The lock covers both the open and sf_error(nullptr), so another thread's open cannot replace
    // the error in between.
    std::lock_guard<std::mutex> lock(g_OpenMutex);
    m_Sound = sf_open_virtual(&io, SFM_READ, &m_Info, this);
    if (!m_Sound) {
        error = OpenError(sf_error(nullptr));
        return false;
    }
    // m_Sound stays set here, so the destructor closes it when the caller drops the object.
    if (m_Info.samplerate <= 0 || m_Info.channels <= 0) {
        error = ErrorFileFormat;
        return false;
    }
    return true;
}

uint64_t SoundFile::DeclaredFrames() const
{
    // A count of 2^40 or more is reported as 0, meaning unknown.
    return m_Info.frames > 0 && uint64_t(m_Info.frames) < kUnknownFrames ? uint64_t(m_Info.frames) : 0;
}

size_t SoundFile::Read(float* out, size_t count)
{
    // out must hold count * Channels() floats. Mono and stereo decode straight into it.
    if (m_Info.channels <= 2) return size_t(std::max<sf_count_t>(0, sf_readf_float(m_Sound, out, sf_count_t(count))));
    const size_t all = size_t(m_Info.channels);
    // For example, 6 channels and a count of 4096 take 24576 scratch floats, of which only the
    // first two of each frame are copied out.
    m_AllChannels.resize(count * all);
    const sf_count_t read = sf_readf_float(m_Sound, m_AllChannels.data(), sf_count_t(count));
    for (sf_count_t i = 0; i < read; ++i) {
        out[2 * i] = m_AllChannels[size_t(i) * all];
        out[2 * i + 1] = m_AllChannels[size_t(i) * all + 1];
    }
    return size_t(std::max<sf_count_t>(0, read));
}

bool SoundFile::Seek(uint64_t frame)
{
    // Succeeds only when libsndfile lands exactly on the frame asked for.
    return sf_seek(m_Sound, sf_count_t(frame), SEEK_SET) == sf_count_t(frame);
}

bool SoundFile::Damaged() const
{
    return sf_error(m_Sound) != SF_ERR_NO_ERROR;
}

sf_count_t SoundFile::Length(void* self)
{
    return sf_count_t(static_cast<SoundFile*>(self)->m_Size);
}

sf_count_t SoundFile::SeekBytes(sf_count_t offset, int whence, void* self)
{
    auto* sound = static_cast<SoundFile*>(self);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = sf_count_t(sound->m_Position);
    if (whence == SEEK_END) base = sf_count_t(sound->m_Size);
    const sf_count_t target = base + offset;
    if (target < 0) return -1;
    // A target past the end clamps to m_Size, and a negative one fails with -1.
    sound->m_Position = std::min(uint64_t(target), sound->m_Size);
    return sf_count_t(sound->m_Position);
}

sf_count_t SoundFile::ReadBytes(void* out, sf_count_t count, void* self)
{
    auto* sound = static_cast<SoundFile*>(self);
    if (count <= 0) return 0;
    // Reads never go past the window. A file read seeks to m_Begin plus the window position each
    // time, and the position advances only by the bytes actually read.
    const uint64_t wanted = std::min(uint64_t(count), sound->m_Size - sound->m_Position);
    size_t read = 0;
    if (sound->m_Bytes) {
        std::memcpy(out, sound->m_Bytes->data() + sound->m_Position, wanted);
        read = wanted;
    } else if (fseeko(sound->m_File, off_t(sound->m_Begin + sound->m_Position), SEEK_SET) == 0) {
        read = std::fread(out, 1, wanted, sound->m_File);
    }
    sound->m_Position += read;
    return sf_count_t(read);
}

sf_count_t SoundFile::WriteBytes(const void*, sf_count_t, void*)
{
    // Sounds are opened only for reading, so nothing is written.
    return 0;
}

sf_count_t SoundFile::Tell(void* self)
{
    return sf_count_t(static_cast<SoundFile*>(self)->m_Position);
}

}  // namespace platform::audio
