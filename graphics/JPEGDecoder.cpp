/*
 * Decodes JPEG data held in memory with libjpeg. A custom source manager feeds the decoder's
 * bytes, an error manager turns libjpeg's fatal errors into a longjmp back to ReadJpeg, and a
 * progress monitor caps the number of scans. Run keeps every libjpeg structure on its own stack,
 * always destroys the decompressor, and abandons the target on failure. Both public entry points
 * reset the read position first, so one decoder can serve repeated calls.
 */
#include "graphics/JPEGDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace vorn::misc::imagelib {

namespace {

// A progressive file of thousands of tiny scans would keep the decoder busy
// for minutes; real pictures have a dozen.
constexpr int kMaxScans = 1000;

// libjpeg reports fatal errors by longjmp into ReadJpeg: nothing with a
// destructor may live in the frames it skips (these callbacks and ReadJpeg).
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

struct MemorySource {
    jpeg_source_mgr base;
    CJPEGDecoder* decoder;
    // These bytes live in the source struct, so they outlast the FillInputBuffer call that points
    // libjpeg at them.
    JOCTET fakeEnd[2];
};

void ErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // The 1 makes the setjmp in ReadJpeg return nonzero, so ReadJpeg returns false. Control never
    // goes back into libjpeg.
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void InitSource(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<MemorySource*>(cinfo->src);
    // Empty input is raised as a fatal error, ending in ReadJpeg's false.
    if (source->decoder->IsEmpty()) ERREXIT(cinfo, JERR_INPUT_EMPTY);
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<MemorySource*>(cinfo->src);
    const uint8_t* chunk = nullptr;
    size_t count = 0;
    // NextChunk hands over all remaining bytes at once, so the next call lands past the end.
    if (source->decoder->NextChunk(chunk, count)) {
        source->base.next_input_byte = chunk;
        source->base.bytes_in_buffer = count;
        return TRUE;
    }
    // Past the end: a warning and an end-of-image marker, so a truncated file
    // still gives the rows it holds.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->fakeEnd[0] = 0xFF;
    source->fakeEnd[1] = JPEG_EOI;
    source->base.next_input_byte = source->fakeEnd;
    source->base.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    // Zero or negative counts are ignored.
    if (count <= 0) return;
    auto* source = reinterpret_cast<MemorySource*>(cinfo->src);
    const size_t skip = static_cast<size_t>(count);
    if (skip <= source->base.bytes_in_buffer) {
        source->base.next_input_byte += skip;
        source->base.bytes_in_buffer -= skip;
        return;
    }
    // Example: with 10 bytes buffered and a skip of 25, the buffer is emptied and the decoder
    // skips the other 15. Skipping past the end instead supplies the end-of-image marker.
    const size_t rest = skip - source->base.bytes_in_buffer;
    source->base.bytes_in_buffer = 0;
    if (!source->decoder->Skip(rest)) FillInputBuffer(cinfo);
}

void TermSource(j_decompress_ptr) {}

void LimitScans(j_common_ptr cinfo)
{
    // Past the cap the jump is taken without a message, and the decode fails.
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Reads the header and, with a target, the pixels; false on any libjpeg error.
bool ReadJpeg(jpeg_decompress_struct* cinfo, ErrorManager* errors, MemorySource* source, jpeg_progress_mgr* progress,
              CRowTarget* target, int* width, int* height)
{
    cinfo->err = jpeg_std_error(&errors->base);
    errors->base.error_exit = ErrorExit;
    // The jump target is set before any libjpeg call that can fail, and any later fatal error
    // returns false here.
    if (setjmp(errors->jump)) return false;

    // Creation comes after err is set, as libjpeg needs the error manager first.
    jpeg_create_decompress(cinfo);
    source->base.init_source = InitSource;
    source->base.fill_input_buffer = FillInputBuffer;
    source->base.skip_input_data = SkipInputData;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = TermSource;
    cinfo->src = &source->base;
    progress->progress_monitor = LimitScans;
    cinfo->progress = progress;

    // TRUE makes a file holding only tables a fatal error.
    jpeg_read_header(cinfo, TRUE);
    *width = static_cast<int>(cinfo->image_width);
    *height = static_cast<int>(cinfo->image_height);
    // Oversized pictures are refused for size queries as well, before any pixels are allocated.
    if (*width > ImageBuffer::kMaxSide || *height > ImageBuffer::kMaxSide) return false;
    if (!target) return true;

    // CMYK and YCCK data are refused rather than converted.
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;
#ifdef JCS_EXTENSIONS
    // libjpeg-turbo writes B, G, R, 0xFF bytes: the A8R8G8B8 words themselves,
    // straight into the picture's rows.
    cinfo->out_color_space = JCS_EXT_BGRA;
    constexpr int kComponents = 4;
#else
    cinfo->out_color_space = JCS_RGB;
    constexpr int kComponents = 3;
#endif
    size_t stride = 0;
    // The target is opened at the header's size before decompression. A refusal returns false, and
    // Run then abandons the target.
    uint8_t* const pixels = target->Open(*width, *height, stride);
    if (!pixels) return false;
    jpeg_start_decompress(cinfo);
    // The rows were sized from the header, so output of another size or component count would not
    // fit them.
    if (cinfo->output_components != kComponents || cinfo->output_width != cinfo->image_width ||
        cinfo->output_height != cinfo->image_height)
        return false;

#ifdef JCS_EXTENSIONS
    // As many rows a call as the decoder produces at once.
    JSAMPROW rows[4];
    // The batch is capped at the size of rows.
    const int batch = std::min(cinfo->rec_outbuf_height, 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        // The last batch is shortened to the rows left, for example 2 when 2 of the rows remain
        // with a batch of 4.
        const JDIMENSION count = std::min<JDIMENSION>(static_cast<JDIMENSION>(batch), cinfo->output_height - y);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + static_cast<size_t>(y + i) * stride;
        // With all data in memory a call that yields no rows means failure, and returning here
        // keeps the loop from spinning.
        if (jpeg_read_scanlines(cinfo, rows, count) == 0) return false;
    }
#else
    const JDIMENSION w = cinfo->output_width;
    // The row lives in libjpeg's image pool, which the library frees itself.
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, w * 3, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, row, 1) != 1) return false;
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        const JSAMPLE* rgb = row[0];
        for (JDIMENSION x = 0; x < w; ++x, rgb += 3)
            out[x] = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
    }
