#include "quest/QuestWriter.h"

#include <cmath>

#include "core/XmlWriter.h"

namespace hobe {

namespace {

float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// The XML writer's escaping, over bytes that are already UTF-8.
std::string Escape(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20) {
            out += "&#x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
            out.push_back(';');
        } else if (c == '"') out += "&quot;";
        else if (c == '&') out += "&amp;";
        else if (c == '\'') out += "&apos;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out.push_back(byte);
    }
    return out;
}

}  // namespace

void CQuestWriter::WriteFloat(vorn::misc::CXmlElement& element, const char* name, float value)
{
    element.Attr(name, Finite(value));
}

void CQuestWriter::WriteVector(vorn::misc::CXmlElement& element, const char* name,
                               const vorn::misc::Vector<float>& value)
{
    element.Attr(name, vorn::misc::XmlFormatVector(vorn::misc::Vector<float>(Finite(value.X), Finite(value.Y))));
}

void CQuestWriter::WriteText(vorn::misc::CXmlElement& element, const char* name, const std::wstring& value)
{
    element.AttrText(name, value);
}

void CQuestWriter::WriteScript(vorn::misc::CXmlElement& element, const char* name, const std::string& value)
{
    element.Attr(name, Escape(value));
}

}  // namespace hobe
