/*
 * Declares AbsentAudio, an AudioLibrary whose sixteen overrides ignore their arguments.
 * LoadAudioLibrary returns it when the mixer's SDL output cannot start, so the audio manager
 * drives the same interface and the game runs without sound.
 */
#pragma once
// The library when no audio can start: every call does nothing and returns 0.
#include "platform/audio/AudioLibrary.h"

namespace platform::audio {

class AbsentAudio : public AudioLibrary {
public:
    bool Init(int device, uint32_t frequency, uint32_t flags) override;
    bool Stop() override;
    bool Free() override;
    // Returns handle 0, which the contract never gives to a real stream, so every stream the
    // manager asks for fails.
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
};

}  // namespace platform::audio
