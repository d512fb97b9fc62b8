/*
 * Scans XML bytes without building a tree. It checks the declaration, walks the tags with a stack
 * of element names, and reports each element and attribute through the caller's callbacks, with
 * entity references decoded. The first damage found is recorded with its offset and a description,
 * and the scan goes on where it can. It returns early on a missing declaration, on a text that
 * ends inside a construct, or on a stray "/". XmlScan adds a NUL check, and the two helpers turn
 * an offset into text for messages.
 */
#include "core/XmlScan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/Format.h"

namespace vorn::core {
namespace {

bool IsNameChar(unsigned char c)
{
    // Only ASCII letters, digits and "_" count, so a name with "-", "." or ":" ends there and what
    // follows is read as damage.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool StartsWith(const char* p, const char* end, const char* literal)
{
    const size_t n = std::strlen(literal);
    return end >= p && static_cast<size_t>(end - p) >= n && std::memcmp(p, literal, n) == 0;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
const wchar_t kSkipped[] = L"a byte inside a tag that is not read";
const wchar_t kUnquoted[] = L"an attribute without a quoted value";

// The entity references a value may hold, and the byte each stands for.
const struct {
    const char* text;
    char byte;
} kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};

// Decodes the entity references of one value into out.
void DecodeEntities(const char* value, size_t length, std::string& out)
{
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
        // Example: "&#x41;" gives 4 * 16 + 1 = 65, the byte "A", and all six bytes are stepped
        // over. A "&" that matches nothing is kept as it is.
        out.push_back(static_cast<char>(high * 16 + low));
        p += 6;
    }
}

// The first "&" of a value that is neither an entity reference nor a
// character reference "&#xHL;", or that refers to a NUL, with what is wrong
// with it; null when there is none.
const char* FirstBadReference(const char* value, size_t length, const wchar_t*& what)
{
    const char* const end = value + length;
    for (const char* p = value; (p = static_cast<const char*>(std::memchr(p, '&', end - p))) != nullptr; ++p) {
        bool entity = false;
        for (const auto& e : kEntities) entity = entity || StartsWith(p, end, e.text);
        if (entity) continue;
        if (!StartsWith(p, end, "&#x") || end - p < 6 || HexDigit(static_cast<unsigned char>(p[3])) < 0 ||
            HexDigit(static_cast<unsigned char>(p[4])) < 0 || p[5] != ';') {
            what = L"a reference that is not decoded";
            return p;
        }
        // A reference that decodes to 0 is damage too, though DecodeEntities still decodes it.
        if (p[3] == '0' && p[4] == '0') {
            what = L"a reference to a NUL byte";
            return p;
        }
    }
    return nullptr;
}

int ScanElements(const char* bytes, size_t count, void* context, XmlElementCallback onElement,
                 XmlAttributeCallback onAttribute, XmlScanDamage* damage)
{
    // Only the first damage is kept: the later ones cost no text.
    const auto open = [damage] { return damage && !damage->found; };
    const auto damaged = [bytes, damage, &open](const char* at, const auto& what) {
        if (!open()) return;
        damage->found = true;
        damage->offset = static_cast<size_t>(at - bytes);
        damage->what = what;
    };
    // No bytes may come as no buffer at all, which memchr must not be given.
    const char* gt = count == 0 ? nullptr : static_cast<const char*>(std::memchr(bytes, '>', count));
    // The declaration is everything up to and including the first ">". With no ">" it is empty and
    // fails the test below, so gt is never used while null.
    const std::string declaration = gt ? std::string(bytes, gt + 1) : std::string();
    if (declaration.find("xml") == std::string::npos) {
        damaged(bytes, L"no XML declaration");
        return XmlNoDeclaration;
    }
    const char* const end = bytes + count;
    // The encoding is guessed from "utf-8" or "UTF-8" anywhere in the declaration. It decides how
    // values are stepped over and is handed to onAttribute.
    const bool utf8 = declaration.find("utf-8") != std::string::npos || declaration.find("UTF-8") != std::string::npos;
    // A UTF-8 byte order mark is skipped only for this check; the scan itself starts after the
    // declaration's ">".
    const char* const first = StartsWith(bytes, end, kByteOrderMark) ? bytes + std::strlen(kByteOrderMark) : bytes;
    if (!StartsWith(first, gt, "<?xml") || gt[-1] != '?') damaged(bytes, L"the first tag is no XML declaration");

    // Entries point into the caller's bytes as a name and a length. Levels from kXmlMaxLevels on
    // get no entry.
    std::vector<XmlStackEntry> stack(kXmlMaxLevels);
    std::string work;
    bool warnedDepth = false;
    bool rooted = false;
    int level = 0;
    // Open levels that came from "<!..." and "<?..." markup, which never closes.
    int markupLevels = 0;
    const char* p = gt + 1;

    // Returns the position after the pattern, or end when the pattern is not found. A pattern
    // ending on the text's last byte also gives end, so callers check the bytes before end.
    auto skipPast = [&](const char* from, const char* what) {
        const size_t n = std::strlen(what);
        for (const char* q = from; q + n <= end; ++q)
            if (std::memcmp(q, what, n) == 0) return q + n;
        return end;
    };
    auto cutShort = [&](const wchar_t* where) {
        damaged(end, std::wstring(L"the file ends inside ") + where);
        return XmlCutShort;
    };

    while (p < end) {
        if (*p != '<') {
            if (!IsSpace(*p)) damaged(p, L"text, which is not read");
            ++p;
            continue;
        }
        if (p + 1 < end && p[1] == '/') {
            const char* const tag = p;
            p = skipPast(p + 2, ">");
            if (p == end && end[-1] != '>') return cutShort(L"an end tag");
            if (level == 0) {
                // A stray end tag is reported and dropped without changing the level.
                damaged(tag, L"an end tag without an open element");
                continue;
            }
            // Names are checked only while no damage is recorded and the level has a stack entry;
            // the level drops either way.
            if (open() && level <= kXmlMaxLevels) {
                const XmlStackEntry& element = stack[level - 1];
                const char* const name = tag + 2;
                const char* after = name + element.nameLength;
                // Example: with "item" open, "</it>" is too short (after lies past the ">") and
                // "</items>" goes on with a name byte, so both are reported; "</item >" passes.
                if (after > p - 1 || std::memcmp(name, element.name, element.nameLength) != 0 ||
                    IsNameChar(static_cast<unsigned char>(*after)))
                    damaged(tag, L"an end tag that does not close \"" +
                                     misc::FromUtf8Replacing(std::string_view(element.name, element.nameLength)) +
                                     L"\"");
                while (after < p - 1 && IsSpace(*after)) ++after;
                if (after < p - 1) damaged(after, kSkipped);
            }
            --level;
            continue;
        }
        if (StartsWith(p, end, "<!--")) {
            const char* const text = p + 4;
            p = skipPast(text, "-->");
            // At the end, a "-->" counts only when it lies wholly after the "<!--", so "<!-->" is
            // still cut short.
            if (p == end && !(end - text >= 3 && std::memcmp(end - 3, "-->", 3) == 0)) return cutShort(L"a comment");
            continue;
        }
        // Markup ("<!..." or "<?...") is reported as damage and then read like an element,
        // callbacks included, but the level it opens never closes.
        const bool markup = p + 1 < end && (p[1] == '!' || p[1] == '?');
        // What the text ends on may be the start of a comment.
        if (end - p >= 2 && end - p < 4 && std::memcmp(p, "<!--", static_cast<size_t>(end - p)) == 0)
            return cutShort(L"a comment");
        if (markup) damaged(p, L"markup that is not read");
        else if (level == 0 && rooted) damaged(p, L"a second root element");
        // Only the first element at level 0 that is not markup is the root; a later one was
        // reported above.
        rooted = rooted || (level == 0 && !markup);
        ++p;
        while (p < end && !IsNameChar(static_cast<unsigned char>(*p))) damaged(p++, kSkipped);
        const char* name = p;
        while (p < end && IsNameChar(static_cast<unsigned char>(*p))) ++p;
        if (p == name) return cutShort(L"a tag");  // only the end of the text stops that search

        // Elements deeper than kXmlMaxLevels are still read for their syntax but get no stack
        // entry and no callbacks; the warning is logged once per scan.
        const bool tracked = level < kXmlMaxLevels;
        if (tracked) {
            XmlStackEntry& entry = stack[level];
            entry.name = name;
            entry.nameLength = static_cast<size_t>(p - name);
            onElement(context, stack.data(), level);
        } else {
            if (open())
                damaged(name - 1, L"an element nested deeper than " + std::to_wstring(kXmlMaxLevels) + L" levels");
            if (!warnedDepth) {
                warnedDepth = true;
                GetCoreLog().LogFormat(CLogClient::Warning,
                                       L"XML nested deeper than %d levels: the deeper elements are ignored",
                                       kXmlMaxLevels);
            }
        }

        for (;;) {
            // Stops at a name byte, "/" or ">". A quote here is skipped as damage, so every
            // attribute name has at least one byte.
            for (; p < end && !IsNameChar(static_cast<unsigned char>(*p)) && *p != '/' && *p != '>'; ++p)
                if (!IsSpace(*p)) damaged(p, kSkipped);
            if (p >= end) return cutShort(L"a tag");
            if (*p == '/' || *p == '>') break;
            const char* attrName = p;
            while (p < end && IsNameChar(static_cast<unsigned char>(*p))) ++p;
            const size_t attrLength = static_cast<size_t>(p - attrName);
            // Only white space around one "=" may come before the quote.
            bool equals = false;
            // Every byte up to the next quote of either kind is passed over, ">" included. For
            // example, a=1 b="2" is reported as a="2", with damage at the "1".
            for (; p < end && *p != '"' && *p != '\''; ++p) {
                if (*p == '=' && !equals) equals = true;
                else if (!IsSpace(*p)) damaged(p, kUnquoted);
            }
            if (p >= end) return cutShort(L"a tag");
            if (!equals) damaged(p, kUnquoted);
            const char quote = *p;
            const char* value = ++p;
            // Only a well-formed sequence is stepped over whole: a quote after
            // a broken one still ends the value.
            while (p < end && *p != '"' && *p != '\'') {
                if (*p == '<') damaged(p, L"a \"<\" inside a value");
                p += utf8 ? std::max<size_t>(1, misc::Utf8SequenceLength(p, end)) : 1;
            }
            if (p >= end) return cutShort(L"a value");  // a value the file cuts off is not reported
            // The bytes after that quote are then read as further attributes.
            if (*p != quote) damaged(p, L"a quote of the other kind inside a value, which ends it there");
            const size_t valueLength = static_cast<size_t>(p - value);
            ++p;
            const bool references = std::memchr(value, '&', valueLength) != nullptr;
            if (references && open()) {
                const wchar_t* what = nullptr;
                if (const char* bad = FirstBadReference(value, valueLength, what)) damaged(bad, what);
            }
            if (!tracked) continue;
            if (references) {
                // work is reused for each decoded value, so the bytes handed on last only through
                // this callback. Values without "&" are handed on in place and are not
                // NUL-terminated.
                DecodeEntities(value, valueLength, work);
                onAttribute(context, stack.data(), level, attrName, attrLength, work.data(), work.size(), utf8);
            } else {
                onAttribute(context, stack.data(), level, attrName, attrLength, value, valueLength, utf8);
            }
        }
        // A ">" opens a level that needs an end tag; "/>" closes the element at once and leaves
        // the level as it was.
        if (*p == '>') {
            ++level;
            if (markup) ++markupLevels;
            ++p;
        } else if (p + 1 < end && p[1] == '>') {
            p += 2;
        } else {
            // A "/" not followed by ">" ends the scan early; one the text ends on cuts it short.
            if (p + 1 == end) return cutShort(L"a tag");
            damaged(p, L"a \"/\" inside a tag that is not followed by \">\", where the reading stops");
            return XmlRead;
        }
    }
    if (level > markupLevels) return cutShort(L"an element");
    if (!rooted) damaged(end, L"no element");
    return XmlRead;
}

}  // namespace

int XmlScan(const char* bytes, size_t count, void* context, XmlElementCallback onElement,
            XmlAttributeCallback onAttribute, XmlScanDamage* damage)
{
    const int result = ScanElements(bytes, count, context, onElement, onAttribute, damage);
    // A NUL is damage wherever it is, in a part the scan skips too: no XML
    // text holds one, and a value holding one reaches the tree whole but is
    // written back cut at it.
    const char* const nul = count == 0 ? nullptr : static_cast<const char*>(std::memchr(bytes, '\0', count));
    // The NUL wins when no damage was found, or when it lies at or before the damage found. With
    // damage at offset 40 and a NUL at 12, the report names offset 12.
    if (nul && damage && (!damage->found || static_cast<size_t>(nul - bytes) <= damage->offset)) {
        damage->found = true;
        damage->offset = static_cast<size_t>(nul - bytes);
        damage->what = L"a NUL byte";
    }
    return result;
}

std::wstring XmlDamageText(const char* bytes, const XmlScanDamage& damage)
{
    const char* const at = bytes + damage.offset;
    size_t line = 1;
    const char* lineStart = bytes;
    for (const char* p = bytes; p < at; ++p) {
        if (*p != '\n') continue;
        ++line;
        lineStart = p + 1;
    }
    return platform::FormatWide(L"is damaged at line %llu, column %llu (offset %llu): %s",
                                static_cast<unsigned long long>(line),
                                static_cast<unsigned long long>(at - lineStart + 1),
                                static_cast<unsigned long long>(damage.offset), damage.what);
}

std::wstring XmlElementAt(const char* bytes, const char* p)
{
    // p itself is read, so it must point at a byte of the text. The search goes back to the
    // nearest "<" at or before p, and the result is empty when there is none.
    const char* start = p;
    while (start > bytes && *start != '<') --start;
    if (*start != '<') return std::wstring();
    const char* name = start + 1;
    if (name < p && *name == '/') ++name;
    const char* nameEnd = name;
    while (nameEnd < p && !std::isspace(static_cast<unsigned char>(*nameEnd)) && *nameEnd != '>' && *nameEnd != '/')
        ++nameEnd;
    // The name also stops at p. In <item a="1">, a p at the "a" gives "item", and a p at the "t"
    // gives "i".
    return misc::FromUtf8Replacing(std::string_view(name, static_cast<size_t>(nameEnd - name)));
}

}  // namespace vorn::core
