/*
 * Decodes a whole sound into float frames and shares each decoding among channels that play
 * identical bytes. A cache keyed by a hash of the bytes holds weak pointers, so a decoding lives
 * only while some channel holds it. Find compares the full bytes under the cache mutex to rule out
 * hash collisions, and Decode adds each finished sound to the cache.
 */
#include "platform/audio/DecodedSound.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/audio/AudioLibrary.h"

namespace platform::audio {

namespace {

std::mutex g_CacheMutex;
// Entries are weak, so the cache never keeps a sound alive. Several entries can share one hash,
// and dead entries stay until the next Decode sweeps them out.
std::unordered_multimap<size_t, std::weak_ptr<DecodedSound>> g_Cache;

size_t HashOf(const uint8_t* data, size_t size)
{
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Frames read per call once the declared length is used up, and also the size of the surplus that
// triggers shrinking.
constexpr size_t kReadFrames = 16384;

}  // namespace

std::shared_ptr<DecodedSound> DecodedSound::Find(const uint8_t* data, size_t size)
{
    // The hash is computed before the lock is taken, so hashing a large buffer does not hold up
    // other threads.
    const size_t hash = HashOf(data, size);
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    const auto range = g_Cache.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        std::shared_ptr<DecodedSound> sound = it->second.lock();
        if (sound && sound->m_Bytes->size() == size && std::memcmp(sound->m_Bytes->data(), data, size) == 0)
            return sound;
    }
    return nullptr;
}

std::shared_ptr<DecodedSound> DecodedSound::Decode(SoundFile& file, SoundFile::Bytes bytes, int& error)
{
    auto sound = std::make_shared<DecodedSound>();
    sound->m_Rate = file.Rate();
    sound->m_Channels = file.Channels();
    const size_t channels = sound->m_Channels;
    auto& samples = sound->m_Samples;
    // The declared length is read in one block; a file that holds more grows
    // it, one that holds less gives the rest back.
    const size_t declared = size_t(file.DeclaredFrames());
    samples.resize(declared * channels);
    size_t frames = 0;
    for (;;) {
        // Example: with 20000 frames declared, the reads ask for 16384 frames and then 3616. After
        // the declared length, each read asks for 16384 frames.
        const size_t want = frames < declared ? std::min(kReadFrames, declared - frames) : kReadFrames;
        if ((frames + want) * channels > samples.size()) samples.resize((frames + want) * channels);
        const size_t read = file.Read(samples.data() + frames * channels, want);
        frames += read;
        if (read < want) break;
        if (frames == declared) {
            // Whether the file ends where it said, without growing the block to find out.
            float probe[2];
            // If the probe frame exists, the buffer grows by one block and the probe becomes the
            // next frame, so no sample is lost.
            if (file.Read(probe, 1) == 0) break;
            samples.resize((frames + kReadFrames) * channels);
            std::copy(probe, probe + channels, samples.begin() + std::ptrdiff_t(frames * channels));
            ++frames;
        }
    }
    samples.resize(frames * channels);
    // Memory is returned only when at least one read block of capacity is unused.
    if (samples.capacity() - samples.size() >= kReadFrames * channels) samples.shrink_to_fit();
    if (frames == 0 || file.Damaged()) {
        error = ErrorFileFormat;
        return nullptr;
    }
    sound->m_Frames = frames;
    sound->m_First[0] = samples[0];
    // For mono, both entries hold the same sample, because channels - 1 is 0.
    sound->m_First[1] = samples[channels - 1];
    sound->m_Bytes = std::move(bytes);

    const size_t hash = HashOf(sound->m_Bytes->data(), sound->m_Bytes->size());
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    // Every insert first removes the entries of sounds that no channel holds any more.
    for (auto it = g_Cache.begin(); it != g_Cache.end();) it = it->second.expired() ? g_Cache.erase(it) : std::next(it);
    g_Cache.emplace(hash, sound);
    return sound;
}

SoundSource::Window DecodedSound::At(uint64_t frame)
{
    // Past the end, the window is empty; otherwise it runs from this frame to the last one.
    if (frame >= m_Frames) return {};
    return {m_Samples.data() + frame * m_Channels, m_Frames - frame};
}

}  // namespace platform::audio
