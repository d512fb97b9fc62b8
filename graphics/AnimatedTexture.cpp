/*
 * Cuts a picture into a grid of animation frames described by a settings element and picks the
 * frame for a given time. CreateFromPicture reads the grid size, the frame delays, an optional
 * frame map and the animation type. It slices every texture tile into the grid cells and then
 * totals the play time. GetFrameIndex walks the frame map in play order, subtracting durations
 * from the time wrapped into that total; GetTexture and GetFrameTime build on the same walk.
 */
#include "graphics/AnimatedTexture.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <string>

#include <boost/lexical_cast.hpp>

#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"

namespace vorn::graphics {

namespace {

// More frames than this in one image is a mistake in the resources, not an
// animation: such an image keeps its whole picture as one frame.
constexpr long long kMaxFrames = 65536;

// "cols" and "rows": strict whole numbers like typed settings values; absent,
// empty or 0 mean 1, a negative count is refused (-1).
long long ReadCount(const core::CSettingsGroup& element, const wchar_t* name)
{
    const core::CSettingsGroup::Attribute* attribute = element.FindAttribute(name);
    if (!attribute || attribute->value.Get().empty()) return 1;
    long long value = 0;
    try {
        value = boost::lexical_cast<long long>(attribute->value.Get());
    } catch (const boost::bad_lexical_cast&) {
        // If RaiseBadNumber returns, value stays 0, which the last line turns into 1.
        element.RaiseBadNumber(name, typeid(long long), double(std::numeric_limits<long long>::min()),
                               double(std::numeric_limits<long long>::max()), true);
    }
    if (value < 0) return -1;
    return value == 0 ? 1 : value;
}

std::vector<std::wstring> SplitAtCommas(const std::wstring& text)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(L',', start);
        // Empty text gives one empty piece and "a,,b" gives three, so the result is never empty,
        // which delays.back() relies on.
        pieces.push_back(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos) return pieces;
        start = comma + 1;
    }
}

// A leading number, 0 when the text does not start with one; no infinities or
// NaNs, which would poison the play time.
float ToDuration(const std::wstring& text)
{
    const float value = std::wcstof(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0f;
}

int ToIndex(const std::wstring& text)
{
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    // An index that is negative or above kMaxFrames becomes -1; text without a number reads as
    // index 0.
    return value < 0 || value > kMaxFrames ? -1 : static_cast<int>(value);
}

}  // namespace

void CAnimatedTexture::CreateFromPicture(const CTexture& picture, const core::CSettingsGroup& element)
{
    long long cols = ReadCount(element, L"cols");
    long long rows = ReadCount(element, L"rows");
    // Each count alone first, so that the product cannot overflow.
    if (cols < 0 || rows < 0 || cols > kMaxFrames || rows > kMaxFrames || cols * rows > kMaxFrames) {
        core::GetGraphicsLog().LogFormat(30, L"Image '%s' cannot be cut into %s x %s frames; shown as one picture",
                                         element.GetValue(L"id"), element.GetValue(L"cols"), element.GetValue(L"rows"));
        cols = rows = 1;
    }
    m_FrameMap.clear();
    m_Frames.clear();
    AnimTime = 0;
    m_Once = false;
    // Integer division drops leftover pixels: a 100-wide picture in 3 columns gives frames 33
    // wide.
    m_Width = picture.GetWidth() / static_cast<int>(cols);
    m_Height = picture.GetHeight() / static_cast<int>(rows);

    const std::wstring& type = element.GetValue(L"anim_type");
    // A single cell or the type "none" gives one whole-picture frame with duration 0 and an empty
    // frame map; GetFrameIndex returns that frame before it looks at the map.
    if ((cols <= 1 && rows <= 1) || type == L"none") {
        CTexture whole = picture;
        whole.UpdateTexCoords();
        m_Frames.push_back({whole, 0.0f});
        return;
    }

    const int count = static_cast<int>(cols * rows);
    std::vector<std::wstring> delays = SplitAtCommas(element.GetValue(L"frame_delay"));
    // Missing delays repeat the last one, so "100,50" over 4 frames gives 100,50,50,50. An empty
    // "frame_delay" gives empty pieces, which ToDuration reads as 0.
    const std::wstring last = delays.back();
    delays.resize(std::max<size_t>(delays.size(), size_t(count)), last);

    const std::wstring& map = element.GetValue(L"frame_map");
    if (map.empty()) {
        for (int i = 0; i < count; ++i) m_FrameMap.push_back(i);
    } else {
        for (const std::wstring& piece : SplitAtCommas(map)) {
            const int index = ToIndex(piece);
            // Indices out of range are dropped, so a map can end empty; GetFrameIndex then returns
            // -1 for more than one frame.
            if (index >= 0 && index < count) m_FrameMap.push_back(index);
        }
    }

    // Only the exact type "once" plays once, and it skips the backward and pingpong reordering.
    if (type == L"once") {
        m_Once = true;
    } else {
        if (type.find(L"backward") != std::wstring::npos) std::reverse(m_FrameMap.begin(), m_FrameMap.end());
        if (type.find(L"pingpong") != std::wstring::npos && m_FrameMap.size() > 2)
            for (size_t i = m_FrameMap.size() - 2; i >= 1; --i) m_FrameMap.push_back(m_FrameMap[i]);
    }

    m_Frames.reserve(size_t(count));
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            // The cells are read row by row, so a frame's index is row * cols + col, the same
            // index that the frame map and the delays use.
            const misc::Rect<int> cut(col * m_Width, row * m_Height, m_Width, m_Height);
            Frame frame;
            frame.Duration = ToDuration(delays[size_t(row * cols + col)]);
            for (const CTextureTile& tile : picture.GetTiles()) {
                // Each tile gives only its part inside the cell, and source and destination are
                // shifted so the piece lands relative to the cell's corner.
                const misc::Rect<int> part = tile.GetDestRect().GetIntersection(cut);
                if (part.Width <= 0 || part.Height <= 0) continue;
                CTextureTile piece = tile;
                // For a tile at DestX 0 and a cell at x 64, the part from x 64 moves the source by
                // 64 and lands at DestX 0 in the frame.
                piece.SourceX += part.X - tile.DestX;
                piece.SourceY += part.Y - tile.DestY;
                piece.Width = part.Width;
                piece.Height = part.Height;
                piece.DestX = part.X - cut.X;
                piece.DestY = part.Y - cut.Y;
                frame.Texture.AddTile(piece);
            }
            frame.Texture.SetRect(misc::Rect<int>(0, 0, m_Width, m_Height));
            frame.Texture.UpdateTexCoords();
            m_Frames.push_back(std::move(frame));
        }
    }
    UpdateAnimTime();
}

