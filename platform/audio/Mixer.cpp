/*
 * Mixes sound streams in software and sends the result to an SDL audio device, implementing the
 * AudioLibrary contract. Each handle maps to a MixChannel in m_Channels. API calls and the device
 * callback (OnDevice, then Pull) both take m_Mutex, so every change to a channel happens between
 * two mixes. Init must come before the other calls. It opens the device, or none for the no-sound
 * device, where Pull is called directly. Free closes the device and drops every channel. New
 * streams are decoded outside the mutex, and each call leaves its result code in a per-thread
 * variable that LastError reads.
 */
#include "platform/audio/Mixer.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/DecodedSound.h"
#include "platform/audio/StreamDecoder.h"
#include "platform/system/Path.h"

namespace platform::audio {

namespace {

// Each thread reads the code of its own last call.
thread_local int t_LastError = ErrorNone;

// A sound from memory up to this many samples is decoded whole and shared;
// a longer one is decoded as it plays.
constexpr uint64_t kMaxDecodedSamples = uint64_t(1) << 22;

// A positive frequency passed to SetAttributes is clamped to this range.
constexpr int kMinFrequency = 1;
constexpr int kMaxFrequency = 1000000;

template <typename T>
T Fail(int code, T result)
{
    t_LastError = code;
    return result;
}

template <typename T>
T Succeed(T result)
{
    t_LastError = ErrorNone;
    return result;
}

}  // namespace

Mixer::~Mixer()
{
    // Free fails with ErrorInit when the mixer is not initialised; that case is harmless here.
    Free();
    StopOutput();
}

bool Mixer::StartOutput()
{
    if (m_OutputStarted) return true;
    // Tries the platform's default audio driver first, then falls back to SDL's dummy driver.
    m_OutputStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 || StartDummyOutput();
    return m_OutputStarted;
}

bool Mixer::StartDummyOutput()
{
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The hint is cleared after starting, so a later start is not forced onto the dummy driver.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return started;
}

void Mixer::StopOutput()
{
    if (!m_OutputStarted) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_OutputStarted = false;
}

bool Mixer::Init(int device, uint32_t frequency, uint32_t flags)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The lock is released before the device is opened, because the device callback takes the
        // same mutex.
        if (m_Initialised) return Fail(ErrorAlready, false);
    }
    const uint32_t rate = frequency != 0 ? frequency : kDefaultRate;
    SDL_AudioDeviceID opened = 0;
    if (device != kNoSoundDevice) {
        SDL_AudioSpec wanted{};
        wanted.freq = int(rate);
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = &Mixer::OnDevice;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        if (StartOutput()) opened = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        const char* driver = SDL_GetCurrentAudioDriver();
        // When the real driver cannot open a device, the subsystem restarts on the dummy driver.
        // This is not retried when the dummy driver is already running.
        if (opened == 0 && !(driver && std::strcmp(driver, "dummy") == 0)) {
            StopOutput();
            m_OutputStarted = StartDummyOutput();
            if (m_OutputStarted) opened = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        }
        if (opened == 0) {
            StopOutput();
            return Fail(ErrorDriver, false);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Initialised = true;
        m_OutputRate = rate;
        m_Device = opened;
    }
    // The device opens paused and is started only after m_OutputRate is set, so the first callback
    // mixes at the right rate.
    if (opened != 0) SDL_PauseAudioDevice(opened, 0);
    return Succeed(true);
}

bool Mixer::Stop()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Initialised) return Fail(ErrorInit, false);
    // Stop pauses every channel but keeps the device open and the channels alive.
    for (auto& entry : m_Channels) entry.second->Pause();
    return Succeed(true);
}

bool Mixer::Free()
{
    // The channels are moved out under the lock and destroyed when the function returns, after the
    // device is closed and the lock is released.
    std::map<Handle, std::unique_ptr<MixChannel>> channels;
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Initialised) return Fail(ErrorInit, false);
        m_Initialised = false;
        channels.swap(m_Channels);
        device = m_Device;
        m_Device = 0;
    }
    // Closing waits for the device's callback, which takes the mutex.
    if (device != 0) SDL_CloseAudioDevice(device);
    return Succeed(true);
}

std::shared_ptr<SoundSource> Mixer::OpenMemory(const void* data, uint64_t length, int& error)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A decoding that a live channel already holds is reused without copying or decoding again.
    if (std::shared_ptr<DecodedSound> shared = DecodedSound::Find(bytes, size_t(length))) return shared;
    // The stream keeps its own copy: the caller's bytes may go away.
    auto copy = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + length);
    std::unique_ptr<SoundFile> file = SoundFile::OpenMemory(copy, error);
    if (!file) return nullptr;
    const uint64_t frames = file->DeclaredFrames();
    // Example: the limit is 4194304 samples, so a stereo sound of up to 2097152 frames is decoded
    // whole. A sound with no declared length (0) is always streamed.
    if (frames != 0 && frames * file->Channels() <= kMaxDecodedSamples)
        return DecodedSound::Decode(*file, std::move(copy), error);
    return StreamDecoder::Open(std::move(file), error);
}

