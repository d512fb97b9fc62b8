/*
 * Converts text between wide strings, code pages and UTF-8: most routines hand off to the platform
 * layer, UTF-8 checking and lenient decoding are done here with one shared prefix scanner, and the
 * Temp routines keep their results in per-thread rings of eight reusable buffers.
 */
#include "core/StringConversion.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/system/Text.h"

namespace vorn::misc {
namespace {

constexpr size_t kTempBuffers = 8;

template <class S>
struct TempRing {
    std::array<S, kTempBuffers> buffers;
    size_t next = 0;
    // Fills the next buffer in place, so a slot keeps its storage while the
    // texts it receives fit.
    const typename S::value_type* Fill(const S& text)
    {
        S& slot = buffers[next];
        // The slot is taken and next advanced before assigning, so successive calls cycle through
        // all eight slots in turn.
        next = (next + 1) % kTempBuffers;
        slot.assign(text);
        return slot.c_str();
    }
};

}  // namespace

std::string ToNarrow(const std::wstring& text, unsigned codePage)
{
    return platform::WideToMultiByte(text, codePage);
}

std::wstring ToWide(const std::string& text, unsigned codePage)
{
    return platform::MultiByteToWide(text, codePage);
}

std::string ToUtf8(const std::string& text, unsigned codePage)
{
    return platform::WideToUtf8(platform::MultiByteToWide(text, codePage));
}

std::string ToNarrowUtf8(const std::wstring& text)
{
    return platform::WideToUtf8(text);
}

std::wstring FromUtf8(const std::string& text)
{
    return platform::Utf8ToWide(text);
}

namespace {

// The well-formed UTF-8 prefix at p: its length, and whether it is a whole sequence.
size_t Utf8Prefix(const char* p, const char* end, bool& whole)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(p[i]); };
    const unsigned char lead = byte(0);
    whole = true;
    if (lead < 0x80) return 1;
    size_t length = 0;
    // These second-byte limits shut out overlong forms after E0 and F0, surrogates after ED and
    // values past U+10FFFF after F4.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        whole = false;
        return 0;
    }
    size_t i = 1;
    for (; i < length && p + i < end; ++i) {
        const unsigned char c = byte(i);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) break;
    }
    // A sequence cut short by a bad byte or by end still reports how many bytes did fit, so a
    // caller can skip them as one unit.
    whole = i == length;
    return i;
}

}  // namespace

size_t Utf8SequenceLength(const char* p, const char* end)
{
    if (p >= end) return 0;
    bool whole = false;
    const size_t length = Utf8Prefix(p, end, whole);
    return whole ? length : 0;
}

const char* FirstNotUtf8(const char* bytes, size_t count)
{
    const char* const end = bytes + count;
    for (const char* p = bytes; p < end;) {
        // Text of the files read is mostly ASCII: eight bytes at a time.
        if (end - p >= 8) {
            uint64_t eight = 0;
            std::memcpy(&eight, p, 8);
            // All eight high bits clear means eight ASCII bytes; memcpy reads them without an
            // unaligned access.
            if ((eight & 0x8080808080808080u) == 0) {
                p += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        const size_t length = Utf8SequenceLength(p, end);
        if (length == 0) return p;
        p += length;
    }
    return nullptr;
}

std::wstring FromUtf8Replacing(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        bool whole = false;
        const size_t length = Utf8Prefix(p, end, whole);
        if (!whole) {
            out.push_back(L'\uFFFD');
            // A bad lead byte gives length 0, so one byte is skipped; a cut sequence such as E2 82
            // before A skips both bytes under one U+FFFD, and A is decoded next.
            p += length ? length : 1;
            continue;
        }
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(p[i])); };
        // The lead keeps its low 0x7F >> length bits: for C3 A9, length 2 keeps 0xC3 & 0x1F = 3,
        // then (3 << 6) | 0x29 = 0xE9.
        uint32_t c = length == 1 ? byte(0) : byte(0) & (0x7Fu >> length);
        for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
        out.push_back(static_cast<wchar_t>(c));
        p += length;
    }
    return out;
}

std::string ToNarrowString(const std::wstring& text)
{
    return ToNarrow(text, kSystemCodePage);
}

void AssignNarrow(std::string& target, const std::wstring& text)
{
    target = ToNarrow(text, kSystemCodePage);
}

std::string AssignNarrow(const std::wstring& text)
{
    return ToNarrow(text, kSystemCodePage);
}

const wchar_t* ToWideTemp(const char* text)
{
    thread_local TempRing<std::wstring> ring;
    // A null input yields an empty string in the ring rather than a null pointer.
    return ring.Fill(text ? ToWide(text, kSystemCodePage) : std::wstring());
}

const char* ToNarrowTemp(const wchar_t* text)
{
    thread_local TempRing<std::string> ring;
    return ring.Fill(text ? ToNarrow(text, kSystemCodePage) : std::string());
}

}  // namespace vorn::misc
