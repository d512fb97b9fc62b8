#pragma once
// The audio library the audio manager drives: the sixteen calls it makes,
// with the contract it relies on. A stream is its own channel; handles are
// never 0. A failed call returns 0 (false, no handle) and leaves a code that
// LastError reads on the same thread.
#include <cstdint>
#include <memory>

namespace platform::audio {

using Handle = uint32_t;

// SetFlags and CreateStream: the channel starts over at its end instead of ending.
constexpr uint32_t kLoopFlag = 4;
// CreateStream: the path is a wide string (wchar_t*); without it, a UTF-8 char*.
constexpr uint32_t kWidePathFlag = 0x80000000u;

// IsActive.
constexpr uint32_t kStopped = 0;
constexpr uint32_t kPlaying = 1;
constexpr uint32_t kPaused = 3;

// SetAttributes: leave that attribute as it is. A frequency of 0 is the stream's own rate.
constexpr int kKeepFrequency = -1;
constexpr int kKeepVolume = -1;
constexpr int kKeepPan = -101;

// Init: the "no sound" device; the mix advances only when it is pulled.
constexpr int kNoSoundDevice = 0;

enum ErrorCode : int {
    ErrorNone = 0,
    ErrorMemory = 1,
    ErrorFileOpen = 2,
    ErrorDriver = 3,
    ErrorHandle = 5,
    ErrorInit = 8,
    ErrorAlready = 14,
    ErrorIllegalParam = 20,
    ErrorNotPlaying = 24,
    ErrorFileFormat = 41,
    ErrorCodec = 44,
    ErrorUnknown = -1,
};

struct ChannelInfo {
    uint32_t frequency = 0;  // the stream's own sample rate in Hz; the manager reads this first field
    uint32_t channels = 0;
    uint32_t flags = 0;
};

class AudioLibrary {
public:
    virtual ~AudioLibrary() = default;

    virtual bool Init(int device, uint32_t frequency, uint32_t flags) = 0;
    virtual bool Stop() = 0;
    virtual bool Free() = 0;
    // memory: file points at length bytes (offset unused). Otherwise file is a
    // path (see kWidePathFlag); the stream covers length bytes from offset, 0 to the end.
    virtual Handle CreateStream(bool memory, const void* file, uint64_t offset, uint64_t length, uint32_t flags) = 0;
    virtual int LastError() = 0;
    virtual bool GetInfo(Handle handle, ChannelInfo* info) = 0;
    // Bytes of the stream as 32-bit float samples in its own channel count.
    virtual uint64_t GetLength(Handle handle) = 0;
    virtual double BytesToSeconds(Handle handle, uint64_t bytes) = 0;
    // Any pointer may be null.
    virtual bool GetAttributes(Handle handle, uint32_t* frequency, int* volume, int* pan) = 0;
    // Volume 0..100, pan -100 (left) .. 100 (right); values outside are clamped.
    virtual bool SetAttributes(Handle handle, int frequency, int volume, int pan) = 0;
    virtual bool SetFlags(Handle handle, uint32_t flags) = 0;
    // restart: from the beginning; otherwise resume where the channel is.
    virtual bool Play(Handle handle, bool restart) = 0;
    virtual bool Pause(Handle handle) = 0;
    virtual bool StopChannel(Handle handle) = 0;
    virtual uint32_t IsActive(Handle handle) = 0;
    virtual bool FreeStream(Handle handle) = 0;
};

// The mixer when SDL audio starts (its own driver, else the dummy one);
// otherwise the absent library, with which the game runs silent.
std::unique_ptr<AudioLibrary> LoadAudioLibrary();

}  // namespace platform::audio
