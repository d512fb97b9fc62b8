#include "platform/audio/MixChannel.h"

#include <emmintrin.h>

#include <algorithm>

#include "platform/audio/AudioLibrary.h"

namespace platform::audio {

namespace {

constexpr uint64_t kOne = uint64_t(1) << 32;
constexpr uint64_t kFractionMask = kOne - 1;
constexpr float kFractionScale = 1.0f / 4294967296.0f;

// The two frames that a resampled output frame reads, a and b, for two
// output frames: lanes (a, b) of each side of the first, then of the second.
template <int Channels>
void LoadPair(const float* frames, uint64_t position, uint64_t next, __m128& a, __m128& b)
{
    if (Channels == 2) {
        // A stereo frame and the one after it are one load of four floats.
        const __m128 first = _mm_loadu_ps(frames + (position >> 32) * 2);
        const __m128 second = _mm_loadu_ps(frames + (next >> 32) * 2);
        a = _mm_movelh_ps(first, second);
        b = _mm_movehl_ps(second, first);
    } else {
        // a0 b0 a1 b1, each spread over both sides.
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(frames + (position >> 32)));
        const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(frames + (next >> 32)));
        const __m128 both = _mm_castsi128_ps(_mm_unpacklo_epi64(first, second));
        a = _mm_shuffle_ps(both, both, _MM_SHUFFLE(2, 2, 0, 0));
        b = _mm_shuffle_ps(both, both, _MM_SHUFFLE(3, 3, 1, 1));
    }
}

// out + gain * (a + (b - a) * t) for two output frames.
inline void MixPair(float* out, __m128 gain, __m128 a, __m128 b, __m128 t)
{
    const __m128 mixed = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(gain, mixed)));
}

// Four output frames at a time of a resampled stretch; returns how many it
// did. Each lane computes what the scalar loop computes, with the same
// operations in the same order, so the sums are the same bit for bit. The
// fractions of the four positions are converted in two exact halves of 16
// bits whose sum rounds once, as the conversion of the whole fraction does.
template <int Channels>
size_t ResampleFours(const float* frames, uint64_t position, uint64_t step, size_t count, float* out, float left,
                     float right)
{
    const __m128 gain = _mm_setr_ps(left, right, left, right);
    const uint32_t low = uint32_t(step);
    const __m128i offsets = _mm_setr_epi32(0, int(low), int(2 * low), int(3 * low));
    const __m128i halfMask = _mm_set1_epi32(0xFFFF);
    const __m128 half = _mm_set1_ps(65536.0f), scale = _mm_set1_ps(kFractionScale);
    size_t k = 0;
    for (; k + 4 <= count; k += 4, position += 4 * step) {
        const __m128i fractions = _mm_add_epi32(_mm_set1_epi32(int(uint32_t(position))), offsets);
        const __m128 whole = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 16)), half),
                                        _mm_cvtepi32_ps(_mm_and_si128(fractions, halfMask)));
        const __m128 t = _mm_mul_ps(whole, scale);
        __m128 a, b;
        LoadPair<Channels>(frames, position, position + step, a, b);
        MixPair(out + 2 * k, gain, a, b, _mm_unpacklo_ps(t, t));
        LoadPair<Channels>(frames, position + 2 * step, position + 3 * step, a, b);
        MixPair(out + 2 * k + 4, gain, a, b, _mm_unpackhi_ps(t, t));
    }
    return k;
}

// frames points at frame 0 of the stretch; position is within it. The frame
// after each frame read is in the stretch too.
template <int Channels>
void Resample(const float* frames, uint64_t position, uint64_t step, size_t count, float* out, float left, float right)
{
    if (step == kOne && (position & kFractionMask) == 0) {
        const float* s = frames + (position >> 32) * Channels;
        for (size_t k = 0; k < count; ++k, s += Channels) {
            out[2 * k] += left * s[0];
            out[2 * k + 1] += right * s[Channels - 1];
        }
        return;
    }
    const size_t done = ResampleFours<Channels>(frames, position, step, count, out, left, right);
    position += done * step;
    for (size_t k = done; k < count; ++k, position += step) {
        const float* a = frames + (position >> 32) * Channels;
        const float* b = a + Channels;
        const float t = float(int64_t(position & kFractionMask)) * kFractionScale;
        const float l = a[0] + (b[0] - a[0]) * t;
        const float r = a[Channels - 1] + (b[Channels - 1] - a[Channels - 1]) * t;
        out[2 * k] += left * l;
        out[2 * k + 1] += right * r;
    }
}

}  // namespace

MixChannel::MixChannel(std::shared_ptr<SoundSource> source)
    : m_Source(std::move(source)), m_Frequency(m_Source->Rate()), m_State(kStopped)
{
}

void MixChannel::SetFrequency(uint32_t hz)
{
    m_Frequency = hz == 0 ? m_Source->Rate() : hz;
}

void MixChannel::SetVolume(int volume)
{
    m_Volume = std::clamp(volume, 0, 100);
}

void MixChannel::SetPan(int pan)
{
    m_Pan = std::clamp(pan, -100, 100);
}

bool MixChannel::AtEnd() const
{
    const uint64_t frames = m_Source->Frames();
    return frames != 0 && (m_Position >> 32) >= frames;
}

void MixChannel::Play(bool restart)
{
    if (restart || AtEnd()) m_Position = 0;
    m_State = kPlaying;
}

bool MixChannel::Pause()
{
    if (m_State != kPlaying) return false;
    m_State = kPaused;
    return true;
}

void MixChannel::Stop()
{
    m_State = kStopped;
}

void MixChannel::MixInto(float* out, size_t frames, uint32_t outputRate)
{
    if (m_State != kPlaying || frames == 0) return;
    const uint64_t step = std::max<uint64_t>(1, (uint64_t(m_Frequency) << 32) / outputRate);
    // Gain is linear in volume; pan lowers the far side linearly.
    const float gain = float(m_Volume) / 100.0f;
    const float left = gain * (m_Pan > 0 ? float(100 - m_Pan) / 100.0f : 1.0f);
    const float right = gain * (m_Pan < 0 ? float(100 + m_Pan) / 100.0f : 1.0f);
    const uint32_t channels = m_Source->Channels();

    size_t done = 0;
    while (done < frames) {
        const uint64_t index = m_Position >> 32;
        const SoundSource::Window window = m_Source->At(index);
        if (window.count == 0) {
            const uint64_t length = m_Source->Frames();
            if (m_Loop && length != 0) {
                m_Position %= length << 32;
                continue;
            }
            m_State = kStopped;
            return;
        }
        // The last frame of the sound leads into the first when looping, else into itself.
        float pair[4];
        const float* stretch = window.frames;
        uint64_t usable = window.count - 1;
        if (window.count == 1) {
            const float* next = m_Loop ? m_Source->FirstFrame() : window.frames;
            for (uint32_t c = 0; c < channels; ++c) {
                pair[c] = window.frames[c];
                pair[channels + c] = next[c];
            }
            stretch = pair;
            usable = 1;
        }
        const uint64_t offset = m_Position - (index << 32);
        const uint64_t limit = usable << 32;
        const size_t count = size_t(std::min<uint64_t>(frames - done, (limit - offset + step - 1) / step));
        if (channels == 2) Resample<2>(stretch, offset, step, count, out + 2 * done, left, right);
        else Resample<1>(stretch, offset, step, count, out + 2 * done, left, right);
        m_Position += count * step;
        done += count;
    }
    // A channel whose last frame went out is no longer active.
    if (!m_Loop && m_Source->At(m_Position >> 32).count == 0) m_State = kStopped;
}

}  // namespace platform::audio
