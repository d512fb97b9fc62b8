/*
 * Decodes the first image of a GIF file into an ARGB buffer. A byte reader walks the file, a code
 * reader pulls variable-width LZW codes out of the image's sub-blocks, and a pixel writer places
 * decoded colour indices row by row, following the interlace order when the image asks for it.
 * ReadGif parses the header, the colour tables and the extensions up to the first image
 * descriptor, fills the buffer with 0, then lets DecodeLzw feed the writer until the rows are full
 * or the data ends. The writer's colour table and the buffer are held by reference, so both must
 * outlive the decode.
 */
#include "graphics/GifReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn::misc::imagelib {

namespace {

// Codes are at most 12 bits wide, so the string table never holds more than 4096 entries.
constexpr int kMaxCodes = 4096;  // 12-bit codes
constexpr int kMaxCodeWidth = 12;

class CByteReader {
public:
    // Null data is read as empty, so every read fails at once.
    CByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(data ? size : 0) {}

    bool Byte(uint8_t& out)
    {
        if (m_Position >= m_Size) return false;
        out = m_Data[m_Position++];
        return true;
    }
    bool Word(int& out)
    {
        uint8_t low = 0, high = 0;
        if (!Byte(low) || !Byte(high)) return false;
        // GIF words are little-endian: the low byte comes first.
        out = low | (high << 8);
        return true;
    }
    const uint8_t* Take(size_t count)
    {
        // The position never passes the size, so the remaining count cannot wrap, and comparing
        // against it keeps a huge count from overflowing an addition.
        if (m_Size - m_Position < count) return nullptr;
        const uint8_t* bytes = m_Data + m_Position;
        m_Position += count;
        return bytes;
    }
    // Skips sub-blocks up to and including the empty one that ends them.
    bool SkipSubBlocks()
    {
        for (;;) {
            uint8_t length = 0;
            if (!Byte(length)) return false;
            if (length == 0) return true;
            if (!Take(length)) return false;
        }
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// Codes of the image data: sub-blocks of up to 255 bytes, least significant bit first.
class CCodeReader {
public:
    explicit CCodeReader(CByteReader& bytes) : m_Bytes(bytes) {}

    // Bytes are added above the bits already held until there are enough, least significant first.
    // For example, with width 3 and byte 0xB5 the code is 5 and five bits stay for the next call.
    // At most 12 + 8 bits are ever held, so 32 bits are enough.
    bool Code(int width, int& code)
    {
        while (m_BitCount < width) {
            if (m_BlockLeft == 0) {
                uint8_t length = 0;
                // A zero-length block ends the image data. Once it has been consumed, m_Ended
                // keeps later calls from reading the bytes that follow it.
                if (m_Ended || !m_Bytes.Byte(length) || length == 0) {
                    m_Ended = true;
                    return false;
                }
                m_BlockLeft = length;
            }
            uint8_t byte = 0;
            if (!m_Bytes.Byte(byte)) {
                m_Ended = true;
                return false;
            }
            --m_BlockLeft;
            m_Bits |= static_cast<uint32_t>(byte) << m_BitCount;
            m_BitCount += 8;
        }
        code = static_cast<int>(m_Bits & ((1u << width) - 1));
        m_Bits >>= width;
        m_BitCount -= width;
        return true;
    }

private:
    CByteReader& m_Bytes;
    uint32_t m_Bits = 0;
    int m_BitCount = 0;
    int m_BlockLeft = 0;
    bool m_Ended = false;
};

bool ReadColorTable(CByteReader& bytes, int flags, std::vector<uint32_t>& table)
{
    // The low three flag bits N give 2^(N+1) entries of three bytes each; N = 7 gives 256 entries
    // and 768 bytes. Every entry is stored as opaque ARGB.
    const size_t count = size_t(1) << ((flags & 7) + 1);
    const uint8_t* rgb = bytes.Take(count * 3);
    if (!rgb) return false;
    table.resize(count);
    for (size_t i = 0; i < count; ++i, rgb += 3)
        table[i] = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
    return true;
}

// Rows in the order the data fills them: straight, or the four interlace passes.
std::vector<int> RowOrder(int height, bool interlaced)
{
    // With interlacing and a height of 10, the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7,
    // 9, so each row appears exactly once.
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

class CPixelWriter {
public:
    // The row order is taken from image.Height when the writer is built, so the buffer must
    // already be allocated; the image and the table are only referenced.
    CPixelWriter(ImageBuffer& image, const std::vector<uint32_t>& table, int transparent, bool interlaced)
        : m_Image(image), m_Table(table), m_Transparent(transparent), m_Rows(RowOrder(image.Height, interlaced))
    {
    }

    // Once every row is written, further indices are ignored.
    bool Full() const { return m_Row >= m_Rows.size(); }

    void Put(int index)
    {
        if (Full()) return;
        // An index past the table (or no table at all) leaves its pixel 0.
        if (index != m_Transparent && static_cast<size_t>(index) < m_Table.size())
            m_Image.Pixels[static_cast<size_t>(m_Rows[m_Row]) * m_Image.Width + m_Column] = m_Table[index];
        // At the end of a row the next index goes to column 0 of the next row in the order.
        if (++m_Column == m_Image.Width) {
            m_Column = 0;
            ++m_Row;
        }
    }

private:
    ImageBuffer& m_Image;
    const std::vector<uint32_t>& m_Table;
    int m_Transparent;
    std::vector<int> m_Rows;
    size_t m_Row = 0;
    int m_Column = 0;
};

void DecodeLzw(CByteReader& bytes, CPixelWriter& pixels)
{
    uint8_t minimum = 0;
    // The minimum code size must lie in 1..11. With 2, clear is 4, end is 5, the first free code
    // is 6 and codes start 3 bits wide.
    if (!bytes.Byte(minimum) || minimum < 1 || minimum > kMaxCodeWidth - 1) return;
    const int clear = 1 << minimum;
    const int end = clear + 1;

    // Entries below clear are roots that stand for their own index; each higher entry is a prefix
    // code plus one suffix index.
    std::vector<uint16_t> prefix(kMaxCodes);
    std::vector<uint8_t> suffix(kMaxCodes);
    std::vector<uint8_t> stack(kMaxCodes + 1);
    for (int i = 0; i < clear; ++i) suffix[i] = static_cast<uint8_t>(i);

    CCodeReader codes(bytes);
    int width = minimum + 1;
    int next = clear + 2;
    int previous = -1;
    uint8_t first = 0;  // first index of the previous code's string
    int code = 0;
    // Decoding stops when the rows are full or the codes run out; pixels never reached keep their
    // 0.
    while (!pixels.Full() && codes.Code(width, code)) {
        // A clear resets the table and the width, and it forgets the previous code, so the next
        // code must be a root.
        if (code == clear) {
            width = minimum + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        // The end code, a code not yet defined (beyond next), or a full table ends decoding for
        // any code but clear.
        if (code == end || code > next || next >= kMaxCodes) return;
        if (previous < 0) {
            if (code >= clear) return;  // only a plain index may follow a clear
            pixels.Put(code);
            previous = code;
            first = static_cast<uint8_t>(code);
            continue;
        }
        // Unwind the code's string onto the stack (back to front).
        size_t depth = 0;
        int walk = code;
        // Code next is the entry being defined right now: its string is the previous string plus
        // that string's first index. That first index is pushed first because the stack is read
        // back to front.
        if (code == next) {
            stack[depth++] = first;
            walk = previous;
        }
        while (walk >= clear) {
            if (depth >= stack.size()) return;
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        if (depth >= stack.size()) return;
        stack[depth++] = static_cast<uint8_t>(walk);
        // The root reached is the first index of this code's string; it also completes the new
        // entry.
        first = static_cast<uint8_t>(walk);
        while (depth > 0) pixels.Put(stack[--depth]);

        // The new entry is the previous string followed by the first index of the current one.
        prefix[next] = static_cast<uint16_t>(previous);
        suffix[next] = first;
        ++next;
        // The width grows when the next code no longer fits, up to 12 bits; at width 3, next
        // reaching 8 makes codes 4 bits wide.
        if (next == (1 << width) && width < kMaxCodeWidth) ++width;
        previous = code;
    }
}

}  // namespace

bool ReadGif(const uint8_t* data, size_t size, ImageBuffer& image)
{
    // Each failure path returns after this, so the caller is never left with a partly read earlier
    // image.
    image.Clear();
    CByteReader bytes(data, size);
    const uint8_t* signature = bytes.Take(6);
    // Only the first five bytes are compared; the sixth may be anything.
    if (!signature || (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0))
        return false;
    int screenWidth = 0, screenHeight = 0;
    uint8_t flags = 0, background = 0, aspect = 0;
    // Logical screen descriptor: only the flags are used afterwards.
    if (!bytes.Word(screenWidth) || !bytes.Word(screenHeight) || !bytes.Byte(flags) || !bytes.Byte(background) ||
        !bytes.Byte(aspect))
        return false;
    std::vector<uint32_t> globalTable;
    // Bit 0x80 marks a global table, and its low three bits give the size.
    if ((flags & 0x80) && !ReadColorTable(bytes, flags, globalTable)) return false;

    // A graphic control extension sets this, and it stays in force until the image descriptor that
    // follows.
    int transparent = -1;
    for (;;) {
        uint8_t introducer = 0;
        // A trailer before any image counts as failure.
        if (!bytes.Byte(introducer) || introducer == ';') return false;
        if (introducer == '!') {
            uint8_t label = 0;
            if (!bytes.Byte(label)) return false;
            // 0xF9 labels the graphic control extension: bit 0 of its first byte enables
            // transparency, and its fourth byte is the index.
            if (label == 0xF9) {
                uint8_t length = 0;
                if (!bytes.Byte(length)) return false;
                const uint8_t* block = bytes.Take(length);
                if (!block) return false;
                if (length >= 4) transparent = (block[0] & 1) ? block[3] : -1;
            }
            // Consumes the remaining sub-blocks of any extension, including the empty block that
            // ends them.
            if (!bytes.SkipSubBlocks()) return false;
            continue;
        }
        if (introducer != ',') return false;

        int left = 0, top = 0, width = 0, height = 0;
        uint8_t imageFlags = 0;
        if (!bytes.Word(left) || !bytes.Word(top) || !bytes.Word(width) || !bytes.Word(height) ||
            !bytes.Byte(imageFlags))
            return false;
        // The left and top offsets are read but unused: the buffer holds the image alone, not the
        // logical screen.
        if (width == 0 || height == 0) return false;
        std::vector<uint32_t> localTable;
        if ((imageFlags & 0x80) && !ReadColorTable(bytes, imageFlags, localTable)) return false;
        // Allocate refuses sizes a buffer may not have, which ends the read with false.
        if (!image.Allocate(width, height)) return false;
        // Transparent pixels, indices past the table and whatever data that
        // ends early leaves undecoded stay 0.
        std::fill(image.Pixels.get(), image.Pixels.get() + size_t(width) * size_t(height), 0u);
        // A local table, when its flag is set, replaces the global one; bit 0x40 selects
        // interlacing.
        CPixelWriter pixels(image, (imageFlags & 0x80) ? localTable : globalTable, transparent,
                            (imageFlags & 0x40) != 0);
        DecodeLzw(bytes, pixels);
        // True after the first image whatever the decoder reached; data that ends early shows only
        // as pixels left 0.
        return true;
    }
}

}  // namespace vorn::misc::imagelib
