#include "graphics/DecodeAhead.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "graphics/ImageLoader.h"
#include "platform/system/Threads.h"

namespace vorn::misc::imagelib {

namespace {

size_t BlockBytes(const ImageBuffer& image)
{
    return image.Pixels ? image.Capacity * sizeof(uint32_t) : 0;
}

// A picture's rows in a buffer, whose block is admitted from the size the
// header gives before the buffer takes it.
class AdmittedRows final : public CRowTarget {
public:
    AdmittedRows(ImageBuffer& image, std::function<bool(size_t bytes)> admit)
        : m_Image(image), m_Admit(std::move(admit))
    {
    }

protected:
    uint8_t* Place(int width, int height, size_t& stride) override
    {
        if (width < 1 || height < 1 || width > ImageBuffer::kMaxSide || height > ImageBuffer::kMaxSide) return nullptr;
        if (!m_Admit(size_t(width) * size_t(height) * sizeof(uint32_t))) return nullptr;
        return m_Image.Open(width, height, stride);
    }
    void Drop() override { m_Image.Abandon(); }

private:
    ImageBuffer& m_Image;
    std::function<bool(size_t)> m_Admit;
};

}  // namespace

CDecodeAhead::CDecodeAhead(const std::vector<std::wstring>& files, unsigned helpers, size_t maxHeldBytes)
    : m_MaxHeldBytes(maxHeldBytes)
{
    m_Pictures.reserve(files.size());
    for (const std::wstring& file : files)
        if (m_Waiting.emplace(file, m_Pictures.size()).second)
            m_Pictures.push_back(Picture{file, State::Waiting, false, ImageBuffer()});
    const size_t count = std::min<size_t>(helpers, m_Pictures.size());
    m_KeptBlocks = count;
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
        while (m_Next < m_Pictures.size() && m_Pictures[m_Next].state != State::Waiting) ++m_Next;
        if (m_Stop || m_Next == m_Pictures.size()) return;
        Picture& picture = m_Pictures[m_Next++];
        picture.state = State::Reading;
        ImageBuffer image;
        const bool decoded = Decode(lock, picture, image, true);
        if (decoded && picture.state == State::Decoding) {
            picture.image = std::move(image);
            picture.state = State::Decoded;
        } else {
            picture.state = State::Left;
            if (image.Pixels) KeepOrFree(std::move(image));
        }
        m_Changed.notify_all();
    }
}

bool CDecodeAhead::Decode(std::unique_lock<std::mutex>& lock, Picture& picture, ImageBuffer& image, bool helper)
{
    image = SpareBlock();
    Holding holding;
    holding.block = BlockBytes(image);
    const auto admitFile = [&](uint64_t bytes) {
        lock.lock();
        const bool room = MakeRoom(lock, picture, helper, holding, holding.file, size_t(bytes));
        lock.unlock();
        return room;
    };
    AdmittedRows rows(image, [&](size_t bytes) {
        lock.lock();
        bool room = !helper || picture.state == State::Reading;
        if (room && holding.block < bytes) {
            // The buffer lets a smaller block go before it takes one of the picture's size.
            m_HeldBytes -= holding.block;
            holding.block = 0;
            image.Clear();
            room = MakeRoom(lock, picture, helper, holding, holding.block, bytes);
        }
        if (room && helper) picture.state = State::Decoding;
        lock.unlock();
        return room;
    });
    lock.unlock();
    const bool decoded = DecodeQuietly(picture.file, rows, admitFile);
    lock.lock();
    // The file went with the decode; the block holds what it held, or nothing after a failure.
    const size_t kept = BlockBytes(image);
    m_HeldBytes = m_HeldBytes - holding.file - holding.block + kept;
    m_PeakHeldBytes = std::max(m_PeakHeldBytes, m_HeldBytes);
    if (!decoded && image.Pixels) KeepOrFree(std::move(image));
    m_Changed.notify_all();
    return decoded;
}

bool CDecodeAhead::MakeRoom(std::unique_lock<std::mutex>& lock, Picture& picture, bool helper, Holding& holding,
                            size_t& part, size_t bytes)
{
    // A picture past the bound on its own is the load's, decoded straight into its surface.
    if (holding.file + holding.block + bytes > m_MaxHeldBytes) return false;
    for (;;) {
        if (m_Stop || (helper && picture.state != State::Reading)) break;
        while (m_HeldBytes + bytes > m_MaxHeldBytes && !m_Spare.empty()) {
            m_HeldBytes -= BlockBytes(m_Spare.back());
            m_Spare.pop_back();
        }
        if (m_HeldBytes + bytes <= m_MaxHeldBytes) {
            m_HeldBytes += bytes;
            m_PeakHeldBytes = std::max(m_PeakHeldBytes, m_HeldBytes);
            part += bytes;
            picture.stalled = false;
            return true;
        }
        if (!helper) break;
        // A load that asks for the picture meanwhile takes it over rather than wait.
        if (!picture.stalled) {
            picture.stalled = true;
            m_Changed.notify_all();
        }
        m_Changed.wait(lock);
    }
    picture.stalled = false;
    return false;
}

ImageBuffer CDecodeAhead::SpareBlock()
{
    ImageBuffer image;
    if (!m_Spare.empty()) {
        image = std::move(m_Spare.back());
        m_Spare.pop_back();
    }
    return image;
}

void CDecodeAhead::KeepOrFree(ImageBuffer&& image)
{
    if (m_Spare.size() < m_KeptBlocks) {
        m_Spare.push_back(std::move(image));
        return;
    }
    m_HeldBytes -= BlockBytes(image);
    image.Clear();
}

bool CDecodeAhead::Take(const std::wstring& file, ImageBuffer& image)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const auto found = m_Waiting.find(file);
    if (found == m_Waiting.end()) return false;
    Picture& picture = m_Pictures[found->second];
    m_Waiting.erase(found);
    m_Changed.wait(lock, [&picture] {
        return picture.state != State::Decoding && !(picture.state == State::Reading && !picture.stalled);
    });
    if (picture.state == State::Decoded) {
        image = std::move(picture.image);
        picture.state = State::Left;
        m_TakenBytes += BlockBytes(image);
        return true;
    }
    if (picture.state == State::Left) return false;
    // Not begun, or its helper waits for room: decoded here at once when
    // there is room now (the helper lets it go), else by the caller.
    picture.state = State::Left;
    m_Changed.notify_all();
    if (!Decode(lock, picture, image, false)) return false;
    m_TakenBytes += BlockBytes(image);
    return true;
}

void CDecodeAhead::GiveBack(ImageBuffer&& image)
{
    if (!image.Pixels) return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A block that was never taken from here is not counted: it stays the caller's.
    if (BlockBytes(image) > m_TakenBytes) return;
    m_TakenBytes -= BlockBytes(image);
    KeepOrFree(std::move(image));
    m_Changed.notify_all();
}

size_t CDecodeAhead::PeakHeldBytes()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PeakHeldBytes;
}

}  // namespace vorn::misc::imagelib
