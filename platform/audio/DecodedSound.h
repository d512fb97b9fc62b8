#pragma once
// A sound decoded whole into float frames. Channels playing the same bytes
// share one decoding while any of them holds it.
#include <memory>

#include "platform/audio/SoundFile.h"
#include "platform/audio/SoundSource.h"

namespace platform::audio {

class DecodedSound : public SoundSource {
public:
    // The decoding of exactly these bytes that a channel still holds, or null.
    static std::shared_ptr<DecodedSound> Find(const uint8_t* data, size_t size);
    // Decodes the whole sound opened over bytes and offers it to Find; null
    // with an ErrorCode when the data is damaged or holds no frame.
    static std::shared_ptr<DecodedSound> Decode(SoundFile& file, SoundFile::Bytes bytes, int& error);

    uint64_t Frames() const override { return m_Frames; }
    Window At(uint64_t frame) override;

private:
    // Leaves the samples it makes uninitialised: the decoder writes each one kept.
    template <class T>
    struct Uninitialised : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = Uninitialised<U>;
        };
        Uninitialised() = default;
        template <class U>
        Uninitialised(const Uninitialised<U>&) noexcept
        {
        }
        template <class U>
        void construct(U* at) noexcept
        {
            ::new (static_cast<void*>(at)) U;
        }
    };

    SoundFile::Bytes m_Bytes;
    std::vector<float, Uninitialised<float>> m_Samples;
    uint64_t m_Frames = 0;
};

}  // namespace platform::audio