int CAnimatedTexture::GetFrameIndex(float time) const
{
    if (m_Frames.empty()) return -1;
    // A single frame is shown whatever the map or the time.
    if (m_Frames.size() == 1) return 0;
    if (m_FrameMap.empty()) return -1;
    if (m_FrameMap.size() == 1) return m_FrameMap[0];
    float t = time;
    if (!m_Once) {
        // Nothing to wrap into: a repeating animation of no length shows nothing.
        if (AnimTime == 0.0f) return -1;
        // This wraps the time into one loop, so 250 in a 100-long loop gives 50; an infinite total
        // leaves the time as it is.
        if (std::isfinite(AnimTime)) t = t - std::floor(t / AnimTime) * AnimTime;
    } else if (t >= AnimTime) {
        // A finished once-animation stays on its last mapped frame.
        return m_FrameMap.back();
    }
    for (const int entry : m_FrameMap) {
        if (entry < 0 || size_t(entry) >= m_Frames.size()) return -1;
        t -= m_Frames[size_t(entry)].Duration;
        // The walk picks the first entry whose durations use up the time. With 100-long frames, t
        // 150 passes the first (50 left) and stops on the second (-50). The tolerance takes a time
        // just at a frame's end as that frame.
        if (t <= 0.0001f) return entry;
    }
    return -1;
}

const CTexture* CAnimatedTexture::GetTexture(float time) const
{
    const int index = GetFrameIndex(time);
    return index >= 0 && size_t(index) < m_Frames.size() ? &m_Frames[size_t(index)].Texture : nullptr;
}

CTexture* CAnimatedTexture::GetTexture(float time)
{
    return const_cast<CTexture*>(static_cast<const CAnimatedTexture&>(*this).GetTexture(time));
}

float CAnimatedTexture::GetFrameTime(unsigned n) const
{
    // n counts positions in the map, not frame indices. The durations before position n add up to
    // its start time, and any n out of range gives 0.
    if (n >= m_FrameMap.size()) return 0;
    float start = 0;
    for (unsigned i = 0; i < n; ++i) {
        const int entry = m_FrameMap[i];
        // The sum stops at an invalid entry, where GetFrameIndex gives up too.
        if (entry < 0 || size_t(entry) >= m_Frames.size()) break;
        start += m_Frames[size_t(entry)].Duration;
    }
    return start;
}

void CAnimatedTexture::UpdateAnimTime()
{
    if (m_Frames.empty()) return;
    float total = 0;
    for (const int entry : m_FrameMap) {
        // The total stops at an invalid entry, so the loop length matches the part of the map that
        // GetFrameIndex can walk.
        if (entry < 0 || size_t(entry) >= m_Frames.size()) break;
        total += m_Frames[size_t(entry)].Duration;
    }
    AnimTime = total;
}

}  // namespace vorn::graphics
