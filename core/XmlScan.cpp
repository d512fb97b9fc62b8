#include "core/XmlScan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"

namespace vorn::core {
namespace {

bool IsNameChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool StartsWith(const char* p, const char* end, const char* literal)
{
    const size_t n = std::strlen(literal);
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, literal, n) == 0;
}

// Decodes the entity references of one value into out.
void DecodeEntities(const char* value, size_t length, std::string& out)
{
    static const struct {
        const char* text;
        char byte;
    } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    out.clear();
    const char* p = value;
    const char* end = value + length;
    while (p < end) {
        if (*p != '&') {
            out.push_back(*p++);
            continue;
        }
        bool matched = false;
        for (const auto& e : kEntities) {
            if (StartsWith(p, end, e.text)) {
                out.push_back(e.byte);
                p += std::strlen(e.text);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        // A character reference: "&#xHL;", the digits at offsets 3 and 4.
        const int high = end - p >= 6 ? HexDigit(static_cast<unsigned char>(p[3])) : -1;
        const int low = end - p >= 6 ? HexDigit(static_cast<unsigned char>(p[4])) : -1;
        if (high < 0 || low < 0) {
            out.push_back(*p++);
            continue;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        p += 6;
    }
}

}  // namespace

int XmlScan(const char* bytes, size_t count, void* context, XmlElementCallback onElement,
            XmlAttributeCallback onAttribute)
{
    // No bytes may come as no buffer at all, which memchr must not be given.
    if (count == 0) return XmlNoDeclaration;
    const char* const end = bytes + count;
    const char* gt = static_cast<const char*>(std::memchr(bytes, '>', count));
    if (!gt) return XmlNoDeclaration;
    const std::string declaration(bytes, gt + 1);
    if (declaration.find("xml") == std::string::npos) return XmlNoDeclaration;
    const bool utf8 = declaration.find("utf-8") != std::string::npos || declaration.find("UTF-8") != std::string::npos;

    std::vector<XmlStackEntry> stack(kXmlMaxLevels);
    std::string work;
    bool warnedDepth = false;
    int level = 0;
    // Open levels that came from "<!..." and "<?..." markup, which never closes.
    int markupLevels = 0;
    const char* p = gt + 1;

    auto skipPast = [&](const char* from, const char* what) {
        const size_t n = std::strlen(what);
        for (const char* q = from; q + n <= end; ++q)
            if (std::memcmp(q, what, n) == 0) return q + n;
        return end;
    };

    while (p < end) {
        if (*p != '<') {
            ++p;
            continue;
        }
        if (p + 1 < end && p[1] == '/') {
            if (level > 0) --level;
            p = skipPast(p + 2, ">");
            if (p == end && end[-1] != '>') return XmlCutShort;
            continue;
        }
        if (StartsWith(p, end, "<!--")) {
            p = skipPast(p + 4, "-->");
            continue;
        }
        const bool markup = p + 1 < end && (p[1] == '!' || p[1] == '?');
        ++p;
        while (p < end && !IsNameChar(static_cast<unsigned char>(*p))) ++p;
        const char* name = p;
        while (p < end && IsNameChar(static_cast<unsigned char>(*p))) ++p;
        if (p == name) return XmlCutShort;  // only the end of the text stops that search

        const bool tracked = level < kXmlMaxLevels;
        if (tracked) {
            XmlStackEntry& entry = stack[level];
            entry.name = name;
            entry.nameLength = static_cast<size_t>(p - name);
            onElement(context, stack.data(), level);
        } else if (!warnedDepth) {
            warnedDepth = true;
            GetCoreLog().LogFormat(CLogClient::Warning,
                                   L"XML nested deeper than %d levels: the deeper elements are ignored", kXmlMaxLevels);
        }

        for (;;) {
            while (p < end && !IsNameChar(static_cast<unsigned char>(*p)) && *p != '/' && *p != '>') ++p;
            if (p >= end) return XmlCutShort;
            if (*p == '/' || *p == '>') break;
            const char* attrName = p;
            while (p < end && IsNameChar(static_cast<unsigned char>(*p))) ++p;
            const size_t attrLength = static_cast<size_t>(p - attrName);
            while (p < end && *p != '"' && *p != '\'') ++p;
            if (p >= end) return XmlCutShort;
            const char* value = ++p;
            // Only a well-formed sequence is stepped over whole: a quote after
            // a broken one still ends the value.
            while (p < end && *p != '"' && *p != '\'')
                p += utf8 ? std::max<size_t>(1, misc::Utf8SequenceLength(p, end)) : 1;
            if (p >= end) return XmlCutShort;  // a value the file cuts off is not reported
            const size_t valueLength = static_cast<size_t>(p - value);
            ++p;
            if (!tracked) continue;
            if (std::memchr(value, '&', valueLength)) {
                DecodeEntities(value, valueLength, work);
                onAttribute(context, stack.data(), level, attrName, attrLength, work.data(), work.size(), utf8);
            } else {
                onAttribute(context, stack.data(), level, attrName, attrLength, value, valueLength, utf8);
            }
        }
        if (*p == '>') {
            ++level;
            if (markup) ++markupLevels;
            ++p;
        } else if (p + 1 < end && p[1] == '>') {
            p += 2;
        } else {
            // A "/" not followed by ">" ends the scan early; one the text ends on cuts it short.
            return p + 1 == end ? XmlCutShort : XmlRead;
        }
    }
    return level > markupLevels ? XmlCutShort : XmlRead;
}

std::wstring XmlElementAt(const char* bytes, const char* p)
{
    const char* start = p;
    while (start > bytes && *start != '<') --start;
    if (*start != '<') return std::wstring();
    const char* name = start + 1;
    if (name < p && *name == '/') ++name;
    const char* nameEnd = name;
    while (nameEnd < p && !std::isspace(static_cast<unsigned char>(*nameEnd)) && *nameEnd != '>' && *nameEnd != '/')
        ++nameEnd;
    return misc::FromUtf8Replacing(std::string_view(name, static_cast<size_t>(nameEnd - name)));
}

}  // namespace vorn::core