#endif
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

bool CJPEGDecoder::NextChunk(const uint8_t*& chunk, size_t& count)
{
    if (m_Position >= m_Size) return false;
    chunk = m_Data + m_Position;
    count = m_Size - m_Position;
    m_Position += count;
    return true;
}

bool CJPEGDecoder::Skip(size_t count)
{
    // Comparing the bytes left with count avoids the overflow that m_Position + count could give.
    if (m_Size - m_Position < count) {
        m_Position = m_Size;
        return false;
    }
    m_Position += count;
    return true;
}

bool CJPEGDecoder::Run(CRowTarget* target, int& width, int& height)
{
    // Every object here is plain and zero-initialised, so a longjmp inside ReadJpeg skips no
    // destructor.
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    MemorySource source{};
    source.decoder = this;
    jpeg_progress_mgr progress{};
    int w = 0, h = 0;
    const bool ok = ReadJpeg(&cinfo, &errors, &source, &progress, target, &w, &h);
    // This runs on every outcome, including after a longjmp.
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        // On failure a given target is abandoned, and width and height stay untouched.
        if (target) target->Abandon();
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool CJPEGDecoder::GetSizeFromMemory(const uint8_t* data, size_t size, int& width, int& height)
{
    m_Data = data;
    // Null data counts as empty, which InitSource then rejects.
    m_Size = data ? size : 0;
    m_Position = 0;
    return Run(nullptr, width, height);
}

bool CJPEGDecoder::DecodeFromMemory(const uint8_t* data, size_t size, CRowTarget& target)
{
    m_Data = data;
    m_Size = data ? size : 0;
    m_Position = 0;
    int width = 0, height = 0;
    return Run(&target, width, height);
}

}  // namespace vorn::misc::imagelib
