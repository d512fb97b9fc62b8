/*
 * Picks the audio library: the SDL mixer when its output starts, otherwise the silent library that
 * fails every call.
 */
#include "platform/audio/AudioLibrary.h"

#include "platform/audio/AbsentAudio.h"
#include "platform/audio/Mixer.h"

namespace platform::audio {

std::unique_ptr<AudioLibrary> LoadAudioLibrary()
{
    auto mixer = std::make_unique<Mixer>();
    if (mixer->StartOutput()) return mixer;
    return std::make_unique<AbsentAudio>();
}

}  // namespace platform::audio
