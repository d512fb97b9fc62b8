/*
 * Keeps a process-wide map from numeric ids to texts read from one XML file of string elements,
 * and expands $id references in other texts through it. SetFileName loads the file and starts
 * watching it; CheckChanges reloads it when the watcher reports a change, and both then tell every
 * registered local string to update. Before parsing, a file is normalised as the reader's own
 * loader would do and its nesting is measured by a scan of the raw markup, so a document deeper
 * than kMaxNesting is turned away before the reader builds a tree.
 */
#include "core/StringTable.h"

#include <tinyxml.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/InputLimits.h"
#include "core/LocalString.h"
#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Format.h"
#include "platform/system/Path.h"

namespace vorn::misc {
namespace {

constexpr unsigned kWatchIntervalMs = 10000;

// value * 10 + digit, stopping at the largest id instead of overflowing.
int32_t AppendDigit(int32_t value, int digit)
{
    // Example: 214748364 with digit 8 exceeds (2147483647 - 8) / 10 = 214748363 and saturates,
    // while digit 7 still gives 2147483647.
    if (value > (INT32_MAX - digit) / 10) return INT32_MAX;
    return value * 10 + digit;
}

// The leading decimal number of an "id" attribute (0 when there is none),
// held to the range of the ids.
int32_t ParseId(const char* text)
{
    // strtol skips leading space, reads an optional sign and stops at the first non-digit, so
    // "12abc" gives 12; long may be wider than 32 bits, hence the clamps.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Zeros after the document, so that no multi-byte sequence the XML reader
// steps over at the end leads it out of the buffer.
constexpr size_t kPadding = 16;

bool StartsWith(const char* p, const char* end, std::string_view text, bool anyCase = false)
{
    if (static_cast<size_t>(end - p) < text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const int a = static_cast<unsigned char>(p[i]), b = static_cast<unsigned char>(text[i]);
        if (a != b && !(anyCase && std::tolower(a) == std::tolower(b))) return false;
    }
    return true;
}

const char* Past(const char* p, const char* end, std::string_view text)
{
    const std::string_view rest(p, static_cast<size_t>(end - p));
    const size_t found = rest.find(text);
    // Points past the first match, or at end when the terminator is missing, which ends the scan.
    return found == std::string_view::npos ? end : p + found + text.size();
}

// How deep the XML reader nests elements in a document, found without
// building anything: the scan reads the markup as the reader does (its steps
// over UTF-8 sequences, its choice of encoding, its spaces) and stops where
// the reader stops with an error.
class NestingScan {
public:
    explicit NestingScan(const char* end) : m_End(end) {}

    size_t Deepest(const char* p) const
    {
        const bool bom = StartsWith(p, m_End, "\xEF\xBB\xBF");
        return Document(p, bom ? Mode::Utf8 : Mode::Unknown);
    }

private:
    enum class Mode { Unknown, Utf8, Legacy };

    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static bool IsNameStart(char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalpha(u) || c == '_';
    }
    static bool IsNameChar(char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':';
    }

    // One character of text or of a quoted value.
    const char* Step(const char* p, Mode mode) const
    {
        const size_t length =
            mode == Mode::Utf8 ? static_cast<size_t>(TiXmlBase::utf8ByteTable[static_cast<unsigned char>(*p)]) : 1;
        // In UTF-8 mode the step follows the reader's byte table for the lead byte; it never moves
        // past m_End.
        return static_cast<size_t>(m_End - p) > length ? p + length : m_End;
    }

    const char* SkipSpace(const char* p, Mode mode) const
    {
        while (p < m_End) {
            // Like the reader, UTF-8 mode also passes over the byte-order mark and two other
            // three-byte sequences as if they were space.
            if (mode == Mode::Utf8 && (StartsWith(p, m_End, "\xEF\xBB\xBF") || StartsWith(p, m_End, "\xEF\xBF\xBE") ||
                                       StartsWith(p, m_End, "\xEF\xBF\xBF"))) {
                p += 3;
            } else if (IsSpace(*p)) {
                ++p;
            } else {
                break;
            }
        }
        return p;
    }

    // name = value; past it, or null where the reader fails.
    const char* Attribute(const char* p, Mode mode, std::string_view* value) const
    {
        p = SkipSpace(p, mode);
        if (p == m_End || !IsNameStart(*p)) return nullptr;
        while (p < m_End && IsNameChar(*p)) ++p;
        p = SkipSpace(p, mode);
        if (p == m_End || *p != '=') return nullptr;
        p = SkipSpace(p + 1, mode);
        if (p == m_End) return nullptr;
        const char* start = p;
        if (*p == '"' || *p == '\'') {
            const char quote = *p++;
            start = p;
            while (p < m_End && *p != quote) p = Step(p, mode);
            if (value) *value = std::string_view(start, static_cast<size_t>(p - start));
            // The closing quote must be followed by at least one more byte; a value that closes at
            // the very last byte counts as a failure.
            return p + 1 < m_End ? p + 1 : nullptr;
        }
        // An unquoted value runs up to space, / or >; a quote inside it fails the attribute.
        for (; p < m_End && !IsSpace(*p) && *p != '/' && *p != '>'; ++p)
            if (*p == '"' || *p == '\'') return nullptr;
        if (value) *value = std::string_view(start, static_cast<size_t>(p - start));
        return p < m_End ? p : nullptr;
    }

    // The reader's choice after the first declaration of the document.
    static Mode ModeOf(std::string_view encoding)
    {
        const char* b = encoding.data();
        const char* e = b + encoding.size();
        // A declaration with no encoding, or one starting with UTF-8 or UTF8 in any case, reads as
        // UTF-8; any other name steps one byte at a time.
        if (encoding.empty() || StartsWith(b, e, "UTF-8", true) || StartsWith(b, e, "UTF8", true)) return Mode::Utf8;
        return Mode::Legacy;
    }

    // The top level: nodes after spaces, at least one level deep from here on.
    size_t Document(const char* p, Mode mode) const
    {
        size_t depth = 0, deepest = 0;
        while (true) {
            p = SkipSpace(p, mode);
            if (p == m_End) return deepest;
            // Text inside an element is stepped over character by character, as quoted values are,
            // up to the next <.
            if (*p != '<') {
                if (depth == 0) return deepest;  // the reader stops at text outside elements
                while (p < m_End && *p != '<') p = Step(p, mode);
                continue;
            }
            if (StartsWith(p, m_End, "<?xml", true)) {
                std::string_view encoding;
                bool named = false;
                for (p += 5; p < m_End && *p != '>';) {
                    p = SkipSpace(p, mode);
                    // Version and standalone are read as attributes only to step over them;
                    // encoding keeps its value, and any other token is skipped up to space or >.
                    if (StartsWith(p, m_End, "version", true) || StartsWith(p, m_End, "standalone", true)) {
                        p = Attribute(p, mode, nullptr);
                    } else if (StartsWith(p, m_End, "encoding", true)) {
                        p = Attribute(p, mode, &encoding);
                        named = true;
                    } else {
                        while (p < m_End && *p != '>' && !IsSpace(*p)) ++p;
                    }
                    if (!p) return deepest;
                }
                if (p == m_End) return deepest;
                ++p;
                // Only a declaration before any element sets the mode; with a reference in the
                // encoding both readings restart from depth 0, which is exact because no element
                // is open yet.
                if (depth == 0 && mode == Mode::Unknown) {
                    // An encoding given by a reference is decoded by the reader: both choices are counted.
                    if (named && encoding.find('&') != std::string_view::npos)
                        return std::max({deepest, Document(p, Mode::Utf8), Document(p, Mode::Legacy)});
                    mode = ModeOf(named ? encoding : std::string_view());
                }
            } else if (StartsWith(p, m_End, "<!--")) {
                p = Past(p + 4, m_End, "-->");
            } else if (StartsWith(p, m_End, "<![CDATA[")) {
                p = Past(p + 9, m_End, "]]>");
            } else if (StartsWith(p, m_End, "</") && depth > 0) {
                --depth;
                p = Past(p + 2, m_End, ">");
            } else if (p + 1 < m_End && IsNameStart(p[1])) {
                // An opening tag counts one level deeper before its attributes are read: in
                // <a><b/></a>, a gives 1 and b gives 2, while /> leaves depth as it was and >
                // raises it.
                deepest = std::max(deepest, depth + 1);
                for (++p; p < m_End && IsNameChar(*p);) ++p;
                while (true) {
                    p = SkipSpace(p, mode);
                    if (p == m_End) return deepest;
                    if (*p == '/') {
                        if (p + 1 == m_End || p[1] != '>') return deepest;
                        p += 2;
                        break;
                    }
                    if (*p == '>') {
                        ++p;
                        ++depth;
                        break;
                    }
                    p = Attribute(p, mode, nullptr);
                    if (!p) return deepest;
                }
            } else {
                // Any other markup, such as a doctype, is passed over to the next >.
                p = Past(p + 1, m_End, ">");
            }
        }
    }

    const char* m_End;
};

std::wstring ExpandStringRefs(const std::wstring& text, const std::map<int32_t, std::wstring>& texts)
{
    std::wstring out;
    out.reserve(text.size());
    bool inReference = false;
    int32_t id = 0;
    // Ends a reference: the text for id is appended when the table has it, and nothing is appended
    // otherwise.
    const auto endReference = [&]() {
        const auto found = texts.find(id);
        if (found != texts.end()) out += found->second;
        inReference = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (inReference) {
            // Each digit extends the id: with 3 mapped to Bob, "Hi $3!" becomes "Hi Bob!", the !
            // ending the reference and then being copied.
            if (c >= L'0' && c <= L'9') {
                id = AppendDigit(id, c - L'0');
                continue;
            }
            // The character that ended the reference is then handled below as ordinary text, so
            // "$3$4" expands both.
            endReference();
        }
        if (c != L'$') {
            out += c;
        } else if (i + 1 < text.size() && text[i + 1] == L'$') {
            out += L'$';
            ++i;
        } else {
            inReference = true;
            id = 0;
        }
    }
    // A reference at the very end of the text is expanded too.
    if (inReference) endReference();
    return out;
}

}  // namespace

CStringTable& CStringTable::Instance()
{
    // Never destroyed: local strings in static objects may outlive any order of destruction.
    static CStringTable* const table = new CStringTable;
    return *table;
}

// The reader's white-space setting is static, so keeping white space here applies to every TinyXML
// parse in the process.
CStringTable::CStringTable() : m_Watcher(false, kWatchIntervalMs)
{
    // Texts keep their spaces and line breaks as written.
    TiXmlBase::SetCondenseWhiteSpace(false);
}

void CStringTable::SetFileName(const std::wstring& fileName)
{
    // Watches are cleared first; the file is watched again only when it loaded, while local
    // strings are refreshed either way.
    m_Watcher.ClearWatches(true);
    m_FileName = fileName;
    if (LoadFile(m_FileName)) m_Watcher.WatchFile(m_FileName, false);
    UpdateLocalStrings();
}

void CStringTable::CheckChanges()
{
    // Polled: returns at once unless the watcher saw a change; a failed reload keeps the previous
    // texts, since LoadDocument clears them only after a successful parse.
    if (!m_Watcher.IsFilesChanged()) return;
    m_Watcher.ResetChanges();
    if (LoadFile(m_FileName)) m_Watcher.WatchFile(m_FileName, false);
    UpdateLocalStrings();
}

std::wstring CStringTable::GetString(int32_t id) const
{
    const auto found = m_Texts.find(id);
    if (found != m_Texts.end()) return found->second;
    // A missing id yields a visible message naming it rather than an empty text.
    return platform::FormatWide(L"String \"$%i\" has not found!", id);
}

std::wstring CStringTable::FormatByStringsID(const std::wstring& text) const
{
    return ExpandStringRefs(text, m_Texts);
}

bool CStringTable::LoadFile(const std::wstring& fileName)
{
    const std::string path = platform::NativePath(fileName);
    // A directory, or anything ReadInputFile does not report as Read under the kMaxXmlFileBytes
    // limit, is refused with false and leaves the table as it was.
    if (platform::IsDirectory(path)) return false;
    std::vector<char> bytes;
    if (core::ReadInputFile(path, core::kMaxXmlFileBytes, bytes, core::GetCoreLog()) != platform::ReadStatus::Read)
        return false;
    return LoadDocument(bytes.data(), bytes.size(), fileName);
}

bool CStringTable::LoadDocument(const char* bytes, size_t size, const std::wstring& name)
{
    // The reader's own file loading turns CR LF and lone CR into LF and ends
    // the text at its first zero byte; parsing from memory does neither.
    std::vector<char> text;
    text.reserve(size + kPadding);
    // Example: a\r\nb\rc becomes a\nb\nc, and bytes after the first zero are dropped.
    for (size_t i = 0; i < size && bytes[i] != 0; ++i) {
        if (bytes[i] != '\r') {
            text.push_back(bytes[i]);
            continue;
        }
        text.push_back('\n');
        if (i + 1 < size && bytes[i + 1] == '\n') ++i;
    }
    // The scan runs on the normalised text before padding, so the zeros appended next never reach
    // it.
    if (NestingScan(text.data() + text.size()).Deepest(text.data()) > kMaxNesting) {
        core::GetCoreLog().LogFormat(core::CLogClient::Error,
                                     L"CStringTable: \"%s\" nests elements more than %u deep; it is not loaded", name,
                                     static_cast<unsigned>(kMaxNesting));
        return false;
    }
    text.resize(text.size() + kPadding, 0);

    TiXmlDocument document;
    document.Parse(text.data(), nullptr, TIXML_DEFAULT_ENCODING);
    // A parse error or a missing root element leaves the current texts untouched.
    if (document.Error()) return false;
    const TiXmlElement* root = document.RootElement();
    if (!root) return false;

    // Only now is the old table dropped; it is rebuilt from the string children of the root.
    m_Texts.clear();
    for (const TiXmlElement* element = root->FirstChildElement("string"); element;
         element = element->NextSiblingElement("string")) {
        const char* id = element->Attribute("id");
        const TiXmlNode* content = element->FirstChild();
        // Entries without an id, and those whose first child node is not text, such as an empty
        // string element or one starting with a comment, are skipped.
        if (!id || !content || !content->ToText()) continue;
        // A repeated id keeps the text of the later element.
        m_Texts[ParseId(id)] = FromUtf8(content->ValueStr());
    }
    return true;
}

void CStringTable::UpdateLocalStrings()
{
    // Each registered local string's Update runs after every load attempt, successful or not.
    for (CLocalString* text : m_LocalStrings) text->Update();
}

}  // namespace vorn::misc
