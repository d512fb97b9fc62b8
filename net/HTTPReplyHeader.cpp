/*
 * Turns a reply header's text into its status and body framing, or refuses it with a reason. The
 * status line must be "HTTP/1.", one digit, a blank and three digits; each later line must be a
 * "name: value" field, of which only the length and the two codings are read. Afterwards the
 * framing is settled so that ReadBody sees at most one of a length or chunks.
 */
#include "net/HTTPReplyHeader.h"

#include <cctype>

namespace vorn::gui {
namespace {

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    // Strips only blanks and tabs; an all-blank text gives an empty string.
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// Decimal digits only, at most 18 of them.
bool ParseLength(const std::string& text, uint64_t& value)
{
    // Eighteen digits stay below 10^18, far inside uint64_t, so the sum cannot wrap; an empty
    // text, a longer one or a sign is refused.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

}  // namespace

bool CHTTPReplyHeader::ParseChunkSize(const std::string& line, uint64_t& size)
{
    // Without a ";" find gives npos and the whole line stays: "1a;name=x" gives "1a", size 26.
    // Fifteen hex digits stay below 2^60, so the size cannot wrap.
    const std::string digits = Trim(line.substr(0, line.find(';')));
    if (digits.empty() || digits.size() > 15) return false;
    size = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        size = size * 16 + static_cast<uint64_t>(
                               std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return true;
}

bool CHTTPReplyHeader::Refuse(const char* reason)
{
    m_Refusal = reason;
    return false;
}

bool CHTTPReplyHeader::Parse(const std::string& header)
{
    *this = CHTTPReplyHeader();
    const size_t firstEnd = header.find('\n');
    const std::string status = header.substr(0, firstEnd);
    // "HTTP/1.x NNN", then the end or a blank and the reason.
    if (status.size() < 12 || status.compare(0, 7, "HTTP/1.") != 0 || !std::isdigit((unsigned char)status[7]) ||
        status[8] != ' ')
        return Refuse("a malformed status line");
    // In "HTTP/1.1 200 OK" positions 9 to 11 hold "200" and position 12 the blank before the
    // reason.
    for (size_t i = 9; i < 12; ++i)
        if (!std::isdigit(static_cast<unsigned char>(status[i]))) return Refuse("a malformed status line");
    if (status.size() > 12 && status[12] != ' ') return Refuse("a malformed status line");
    m_Status = std::stoi(status.substr(9, 3));

    size_t pos = firstEnd == std::string::npos ? header.size() : firstEnd + 1;
    while (pos < header.size()) {
        const size_t end = header.find('\n', pos);
        const std::string field = header.substr(pos, end - pos);
        pos = end == std::string::npos ? header.size() : end + 1;
        const size_t colon = field.find(':');
        // A line without a colon, or with nothing before it, is no field.
        if (colon == std::string::npos || colon == 0) return Refuse("a malformed header field");
        const std::string name = Lower(field.substr(0, colon));
        const std::string value = Trim(field.substr(colon + 1));
        if (name == "content-length") {
            uint64_t length;
            if (!ParseLength(value, length)) return Refuse("a malformed length");
            // A repeated length with the same value is accepted.
            if (m_HasLength && length != m_Length) return Refuse("two different lengths");
            m_HasLength = true;
            m_Length = length;
        } else if (name == "content-encoding") {
            // Nothing is decoded, and a coded body saved as the file would be wrong.
            if (Lower(value) != "identity") return Refuse("a coded body");
        } else if (name == "transfer-encoding") {
            // A second Transfer-Encoding field is refused even when it also says chunked.
            if (Lower(value) != "chunked" || m_Chunked) return Refuse("a transfer coding other than chunked");
            m_Chunked = true;
        }
    }
    // ReadBody looks for a length before chunks, so clearing it makes chunked framing win when a
    // reply sends both.
    if (m_Chunked) m_HasLength = false;
    // 204, 304 and 1xx replies carry no body: a length of zero makes the reader take nothing,
    // whatever the fields said.
    if (m_Status == 204 || m_Status == 304 || (m_Status >= 100 && m_Status < 200)) {
        m_Chunked = false;
        m_HasLength = true;
        m_Length = 0;
    }
    return true;
}

}  // namespace vorn::gui
