/*
 * Encodes a SoundBuffer into bytes held in memory, using libsndfile's virtual I/O callbacks over a
 * growing MemoryFile. Encode opens a writer on those callbacks and may set the encoding quality.
 * It then writes every frame and closes the writer; if any step fails, it returns an empty vector.
 * For Ogg output, SetOggSerial then walks the finished pages, overwrites each serial number and
 * recomputes each checksum, so the bytes depend only on the samples and settings.
 */
#include "tools/vorn-sounds/SoundEncoding.h"

#include <sndfile.h>
#include <algorithm>
#include <cstring>

namespace vorn::sounds {

namespace {

// A growing file in memory behind libsndfile's virtual I/O.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t Length(void* user)
{
    return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // SEEK_SET and any unknown whence both count from 0.
    const sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? Length(user) : 0;
    // Seeking before the start fails, but seeking past the end is allowed; a later Write fills the
    // gap.
    if (base + offset < 0) return -1;
    file->position = base + offset;
    return file->position;
}

sf_count_t Read(void* data, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // The position may lie beyond the end after a seek, so the available count is clamped to 0.
    const sf_count_t available = std::max<sf_count_t>(0, Length(user) - file->position);
    const sf_count_t read = std::min(count, available);
    if (read > 0) std::memcpy(data, file->bytes.data() + file->position, size_t(read));
    file->position += read;
    return read;
}

sf_count_t Write(const void* data, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const size_t end = size_t(file->position + count);
    // Growing the vector zero-fills any gap left by an earlier seek past the end.
    if (end > file->bytes.size()) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, data, size_t(count));
    file->position += count;
    return count;
}

sf_count_t Tell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

std::vector<uint8_t> Encode(const SoundBuffer& sound, int format, const double* quality)
{
    if (sound.channels == 0 || sound.samples.empty()) return {};
    SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = int(sound.rate);
    info.channels = int(sound.channels);
    info.format = format;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!out) return {};
    bool ok = true;
    if (quality) {
        double value = *quality;
        ok = sf_command(out, SFC_SET_VBR_ENCODING_QUALITY, &value, sizeof value) == SF_TRUE;
    }
    const auto frames = sf_count_t(sound.Frames());
    ok = ok && sf_writef_float(out, sound.samples.data(), frames) == frames;
    // The writer is closed even when an earlier step failed, and a failed close also fails the
    // encode.
    ok = sf_close(out) == 0 && ok;
    return ok ? std::move(file.bytes) : std::vector<uint8_t>();
}

// The page checksum: CRC-32 with the polynomial 0x04C11DB7, not reflected, starting at 0.
uint32_t OggCrc(const uint8_t* data, size_t size)
{
    // The table is built once, on the first call.
    static const auto table = [] {
        std::vector<uint32_t> entries(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            entries[i] = r;
        }
        return entries;
    }();
    uint32_t crc = 0;
    // Processes the input one byte at a time, most significant bit first, matching the unreflected
    // polynomial.
    for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

void PutLittleEndian32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodeWav16(const SoundBuffer& sound)
{
    return Encode(sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr);
}

std::vector<uint8_t> EncodeOggVorbis(const SoundBuffer& sound, double quality, uint32_t serial)
{
    std::vector<uint8_t> bytes = Encode(sound, SF_FORMAT_OGG | SF_FORMAT_VORBIS, &quality);
    if (!SetOggSerial(bytes, serial)) return {};
    return bytes;
}

bool SetOggSerial(std::vector<uint8_t>& bytes, uint32_t serial)
{
    constexpr size_t kHeader = 27;
    size_t page = 0;
    while (page < bytes.size()) {
        if (bytes.size() - page < kHeader || std::memcmp(&bytes[page], "OggS", 4) != 0) return false;
        // Byte 26 of the 27-byte header is the number of lacing values that follow it.
        const size_t segments = bytes[page + 26];
        if (bytes.size() - page < kHeader + segments) return false;
        size_t size = kHeader + segments;
        // The page size is the header, plus the lacing table, plus the sum of the lacing values.
        // For example, values 255, 255 and 10 give 27+3+520 = 550 bytes.
        for (size_t i = 0; i < segments; ++i) size += bytes[page + kHeader + i];
        if (bytes.size() - page < size) return false;
        PutLittleEndian32(&bytes[page + 14], serial);
        // The checksum field at offset 22 must be zero while the page CRC is computed over the
        // whole page.
        PutLittleEndian32(&bytes[page + 22], 0);
        PutLittleEndian32(&bytes[page + 22], OggCrc(&bytes[page], size));
        page += size;
    }
    // Empty input counts as failure, so a failed Vorbis encode stays empty.
    return page != 0;
}

}  // namespace vorn::sounds
