/*
 * Builds XML text in memory and writes it to a file in one go. Bytes go through Append into a list
 * of fixed-size chunks: every chunk but the last is full, m_Used counts the bytes in the last one,
 * and earlier chunks are never moved or copied. The Write overloads add raw bytes or, through
 * WriteEscapedUtf8, text escaped for an attribute value. GetText and SaveToFile read the chunks in
 * order, and the XmlFormat functions give the text of single values.
 */
#include "core/XmlWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/KeptFiles.h"
#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"

namespace vorn::misc {

namespace {
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Below this a float's digits are written without printf.
constexpr double kExactFormatLimit = 1e15;
}  // namespace

CXmlWriter::CXmlWriter(bool declaration)
{
    // From here on every writer holds at least one chunk, so Append and the readers use back() and
    // size() - 1 without a check.
    m_Chunks.reserve(16);
    // Filled before it is read: no zeroing first.
    m_Chunks.push_back(std::unique_ptr<char[]>(new char[kChunkSize]));
    if (declaration) Write(kDeclaration);
}

CXmlWriter::CXmlWriter(bool declaration, bool) : CXmlWriter(declaration) {}

void CXmlWriter::Append(const char* text, size_t length)
{
    // While more is left than fits, the rest of the last chunk is filled and a new one started.
    // With m_Used at 262140 and 10 bytes, 4 go into the old chunk and 6 into a new one, leaving
    // m_Used at 6.
    while (length > kChunkSize - m_Used) {
        const size_t fits = kChunkSize - m_Used;
        std::memcpy(m_Chunks.back().get() + m_Used, text, fits);
        text += fits;
        length -= fits;
        m_Chunks.push_back(std::unique_ptr<char[]>(new char[kChunkSize]));
        m_Used = 0;
    }
    std::memcpy(m_Chunks.back().get() + m_Used, text, length);
    m_Used += length;
}

void CXmlWriter::Write(const char* text, long long length)
{
    if (!text) return;
    // A null pointer appends nothing. A negative length measures the text with strlen, so that
    // form needs NUL-terminated text.
    Append(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
}

void CXmlWriter::WriteEscapedUtf8(std::string_view utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    // Runs of bytes that need no escape go in whole.
    size_t plain = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const char* entity;
        char code[] = "&#x00;";
        // Every byte below 0x20 becomes a hex character reference, newlines included: a tab (0x09)
        // becomes "&#x09;". Bytes from 0x7F up pass unchanged, so multi-byte UTF-8 sequences stay
        // whole.
        if (c < 0x20) {
            code[3] = hex[c >> 4];
            code[4] = hex[c & 0xF];
            entity = code;
        } else if (c == '"') entity = "&quot;";
        else if (c == '&') entity = "&amp;";
        else if (c == '\'') entity = "&apos;";
        else if (c == '<') entity = "&lt;";
        else if (c == '>') entity = "&gt;";
        else continue;
        // The plain run before the escaped byte goes in first, then the entity, and the next run
        // starts after that byte.
        Append(utf8.data() + plain, i - plain);
        Write(entity);
        plain = i + 1;
    }
    // This appends the run after the last escaped byte. For empty input it appends nothing.
    Append(utf8.data() + plain, utf8.size() - plain);
}

// m_Utf8 is a member buffer that each call overwrites.
void CXmlWriter::Write(const wchar_t* text)
{
    // Text holding a value that is no Unicode scalar is written as nothing.
    if (text && platform::EncodeUtf8(text, m_Utf8)) WriteEscapedUtf8(m_Utf8);
}

void CXmlWriter::WriteEscaped(const std::string& text, unsigned codePage)
{
    WriteEscapedUtf8(ToUtf8(text, codePage));
}

std::string CXmlWriter::GetText() const
{
    std::string text;
    // Every chunk but the last is full: three chunks with m_Used at 100 reserve 2 * 262144 + 100
    // bytes.
    text.reserve((m_Chunks.size() - 1) * kChunkSize + m_Used);
    for (size_t i = 0; i < m_Chunks.size(); ++i)
        text.append(m_Chunks[i].get(), i + 1 == m_Chunks.size() ? m_Used : kChunkSize);
    return text;
}

bool CXmlWriter::SaveToFile(const std::wstring& path) const
{
    // These are views into the chunks, sized as in GetText, so nothing is copied before the write.
    std::vector<std::string_view> parts;
    for (size_t i = 0; i < m_Chunks.size(); ++i)
        parts.emplace_back(m_Chunks[i].get(), i + 1 == m_Chunks.size() ? m_Used : kChunkSize);
    const std::string native = platform::NativePath(path);
    // When the old file cannot be kept, nothing is written and false is returned.
    if (!core::KeepFileBeforeReplacing(native, core::GetMiscLog())) return false;
    std::string error;
    if (platform::WriteFileReplacing(native, parts, error)) return true;
    core::GetMiscLog().LogFormat(core::CLogClient::Warning, L"Cannot open file to save (\"%s\"): %s", path,
                                 platform::Utf8ToWide(error));
    return false;
}

std::string XmlFormatBool(bool value)
{
    return value ? "true" : "false";
}

std::string XmlFormatInt(int value)
{
    return std::to_string(value);
}

std::string XmlFormatFloat(float value)
{
    // The fraction, scaled to thousandths, decides between 3 decimals and none.
    const float whole = std::trunc(value);
    // Any nonzero fraction, however small, picks 3 decimals: 1.0001f gives "1.000" and 3.0f gives
    // "3".
    const float fraction = (value - whole) * 1000.0f;
    const int decimals = fraction == 0.0f ? 0 : 3;
    char text[64];
    // NaN, the infinities and magnitudes from 1e15 up fail this test and are written by snprintf.
    if (!(std::fabs(value) < kExactFormatLimit)) {
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
        return text;
    }
    // A float times 1000 is exact in a double (24 + 7 significant bits), so
    // rounding it to an integer in the current mode, as printf rounds, gives
    // the very digits printf writes.
    const double exact = static_cast<double>(value);
    auto digits = static_cast<unsigned long long>(std::fabs(std::nearbyint(decimals ? exact * 1000.0 : exact)));
    char* const end = text + sizeof text;
    char* p = end;
    // Digits are written backwards from the end of the buffer. For 2.5f, 2500 gives the decimals
    // "500", then the point, then "2": "2.500".
    for (int i = 0; i < decimals; ++i, digits /= 10) *--p = static_cast<char>('0' + digits % 10);
    if (decimals) *--p = '.';
    do {
        *--p = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits);
    // The sign comes from the sign bit, so -0.25f gives "-0.250" and -0.0f gives "-0".
    if (std::signbit(value)) *--p = '-';
    return std::string(p, end);
}

std::string XmlFormatVector(const Vector<float>& value)
{
    return XmlFormatFloat(value.X) + " " + XmlFormatFloat(value.Y);
}

std::string XmlFormatFloats(float a, float b, float c, float d)
{
    return XmlFormatFloat(a) + " " + XmlFormatFloat(b) + " " + XmlFormatFloat(c) + " " + XmlFormatFloat(d);
}

std::string XmlFormatRect(const Rect<float>& value)
{
    return XmlFormatFloats(value.X, value.Y, value.Width, value.Height);
}

std::string XmlFormatPoly(const Poly<4>& value)
{
    std::string text;
    for (int i = 0; i < 4; ++i) text += (i ? " " : "") + XmlFormatVector(value.Point(i));
    return text;
}

std::string XmlFormatColor(const graphics::Color& value)
{
    return std::to_string(static_cast<int32_t>(value.Pack()));
}

}  // namespace vorn::misc
