/*
 * Builds image files in memory for the tests: PNG through libpng writing into a std::string, JPEG
 * through libjpeg's memory destination, and GIF assembled byte by byte. EncodePngArgb turns packed
 * pixels into PngSpec rows for EncodePng, which leaves the setjmp-guarded libpng calls to
 * WritePngTo. EncodeGif writes the GIF blocks itself and takes the image data from LzwCodes, whose
 * code list PackCodes turns into bit-packed sub-blocks. LzwCodes and PackCodes must get the same
 * minimum code size, because both derive the clear code, the end code and the code widths from it.
 */
#include "tests/graphics/ImageFixtures.h"

#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace vorn::test {

namespace {

// libpng write callback: appends each chunk of output to the std::string that WritePngTo
// registered as the I/O pointer, so the whole file builds up in memory.
void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// png_set_write_fn needs a flush callback; nothing is held outside the string, so this one does
// nothing.
void FlushPng(png_structp) {}

// No C++ object lives in this frame: libpng may longjmp out of it.
bool WritePngTo(std::string* out, const PngSpec* spec, png_color* palette, int paletteCount, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point; the structures are freed here, and
    // false makes EncodePng throw.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendPng, FlushPng);
    png_set_IHDR(png, info, spec->width, spec->height, spec->bitDepth, spec->colorType,
                 spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // PLTE is written only when EncodePng found at least one full RGB triple, and tRNS only when
    // transparency bytes were given.
    if (paletteCount > 0) png_set_PLTE(png, info, palette, paletteCount);
    if (!spec->transparency.empty())
        png_set_tRNS(png, info, spec->transparency.data(), static_cast<int>(spec->transparency.size()), nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string EncodePng(const PngSpec& spec)
{
    std::vector<png_color> palette;
    // Groups the flat palette bytes in threes and drops a trailing one or two bytes, so 7 bytes
    // give 2 colours.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    // The rows are copied because png_write_image takes non-const row pointers; libpng reads
    // spec.height rows through them, so spec.rows must hold that many, each as long as the colour
    // type and depth need.
    std::vector<std::vector<uint8_t>> rows = spec.rows;
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    std::string out;
    if (!WritePngTo(&out, &spec, palette.data(), static_cast<int>(palette.size()), pointers.data()))
        throw std::runtime_error("libpng could not write the fixture");
    return out;
}

std::string EncodePngArgb(int width, int height, const std::vector<uint32_t>& pixels)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    // Relies on the PngSpec defaults of colour type 2 and depth 8, i.e. three bytes per pixel;
    // pixels is row-major and needs width * height entries.
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            // Keeps bits 16-23, 8-15 and 0-7 as red, green and blue and drops the top byte, so
            // 0xFF102030 becomes 0x10 0x20 0x30.
            row.insert(row.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
        spec.rows.push_back(row);
    }
    return EncodePng(spec);
}

std::string EncodeJpeg(const JpegSpec& spec)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer itself and reports its pointer and length through
    // buffer and size; it is released with free after the copy below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = spec.width;
    cinfo.image_height = spec.height;
    cinfo.input_components = spec.components;
    // Any component count other than 1 or 4 is declared RGB.
    cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 4 ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before this call.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (spec.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // next_scanline advances by one per jpeg_write_scanlines call, so it indexes the row in
    // samples: row y starts at y * width * components.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(spec.samples.data() +
                                            static_cast<size_t>(cinfo.next_scanline) * spec.width * spec.components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// Greedy LZW: the prefix grows while the pair (prefix, index) is in the table; otherwise the
// prefix is emitted, the pair becomes code next, and the index starts a new prefix. With minimum
// size 2 and indices {1,1,1}: clear is 4, the second 1 emits 1 and adds (1,1) as 6, the third
// finds 6, and the tail emits 6 and the end code 5, giving 4,1,6,5.
std::vector<int> LzwCodes(const std::vector<uint8_t>& indices, int minimumCodeSize)
{
    const int clear = 1 << minimumCodeSize;
    std::vector<int> codes{clear};
    std::map<std::pair<int, int>, int> table;
    // clear + 1 is the end code, so new entries start at clear + 2.
    int next = clear + 2;
    // -1 means no prefix yet; empty indices therefore give just the clear and end codes.
    int prefix = -1;
    for (uint8_t index : indices) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        const auto found = table.find({prefix, index});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        codes.push_back(prefix);
        table[{prefix, index}] = next++;
        prefix = index;
        // Start afresh before the decoder's table could fill.
        if (next >= 4095) {
            // After a clear the table empties and numbering restarts, matching PackCodes' reset on
            // the clear code.
            codes.push_back(clear);
            table.clear();
            next = clear + 2;
        }
    }
    if (prefix >= 0) codes.push_back(prefix);
    codes.push_back(clear + 1);
    return codes;
}

std::string PackCodes(const std::vector<int>& codes, int minimumCodeSize)
{
    const int clear = 1 << minimumCodeSize;
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    int width = minimumCodeSize + 1;
    int next = clear + 2;
    bool first = true;
    for (int code : codes) {
        // count is below 8 after every flush, so at most 7 + 12 = 19 bits are pending and the
        // 32-bit accumulator cannot overflow.
        bits |= static_cast<uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            bytes.push_back(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
        // Follow the decoder's code width.
        if (code == clear) {
            width = minimumCodeSize + 1;
            next = clear + 2;
            first = true;
        } else if (first) {
            first = false;
        } else if (next < 4096) {
            // With minimum size 2 the width starts at 3; the first code after a clear adds no
            // entry, each later one adds one, and when next reaches 8 the width becomes 4 for the
            // following code. Widths stop at 12 bits.
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
    }
    // Leftover bits go out in one last byte, zero-padded at the top.
    if (count > 0) bytes.push_back(static_cast<char>(bits & 0xFF));
    std::string out(1, static_cast<char>(minimumCodeSize));
    // Each sub-block is led by its length byte: 600 bytes give blocks of 255, 255 and 90, then the
    // zero-length terminator.
    for (size_t i = 0; i < bytes.size(); i += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - i);
        out.push_back(static_cast<char>(n));
        out.append(bytes, i, n);
    }
    out.push_back('\0');
    return out;
}

namespace {

// Size field of a GIF colour-table flag: the smallest N with 2 << N >= entries, so 2 entries give
// 0 and both 3 and 4 give 1.
int TableBits(size_t entries)
{
    int bits = 0;
    while ((size_t(2) << bits) < entries) ++bits;
    return bits;
}

// Appends a 16-bit value low byte first, as GIF stores its sizes and positions.
void Word(std::string& out, int value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

std::string EncodeGif(const GifSpec& spec)
{
    std::string out = "GIF" + spec.version;
    Word(out, spec.width);
    Word(out, spec.height);
    const size_t globalEntries = spec.globalTable.size() / 3;
    // The top bit flags a global table and the low bits give its size; the two zero bytes after it
    // are the background index and the aspect ratio.
    out.push_back(static_cast<char>(globalEntries ? 0x80 | TableBits(globalEntries) : 0));
    out.push_back('\0');
    out.push_back('\0');
    out.append(spec.globalTable.begin(), spec.globalTable.end());
    out += std::string("!\xFE\x05hello\0", 9);  // a comment to skip
    if (spec.transparent >= 0) {
        // Written only when a transparent index is given; the index byte follows, then the block
        // terminator.
        out += std::string("!\xF9\x04\x01\0\0", 6);
        out.push_back(static_cast<char>(spec.transparent));
        out.push_back('\0');
    }
    out.push_back(',');
    Word(out, 0);
    Word(out, 0);
    Word(out, spec.width);
    Word(out, spec.height);
    const size_t localEntries = spec.localTable.size() / 3;
    int flags = localEntries ? 0x80 | TableBits(localEntries) : 0;
    // 0x40 marks the image as interlaced; the indices must then already be in pass order.
    if (spec.interlaced) flags |= 0x40;
    out.push_back(static_cast<char>(flags));
    out.append(spec.localTable.begin(), spec.localTable.end());
    out += PackCodes(LzwCodes(spec.indices, spec.minimumCodeSize), spec.minimumCodeSize);
    out.push_back(';');
    return out;
}

}  // namespace vorn::test
