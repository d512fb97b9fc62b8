/*
 * Converts between the program's wide text and outside encodings. UTF-8 and UTF-16 are coded by
 * hand; any other known Windows code page goes through iconv, with UTF-32LE as the form in
 * between. Each path checks that every value is a Unicode scalar and gives an empty result for
 * invalid input.
 */
#include "platform/system/Text.h"

#include <iconv.h>
#include <cerrno>
#include <cwctype>
#include <vector>

namespace platform {
namespace {

// A scalar is at most 0x10FFFF and is not a surrogate in 0xD800 to 0xDFFF.
bool IsScalar(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Any bad lead byte, short sequence, bad continuation byte, overlong form or non-scalar fails the
// whole input; out is then left partly filled.
bool DecodeUtf8(std::string_view in, std::wstring& out)
{
    out.clear();
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        int extra;
        uint32_t c;
        uint32_t minimum;
        // Lead bytes 110xxxxx, 1110xxxx and 11110xxx take one, two or three continuation bytes; a
        // lone continuation byte (10xxxxxx) or a byte from 0xF8 up fails.
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            c = b0 & 0x1F;
            minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            c = b0 & 0x0F;
            minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            c = b0 & 0x07;
            minimum = 0x10000;
        } else return false;
        // The bytes left include the lead byte, so they must number more than extra.
        if (in.size() - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3F);
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
        if (c < minimum || !IsScalar(c)) return false;
        out.push_back(static_cast<wchar_t>(c));
        i += extra + 1;
    }
    return true;
}


// Maps Windows code-page numbers to iconv names; any other number gives an empty name, which the
// callers treat as unknown.
std::string IconvName(unsigned codePage)
{
    // 28591 to 28606 become ISO-8859-1 to ISO-8859-16, so 28595 gives ISO-8859-5.
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    switch (codePage) {
        case 20127: return "ASCII";
        case 1200: return "UTF-16LE";
        case 1201: return "UTF-16BE";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 54936: return "GB18030";
        case 51932: return "EUC-JP";
        case 51949: return "EUC-KR";
        default: break;
    }
    // These pages keep their number behind "CP", so 1252 gives CP1252.
    if ((codePage >= 1250 && codePage <= 1258) || codePage == 437 || codePage == 850 || codePage == 852 ||
        codePage == 855 || codePage == 857 || codePage == 860 || codePage == 861 || codePage == 862 ||
        codePage == 863 || codePage == 865 || codePage == 866 || codePage == 869 || codePage == 874 ||
        codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950)
        return "CP" + std::to_string(codePage);
    return {};
}

// Runs iconv over the whole input; false on any invalid or incomplete sequence.
bool Iconv(const char* to, const char* from, const char* data, size_t size, std::string& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    std::vector<char> buffer(4096);
    // iconv takes a non-const pointer but only reads the input.
    char* inPtr = const_cast<char*>(data);
    size_t inLeft = size;
    bool ok = true;
    for (;;) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        // Once the input is used up, a null input asks iconv to write the closing shift sequence
        // of a stateful encoding.
        const size_t r = iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        // What this call wrote is kept before its result is checked, so output from a call that
        // stopped on E2BIG is not lost.
        out.append(buffer.data(), buffer.size() - outLeft);
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        // E2BIG only means the buffer is full: the loop goes on with the buffer empty. EILSEQ and
        // EINVAL end it with false.
        if (errno == E2BIG) continue;
        ok = false;
        break;
    }
    iconv_close(cd);
    return ok;
}

}  // namespace

// For example, U+00E9 is below 0x800 and becomes 0xC0|3 and 0x80|0x29, the bytes C3 A9.
bool EncodeUtf8(std::wstring_view in, std::string& out)
{
    out.clear();
    out.reserve(in.size());
    for (wchar_t wc : in) {
        const auto c = static_cast<uint32_t>(wc);
        if (!IsScalar(c)) return false;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

std::wstring MultiByteToWide(std::string_view text, unsigned codePage)
{
    std::wstring result;
    // The system code page of this platform is UTF-8, so both numbers decode as UTF-8; a failure
    // clears the partial result.
    if (codePage == CP_ACP || codePage == CP_UTF8) {
        if (!DecodeUtf8(text, result)) result.clear();
        return result;
    }
    const std::string name = IconvName(codePage);
    std::string utf32;
    if (name.empty() || !Iconv("UTF-32LE", name.c_str(), text.data(), text.size(), utf32)) return {};
    result.reserve(utf32.size() / 4);
    // Only whole groups of four bytes are read; the top byte is widened before its shift so a byte
    // from 0x80 up does not reach the sign bit of int.
    for (size_t i = 0; i + 3 < utf32.size(); i += 4) {
        const uint32_t c = static_cast<unsigned char>(utf32[i]) | static_cast<unsigned char>(utf32[i + 1]) << 8 |
                           static_cast<unsigned char>(utf32[i + 2]) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(utf32[i + 3])) << 24;
        result.push_back(static_cast<wchar_t>(c));
    }
    return result;
}

std::string WideToMultiByte(std::wstring_view text, unsigned codePage)
{
    std::string result;
    if (codePage == CP_ACP || codePage == CP_UTF8) {
        if (!EncodeUtf8(text, result)) result.clear();
        return result;
    }
    const std::string name = IconvName(codePage);
    if (name.empty()) return {};
    std::string utf32;
    utf32.reserve(text.size() * 4);
    for (wchar_t wc : text) {
        const auto c = static_cast<uint32_t>(wc);
        // Lowest byte first: U+20AC is written as AC 20 00 00.
        if (!IsScalar(c)) return {};
        for (int k = 0; k < 4; ++k) utf32.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
    }
    if (!Iconv(name.c_str(), "UTF-32LE", utf32.data(), utf32.size(), result)) return {};
    return result;
}

std::wstring Utf8ToWide(std::string_view text)
{
    return MultiByteToWide(text, CP_UTF8);
}
std::string WideToUtf8(std::wstring_view text)
{
    return WideToMultiByte(text, CP_UTF8);
}

// Code points above 0xFFFF become a surrogate pair: U+1F600 gives v = 0xF600, then 0xD83D and
// 0xDE00.
std::u16string WideToUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<uint32_t>(wc);
        if (!IsScalar(c)) return {};
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            const uint32_t v = c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (v & 0x3FF)));
        }
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate must be followed by a low one; a lone low surrogate fails too.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
            const uint32_t c = 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            out.push_back(static_cast<wchar_t>(c));
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return {};
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

void AppendUtf16Le(std::string& out, std::wstring_view text)
{
    // The low byte comes first; text that WideToUtf16 rejects appends nothing.
    for (char16_t u : WideToUtf16(text)) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
}

// towlower follows the C library's current LC_CTYPE locale.
wchar_t FoldCase(wchar_t c)
{
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

}  // namespace platform
