#pragma once
// Sound files in memory through libsndfile with fixed settings, so the same
// samples give the same bytes.
#include <cstdint>
#include <vector>

#include "tools/vorn-sounds/SoundBuffer.h"

namespace vorn::sounds {

// 16-bit PCM WAV. Empty on failure.
std::vector<uint8_t> EncodeWav16(const SoundBuffer& sound);
// Ogg Vorbis at a quality of 0..1. Every page carries the given stream serial
// number instead of the random one the writer picks. Empty on failure.
std::vector<uint8_t> EncodeOggVorbis(const SoundBuffer& sound, double quality, uint32_t serial);

// Sets the serial number of every Ogg page and recomputes its checksum. False
// when the bytes are not a sequence of whole Ogg pages.
bool SetOggSerial(std::vector<uint8_t>& bytes, uint32_t serial);

}  // namespace vorn::sounds
