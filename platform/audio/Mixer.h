#pragma once
// The audio library of the engine: decodes sounds through libsndfile and
// mixes every playing channel into 32-bit float stereo, resampling linearly
// where a channel's frequency differs from the output rate. Output goes to an
// SDL2 audio device (SDL's dummy driver when no other works, so sounds still
// progress and end in real time); on the "no sound" device the caller pulls
// the mix. Every call is safe from any thread, the device's included.
#include <map>
#include <memory>
#include <mutex>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/MixChannel.h"

namespace platform::audio {

class Mixer : public AudioLibrary {
public:
    static constexpr uint32_t kDefaultRate = 44100;

    Mixer() = default;
    ~Mixer() override;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Starts SDL's audio: the driver SDL picks, else the dummy one. False when
    // neither starts. Init starts it too; the loader asks first.
    bool StartOutput();

    bool Init(int device, uint32_t frequency, uint32_t flags) override;
    bool Stop() override;
    bool Free() override;
    Handle CreateStream(bool memory, const void* file, uint64_t offset, uint64_t length, uint32_t flags) override;
    int LastError() override;
    bool GetInfo(Handle handle, ChannelInfo* info) override;
    uint64_t GetLength(Handle handle) override;
    double BytesToSeconds(Handle handle, uint64_t bytes) override;
    bool GetAttributes(Handle handle, uint32_t* frequency, int* volume, int* pan) override;
    bool SetAttributes(Handle handle, int frequency, int volume, int pan) override;
    bool SetFlags(Handle handle, uint32_t flags) override;
    bool Play(Handle handle, bool restart) override;
    bool Pause(Handle handle) override;
    bool StopChannel(Handle handle) override;
    uint32_t IsActive(Handle handle) override;
    bool FreeStream(Handle handle) override;

    // Writes the next frames of the mix to out (interleaved stereo, clipped
    // to ±1) and advances every playing channel, as the device does.
    void Pull(float* out, size_t frames);
    uint32_t OutputRate() const;

private:
    static void OnDevice(void* self, uint8_t* stream, int bytes);
    std::shared_ptr<SoundSource> OpenMemory(const void* data, uint64_t length, int& error);
    MixChannel* Find(Handle handle);
    bool StartDummyOutput();
    void StopOutput();

    mutable std::mutex m_Mutex;
    std::map<Handle, std::unique_ptr<MixChannel>> m_Channels;
    Handle m_LastHandle = 0;
    bool m_Initialised = false;
    uint32_t m_OutputRate = kDefaultRate;
    uint32_t m_Device = 0;

    // Main thread only.
    bool m_OutputStarted = false;
};

}  // namespace platform::audio
