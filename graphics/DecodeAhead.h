#pragma once
// Pictures decoded ahead of a load on helper threads. A load walks its
// elements one after another; the helpers decode the pictures they name, in
// the walk's order, into buffers of their own, and the load takes each one
// when it reaches it (one no helper has begun by then is decoded there and
// then). A picture that cannot be decoded without a word (see DecodeQuietly)
// is left to the load, which decodes and reports it as without helpers.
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
    // Up to helpers threads decode the files in this order (a file listed
    // twice counts once).
    CDecodeAhead(const std::vector<std::wstring>& files, unsigned helpers);
    // Lets each helper end the picture it decodes, and joins them.
    ~CDecodeAhead();
    CDecodeAhead(const CDecodeAhead&) = delete;
    CDecodeAhead& operator=(const CDecodeAhead&) = delete;

    // True with the file's picture in image, once its helper has decoded it
    // (or decoded here when no helper has begun it); false when the file is
    // not listed, was asked for before or cannot be decoded quietly: the
    // caller then decodes it itself.
    bool Take(const std::wstring& file, ImageBuffer& image);
    // A taken picture's block, for a later picture of the helpers.
    void GiveBack(ImageBuffer&& image);

    size_t HelperCount() const { return m_Helpers.size(); }

private:
    enum class State { Waiting, Decoding, Decoded, Left };
    struct Picture {
        std::wstring file;
        State state = State::Waiting;
        ImageBuffer image;
    };

    void Help();

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    // Sized once: a helper keeps a reference to its picture outside the lock.
    std::vector<Picture> m_Pictures;
    // The pictures not asked for yet, by file.
    std::unordered_map<std::wstring, size_t> m_Waiting;
    size_t m_Next = 0;       // the first picture no helper has taken up
    size_t m_HeldBytes = 0;  // of the decoded pictures not taken yet
    std::vector<ImageBuffer> m_Spare;
    bool m_Stop = false;
    std::vector<std::thread> m_Helpers;
};

}  // namespace vorn::misc::imagelib
