#include "core/XmlWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"

namespace vorn::misc {

namespace {
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

CXmlWriter::CXmlWriter(bool declaration)
{
    m_Chunks.reserve(16);
    m_Chunks.push_back(std::make_unique<char[]>(kChunkSize));
    if (declaration) Write(kDeclaration);
}

CXmlWriter::CXmlWriter(bool declaration, bool) : CXmlWriter(declaration) {}

void CXmlWriter::Append(const char* text, size_t length)
{
    while (length > kChunkSize - m_Used) {
        const size_t fits = kChunkSize - m_Used;
        std::memcpy(m_Chunks.back().get() + m_Used, text, fits);
        text += fits;
        length -= fits;
        m_Chunks.push_back(std::make_unique<char[]>(kChunkSize));
        m_Used = 0;
    }
    std::memcpy(m_Chunks.back().get() + m_Used, text, length);
    m_Used += length;
}

void CXmlWriter::Write(const char* text, long long length)
{
    if (!text) return;
    Append(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
}

void CXmlWriter::AppendEscapedUtf8(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (unsigned char c : utf8) {
        if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "&#x%02X;", c);
            out += code;
        } else if (c == '"') out += "&quot;";
        else if (c == '&') out += "&amp;";
        else if (c == '\'') out += "&apos;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out.push_back(static_cast<char>(c));
    }
    Append(out.data(), out.size());
}

void CXmlWriter::Write(const wchar_t* text)
{
    if (text) AppendEscapedUtf8(ToNarrowUtf8(text));
}

void CXmlWriter::WriteEscaped(const std::string& text, unsigned codePage)
{
    AppendEscapedUtf8(ToUtf8(text, codePage));
}

std::string CXmlWriter::GetText() const
{
    std::string text;
    text.reserve((m_Chunks.size() - 1) * kChunkSize + m_Used);
    for (size_t i = 0; i < m_Chunks.size(); ++i)
        text.append(m_Chunks[i].get(), i + 1 == m_Chunks.size() ? m_Used : kChunkSize);
    return text;
}

bool CXmlWriter::SaveToFile(const std::wstring& path) const
{
    std::vector<std::string_view> parts;
    for (size_t i = 0; i < m_Chunks.size(); ++i)
        parts.emplace_back(m_Chunks[i].get(), i + 1 == m_Chunks.size() ? m_Used : kChunkSize);
    if (platform::WriteFileReplacing(platform::NativePath(path), parts)) return true;
    core::GetMiscLog().LogFormat(core::CLogClient::Warning, L"Cannot open file to save (\"%s\")", path);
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
    const float fraction = (value - whole) * 1000.0f;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", fraction == 0.0f ? 0 : 3, static_cast<double>(value));
    return text;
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
