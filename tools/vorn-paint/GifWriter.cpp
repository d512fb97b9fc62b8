#include "tools/vorn-paint/GifWriter.h"

#include <algorithm>
#include <initializer_list>

namespace vorn::paint {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;

void Bytes(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes) out.push_back(b);
}

void Word(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Codes packed least significant bit first, cut into sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    void Put(int code, int width)
    {
        m_Bits |= static_cast<uint32_t>(code) << m_Count;
        m_Count += width;
        while (m_Count >= 8) {
            m_Bytes.push_back(static_cast<uint8_t>(m_Bits & 0xFF));
            m_Bits >>= 8;
            m_Count -= 8;
        }
    }

    void Finish(std::vector<uint8_t>& out)
    {
        if (m_Count > 0) m_Bytes.push_back(static_cast<uint8_t>(m_Bits & 0xFF));
        for (size_t i = 0; i < m_Bytes.size(); i += 255) {
            const size_t n = std::min<size_t>(255, m_Bytes.size() - i);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), m_Bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       m_Bytes.begin() + static_cast<std::ptrdiff_t>(i + n));
        }
        out.push_back(0);
    }

private:
    std::vector<uint8_t> m_Bytes;
    uint32_t m_Bits = 0;
    int m_Count = 0;
};

// The code width follows the reader's table, which is one entry behind ours:
// a reader adds its entry only when the code after it arrives.
void Compress(const std::vector<uint8_t>& indices, int minimum, std::vector<uint8_t>& out)
{
    const int clear = 1 << minimum;
    const int end = clear + 1;
    // child[code * 256 + index]: the code of that string plus one index, or 0.
    std::vector<uint16_t> child(static_cast<size_t>(kMaxCodes) * 256);
    CodeWriter codes;
    int width = minimum + 1;
    int next = clear + 2;        // our next free code
    int readerNext = clear + 2;  // the reader's
    bool first = true;           // the next code is the first after a clear
    codes.Put(clear, width);

    auto emit = [&](int code) {
        codes.Put(code, width);
        if (!first) {
            ++readerNext;
            if (readerNext == (1 << width) && width < kMaxCodeWidth) ++width;
        }
        first = false;
    };

    int current = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const int index = indices[i];
        uint16_t& slot = child[static_cast<size_t>(current) * 256 + index];
        if (slot != 0) {
            current = slot;
            continue;
        }
        emit(current);
        if (next < kMaxCodes) {
            slot = static_cast<uint16_t>(next++);
        } else {
            codes.Put(clear, width);
            std::fill(child.begin(), child.end(), 0);
            width = minimum + 1;
            next = clear + 2;
            readerNext = clear + 2;
            first = true;
        }
        current = index;
    }
    emit(current);
    codes.Put(end, width);
    codes.Finish(out);
}

}  // namespace

std::vector<uint8_t> EncodeGif(const IndexedImage& image)
{
    std::vector<uint8_t> out;
    const size_t colours = image.palette.size();
    if (image.width < 1 || image.height < 1 || image.width > 0xFFFF || image.height > 0xFFFF || colours < 1 ||
        colours > 256 || image.indices.size() != static_cast<size_t>(image.width) * image.height ||
        image.transparent >= static_cast<int>(colours))
        return out;
    for (uint8_t index : image.indices)
        if (index >= colours) return out;

    int bits = 1;
    while ((size_t(1) << bits) < colours) ++bits;
    Bytes(out, {'G', 'I', 'F', '8', '9', 'a'});
    Word(out, image.width);
    Word(out, image.height);
    out.push_back(static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
    out.push_back(0);  // background index
    out.push_back(0);  // no aspect ratio
    for (size_t i = 0; i < (size_t(1) << bits); ++i) {
        const uint32_t rgb = i < colours ? image.palette[i] : 0;
        out.push_back(static_cast<uint8_t>(rgb >> 16));
        out.push_back(static_cast<uint8_t>(rgb >> 8));
        out.push_back(static_cast<uint8_t>(rgb));
    }
    if (image.transparent >= 0) {
        // Graphic control: transparency on, no delay, the index, the block's end.
        Bytes(out, {0x21, 0xF9, 4, 0x01, 0, 0, static_cast<uint8_t>(image.transparent), 0});
    }
    out.push_back(0x2C);
    Word(out, 0);
    Word(out, 0);
    Word(out, image.width);
    Word(out, image.height);
    out.push_back(0);  // no local table, not interlaced
    // LZW needs a minimum code size of at least 2, even for two colours.
    const int minimum = std::max(2, bits);
    out.push_back(static_cast<uint8_t>(minimum));
    Compress(image.indices, minimum, out);
    out.push_back(0x3B);
    return out;
}

}  // namespace vorn::paint