Handle Mixer::CreateStream(bool memory, const void* file, uint64_t offset, uint64_t length, uint32_t flags)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // This first check is made before the costly open and decode.
        if (!m_Initialised) return Fail(ErrorInit, Handle(0));
    }
    // A null file, or memory of length 0, fails with ErrorIllegalParam.
    if (!file || (memory && length == 0)) return Fail(ErrorIllegalParam, Handle(0));
    // Decoding happens outside the lock: the device keeps mixing meanwhile.
    int error = ErrorUnknown;
    std::shared_ptr<SoundSource> source;
    if (memory) {
        source = OpenMemory(file, length, error);
    } else {
        const std::string path = (flags & kWidePathFlag) ? NativePath(static_cast<const wchar_t*>(file))
                                                         : ResolvePath(static_cast<const char*>(file));
        if (std::unique_ptr<SoundFile> sound = SoundFile::OpenFile(path, offset, length, error))
            source = StreamDecoder::Open(std::move(sound), error);
    }
    if (!source) return Fail(error, Handle(0));

    auto channel = std::make_unique<MixChannel>(std::move(source));
    channel->SetLoop((flags & kLoopFlag) != 0);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Checked again because Free may have run while the stream was being decoded.
    if (!m_Initialised) return Fail(ErrorInit, Handle(0));
    do {
        ++m_LastHandle;
    } while (m_LastHandle == 0 || m_Channels.count(m_LastHandle) != 0);
    m_Channels.emplace(m_LastHandle, std::move(channel));
    return Succeed(m_LastHandle);
}

int Mixer::LastError()
{
    return t_LastError;
}

MixChannel* Mixer::Find(Handle handle)
{
    // The caller must hold m_Mutex. On a miss, the code is ErrorInit once Free has run, and
    // ErrorHandle otherwise.
    const auto it = m_Channels.find(handle);
    if (it == m_Channels.end()) {
        t_LastError = m_Initialised ? ErrorHandle : ErrorInit;
        return nullptr;
    }
    t_LastError = ErrorNone;
    return it->second.get();
}

bool Mixer::GetInfo(Handle handle, ChannelInfo* info)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    if (!channel) return false;
    if (!info) return Fail(ErrorIllegalParam, false);
    info->frequency = channel->Source().Rate();
    info->channels = channel->Source().Channels();
    info->flags = channel->Loops() ? kLoopFlag : 0;
    return true;
}

uint64_t Mixer::GetLength(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    if (!channel) return 0;
    // Example: 44100 stereo frames give 44100 * 2 * 4 = 352800 bytes.
    return channel->Source().Frames() * channel->Source().Channels() * sizeof(float);
}

double Mixer::BytesToSeconds(Handle handle, uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    if (!channel) return 0;
    const SoundSource& source = channel->Source();
    // Uses the source's own rate, not a frequency set on the channel. Example: 352800 bytes of a
    // 44100 Hz stereo sound give 1.0 second.
    return double(bytes) / (double(source.Rate()) * source.Channels() * sizeof(float));
}

bool Mixer::GetAttributes(Handle handle, uint32_t* frequency, int* volume, int* pan)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    if (!channel) return false;
    if (frequency) *frequency = channel->Frequency();
    if (volume) *volume = channel->Volume();
    if (pan) *pan = channel->Pan();
    return true;
}

bool Mixer::SetAttributes(Handle handle, int frequency, int volume, int pan)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    if (!channel) return false;
    // A negative frequency, such as kKeepFrequency, changes nothing. 0 returns to the sound's own
    // rate.
    if (frequency == 0) channel->SetFrequency(0);
    if (frequency > 0) channel->SetFrequency(uint32_t(std::clamp(frequency, kMinFrequency, kMaxFrequency)));
    // Any other volume or pan is clamped by the channel. Example: a volume of -5 becomes 0.
    if (volume != kKeepVolume) channel->SetVolume(volume);
    if (pan != kKeepPan) channel->SetPan(pan);
    return true;
}

bool Mixer::SetFlags(Handle handle, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    if (!channel) return false;
    channel->SetLoop((flags & kLoopFlag) != 0);
    return true;
}

bool Mixer::Play(Handle handle, bool restart)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    if (!channel) return false;
    channel->Play(restart);
    return true;
}

bool Mixer::Pause(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    if (!channel) return false;
    // Pausing a channel that is not playing fails with ErrorNotPlaying.
    return channel->Pause() ? true : Fail(ErrorNotPlaying, false);
}

bool Mixer::StopChannel(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    if (!channel) return false;
    channel->Stop();
    return true;
}

uint32_t Mixer::IsActive(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MixChannel* channel = Find(handle);
    return channel ? channel->State() : kStopped;
}

bool Mixer::FreeStream(Handle handle)
{
    // freed is declared before the lock, so the channel and its source are destroyed after the
    // mutex is released.
    std::unique_ptr<MixChannel> freed;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Channels.find(handle);
    if (it == m_Channels.end()) return Fail(m_Initialised ? ErrorHandle : ErrorInit, false);
    freed = std::move(it->second);
    m_Channels.erase(it);
    return Succeed(true);
}

void Mixer::Pull(float* out, size_t frames)
{
    // The buffer starts at zero because each channel adds to it.
    std::fill(out, out + 2 * frames, 0.0f);
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& entry : m_Channels) entry.second->MixInto(out, frames, m_OutputRate);
    // The sum of the channels is clamped to the float sample range -1 to 1.
    for (size_t i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

uint32_t Mixer::OutputRate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OutputRate;
}

void Mixer::OnDevice(void* self, uint8_t* stream, int bytes)
{
    // Example: 8192 bytes of interleaved stereo floats are 8192 / 8 = 1024 frames.
    static_cast<Mixer*>(self)->Pull(reinterpret_cast<float*>(stream), size_t(bytes) / (2 * sizeof(float)));
}

}  // namespace platform::audio
