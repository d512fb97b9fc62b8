#include "graphics/DecodeAhead.h"

#include <algorithm>
#include <utility>

#include "graphics/ImageLoader.h"
#include "platform/system/Threads.h"

namespace vorn::misc::imagelib {

namespace {

// Helpers that run far ahead of a slow load stop here until it catches up,
// so that a large load does not hold all its pictures twice.
constexpr size_t kMaxHeldBytes = size_t(64) << 20;

size_t BlockBytes(const ImageBuffer& image)
{
    return image.Capacity * sizeof(uint32_t);
}

}  // namespace

CDecodeAhead::CDecodeAhead(const std::vector<std::wstring>& files, unsigned helpers)
{
    m_Pictures.reserve(files.size());
    for (const std::wstring& file : files)
        if (m_Waiting.emplace(file, m_Pictures.size()).second)
            m_Pictures.push_back(Picture{file, State::Waiting, ImageBuffer()});
    const size_t count = std::min<size_t>(helpers, m_Pictures.size());
    for (size_t i = 0; i < count; ++i) {
        std::thread helper;
        std::string reason;
        // A helper that cannot be made leaves its share to the others and the load.
        if (!platform::StartThread(
                helper, [this] { Help(); }, reason))
            break;
        m_Helpers.push_back(std::move(helper));
    }
}

CDecodeAhead::~CDecodeAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Changed.notify_all();
    for (std::thread& helper : m_Helpers) helper.join();
}

void CDecodeAhead::Help()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_Changed.wait(lock, [this] { return m_Stop || m_HeldBytes < kMaxHeldBytes; });
        while (m_Next < m_Pictures.size() && m_Pictures[m_Next].state != State::Waiting) ++m_Next;
        if (m_Stop || m_Next == m_Pictures.size()) return;
        Picture& picture = m_Pictures[m_Next++];
        picture.state = State::Decoding;
        ImageBuffer image;
        if (!m_Spare.empty()) {
            image = std::move(m_Spare.back());
            m_Spare.pop_back();
        }
        lock.unlock();
        const bool decoded = DecodeQuietly(picture.file, image);
        lock.lock();
        if (decoded) {
            m_HeldBytes += BlockBytes(image);
            picture.image = std::move(image);
            picture.state = State::Decoded;
        } else {
            picture.state = State::Left;
            if (image.Pixels) m_Spare.push_back(std::move(image));
        }
        m_Changed.notify_all();
    }
}

bool CDecodeAhead::Take(const std::wstring& file, ImageBuffer& image)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const auto found = m_Waiting.find(file);
    if (found == m_Waiting.end()) return false;
    Picture& picture = m_Pictures[found->second];
    m_Waiting.erase(found);
    // One no helper has begun is decoded here at once: waiting would only slow the caller.
    if (picture.state == State::Waiting) {
        picture.state = State::Left;
        lock.unlock();
        return DecodeQuietly(file, image);
    }
    m_Changed.wait(lock, [&picture] { return picture.state != State::Decoding; });
    if (picture.state != State::Decoded) return false;
    m_HeldBytes -= BlockBytes(picture.image);
    image = std::move(picture.image);
    picture.state = State::Left;
    m_Changed.notify_all();
    return true;
}

void CDecodeAhead::GiveBack(ImageBuffer&& image)
{
    if (!image.Pixels) return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Spare.size() < m_Helpers.size()) m_Spare.push_back(std::move(image));
}

}  // namespace vorn::misc::imagelib
