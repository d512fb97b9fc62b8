#pragma once
// An audio library for tests: records every call with its arguments and
// plays nothing. Every call succeeds; streams take the format the test set
// last (44100 Hz stereo, one second by default). A test can end a channel or
// make the next stream creations fail.
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/AudioLibrary.h"

namespace platform::audio {

class RecordingAudio : public AudioLibrary {
public:
    enum class Call {
        Init,
        Stop,
        Free,
        CreateStream,
        LastError,
        GetInfo,
        GetLength,
        BytesToSeconds,
        GetAttributes,
        SetAttributes,
        SetFlags,
        Play,
        Pause,
        StopChannel,
        IsActive,
        FreeStream
    };

    struct Record {
        Call call = Call::Init;
        Handle handle = 0;           // the channel, or the stream created
        int device = 0;              // Init
        bool memory = false;         // CreateStream
        const void* data = nullptr;  // CreateStream from memory
        std::wstring path;           // CreateStream from a file
        uint64_t offset = 0;
        uint64_t length = 0;  // CreateStream; the bytes of BytesToSeconds
        uint32_t flags = 0;   // Init, CreateStream, SetFlags
        int frequency = 0;    // Init, SetAttributes
        int volume = 0;
        int pan = 0;
        bool restart = false;  // Play
    };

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

    // The format of the streams created from now on.
    void SetStreamFormat(uint32_t rate, uint32_t channels, uint64_t frames);
    // The channel stops as if it had played to its end.
    void EndChannel(Handle handle);
    // The next count stream creations fail with the error code.
    void FailStreams(int error, int count = 1);

    std::vector<Record> Records() const;
    std::vector<Record> RecordsOf(Call call) const;
    void ClearRecords();

private:
    struct Stream {
        uint32_t rate = 44100;
        uint32_t channels = 2;
        uint64_t frames = 44100;
        uint32_t frequency = 44100;
        int volume = 100;
        int pan = 0;
        uint32_t flags = 0;
        uint32_t state = kStopped;
        bool freed = false;
    };

    Stream* Find(Handle handle);

    mutable std::mutex m_Mutex;
    std::vector<Record> m_Records;
    std::vector<Stream> m_Streams;  // handle - 1
    Stream m_Format;
    int m_FailError = ErrorNone;
    int m_FailCount = 0;
    int m_LastError = ErrorNone;
};

}  // namespace platform::audio
