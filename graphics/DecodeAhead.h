#pragma once
// Pictures decoded ahead of a load on helper threads. A load walks its
// elements one after another; the helpers decode the pictures they name, in
// the walk's order, into buffers of their own, and the load takes each one
// when it reaches it (one no helper has begun by then is decoded there and
// then). A picture that cannot be decoded without a word (see DecodeQuietly)
// is left to the load, which decodes and reports it as without helpers.
//
// What the helpers hold is bounded, so that a load with them takes at most
// that much more memory than without: the files they read, the pictures they
// decode (each counted from its header's size before its block is taken),
// those decoded and not given back yet, and the blocks kept for reuse.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "graphics/ImageBuffer.h"

namespace vorn::misc::imagelib {

class CDecodeAhead {
public:
    static constexpr size_t kDefaultMaxHeldBytes = size_t(64) << 20;

    // Up to helpers threads decode the files in this order (a file listed
    // twice counts once), holding at most maxHeldBytes at once. A picture
    // that needs more on its own is left to the load, which decodes it
    // straight into its surface.
    CDecodeAhead(const std::vector<std::wstring>& files, unsigned helpers, size_t maxHeldBytes = kDefaultMaxHeldBytes);
    // Lets each helper end the picture it decodes, and joins them.
    ~CDecodeAhead();
    CDecodeAhead(const CDecodeAhead&) = delete;
    CDecodeAhead& operator=(const CDecodeAhead&) = delete;

    // True with the file's picture in image, once its helper has decoded it
    // (or decoded here when no helper has it under way and there is room for
    // it now); false when the file is not listed, was asked for before,
    // cannot be decoded quietly or finds no room: the caller then decodes it
    // itself. A taken picture counts against the bound until it is given back.
    bool Take(const std::wstring& file, ImageBuffer& image);
    // A taken picture's block, for a later picture of the helpers.
    void GiveBack(ImageBuffer&& image);

    size_t HelperCount() const { return m_Helpers.size(); }
    // The most the helpers held at once so far, as the bound counts it.
    size_t PeakHeldBytes();

private:
    // Reading: a helper has it and may wait for room, which a load that asks
    // for it does not wait for. Decoding: all it needs is held; it ends
    // without waiting.
    enum class State { Waiting, Reading, Decoding, Decoded, Left };
    struct Picture {
        std::wstring file;
        State state = State::Waiting;
        bool stalled = false;  // its helper waits for room
        ImageBuffer image;
    };
    // What one decode holds, as counted in m_HeldBytes: the file read whole,
    // and the block the picture is decoded into.
    struct Holding {
        size_t file = 0;
        size_t block = 0;
    };

    void Help();
    // Decodes the picture into image, holding what it takes against the
    // bound. A helper waits for room; the load, which decodes here a picture
    // no helper has under way, does not. The lock is held on entry and on
    // return, not while decoding.
    bool Decode(std::unique_lock<std::mutex>& lock, Picture& picture, ImageBuffer& image, bool helper);
    // Adds bytes to a part of what the decode holds once there is room for
    // them (the blocks kept for reuse go first); false when the picture is
    // past the bound on its own, the helpers stop, the load takes a helper's
    // picture over, or the load finds no room.
    bool MakeRoom(std::unique_lock<std::mutex>& lock, Picture& picture, bool helper, Holding& holding, size_t& part,
                  size_t bytes);
    // A block kept for reuse, or an empty buffer.
    ImageBuffer SpareBlock();
    // A block that no picture holds: kept for reuse while there are fewer
    // than helpers, else freed and no longer counted.
    void KeepOrFree(ImageBuffer&& image);

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    // Sized once: a helper keeps a reference to its picture outside the lock.
    std::vector<Picture> m_Pictures;
    // The pictures not asked for yet, by file.
    std::unordered_map<std::wstring, size_t> m_Waiting;
    size_t m_Next = 0;  // the first picture no helper has taken up
    const size_t m_MaxHeldBytes;
    size_t m_HeldBytes = 0;
    size_t m_PeakHeldBytes = 0;
    size_t m_TakenBytes = 0;  // of the pictures taken and not given back
    std::vector<ImageBuffer> m_Spare;
    size_t m_KeptBlocks = 0;  // the most in m_Spare: one a helper
    bool m_Stop = false;
    std::vector<std::thread> m_Helpers;
};

}  // namespace vorn::misc::imagelib
