#include "net/HTTPResponseReader.h"

#include <cctype>
#include <utility>

#include "net/Socket.h"
#include "platform/net/SocketErrors.h"

namespace vorn::gui {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr size_t kMaxChunkLine = 4096;

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// Decimal digits only, at most 18 of them.
bool ParseLength(const std::string& text, uint64_t& value)
{
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

bool ParseChunkSize(const std::string& line, uint64_t& value)
{
    const std::string size = Trim(line.substr(0, line.find(';')));
    if (size.empty() || size.size() > 15) return false;
    value = 0;
    for (char c : size) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 + static_cast<uint64_t>(
                                 std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return true;
}

}  // namespace

CHTTPResponseReader::CHTTPResponseReader(misc::CSocket& socket, std::function<bool()> aborted)
    : m_Socket(socket), m_Aborted(std::move(aborted)), m_Buffer(kBufferSize)
{
}

CHTTPResponseReader::Result CHTTPResponseReader::Fill(bool& closed)
{
    closed = false;
    if (m_Begin == m_End) m_Begin = m_End = 0;
    const int received = m_Socket.Receive(m_Buffer.data() + m_End, static_cast<int>(m_Buffer.size() - m_End));
    const int error = platform::net::GetLastSocketError();
    if (m_Aborted()) return Cancelled;
    if (received > 0 && error == platform::net::NoSocketError) {
        m_End += static_cast<size_t>(received);
        return Done;
    }
    closed = error == platform::net::ErrorDisconnected;
    return Failed;
}

CHTTPResponseReader::Result CHTTPResponseReader::ReadLine(std::string& line, size_t limit)
{
    line.clear();
    for (;;) {
        for (size_t i = m_Begin; i < m_End; ++i) {
            if (m_Buffer[i] != '\n') continue;
            line.append(m_Buffer.data() + m_Begin, i - m_Begin);
            m_Begin = i + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line.size() > limit ? Failed : Done;
        }
        line.append(m_Buffer.data() + m_Begin, m_End - m_Begin);
        m_Begin = m_End = 0;
        if (line.size() > limit) return Failed;
        bool closed;
        const Result filled = Fill(closed);
        if (filled != Done) return filled;
    }
}

CHTTPResponseReader::Result CHTTPResponseReader::ReadHeader()
{
    std::string header, line;
    for (;;) {
        if (header.size() >= kMaxHeader) return Failed;
        const Result read = ReadLine(line, kMaxHeader - header.size());
        if (read != Done) return read;
        if (line.empty()) {
            if (header.empty()) continue;
            break;
        }
        header += line;
        header += '\n';
        if (header.size() > kMaxHeader) return Failed;
    }
    return ParseHeader(header) ? Done : Failed;
}

bool CHTTPResponseReader::ParseHeader(const std::string& header)
{
    const size_t firstEnd = header.find('\n');
    const std::string status = header.substr(0, firstEnd);
    // "HTTP/1.x NNN", then the end or a blank and the reason.
    if (status.size() < 12 || status.compare(0, 7, "HTTP/1.") != 0 || !std::isdigit((unsigned char)status[7]) ||
        status[8] != ' ')
        return false;
    for (size_t i = 9; i < 12; ++i)
        if (!std::isdigit(static_cast<unsigned char>(status[i]))) return false;
    if (status.size() > 12 && status[12] != ' ') return false;
    m_Status = std::stoi(status.substr(9, 3));

    size_t pos = firstEnd + 1;
    while (pos < header.size()) {
        const size_t end = header.find('\n', pos);
        const std::string field = header.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = field.find(':');
        if (colon == std::string::npos || colon == 0) return false;
        const std::string name = Lower(field.substr(0, colon));
        const std::string value = Trim(field.substr(colon + 1));
        if (name == "content-length") {
            uint64_t length;
            if (!ParseLength(value, length)) return false;
            if (m_HasLength && length != m_Length) return false;
            m_HasLength = true;
            m_Length = length;
        } else if (name == "content-encoding") {
            // Nothing is decoded, and a coded body saved as the file would be wrong.
            if (Lower(value) != "identity") return false;
        } else if (name == "transfer-encoding") {
            if (Lower(value) != "chunked" || m_Chunked) return false;
            m_Chunked = true;
        }
    }
    if (m_Chunked) m_HasLength = false;
    if (m_Status == 204 || m_Status == 304 || (m_Status >= 100 && m_Status < 200)) {
        m_Chunked = false;
        m_HasLength = true;
        m_Length = 0;
    }
    return true;
}

CHTTPResponseReader::Result CHTTPResponseReader::ReadExactly(uint64_t count, const Sink& sink, const Progress& progress,
                                                             uint64_t& received)
{
    while (count > 0) {
        if (m_Begin == m_End) {
            bool closed;
            const Result filled = Fill(closed);
            if (filled != Done) return filled;
        }
        const size_t take = static_cast<size_t>(std::min<uint64_t>(count, m_End - m_Begin));
        if (!sink(m_Buffer.data() + m_Begin, take)) return Failed;
        m_Begin += take;
        count -= take;
        received += take;
        if (progress) progress(received);
    }
    return Done;
}

CHTTPResponseReader::Result CHTTPResponseReader::ReadBody(const Sink& sink, const Progress& progress)
{
    uint64_t received = 0;
    if (m_HasLength) return ReadExactly(m_Length, sink, progress, received);
    if (m_Chunked) {
        std::string line;
        for (;;) {
            Result read = ReadLine(line, kMaxChunkLine);
            if (read != Done) return read;
            uint64_t size;
            if (!ParseChunkSize(line, size)) return Failed;
            if (size == 0) break;
            read = ReadExactly(size, sink, progress, received);
            if (read != Done) return read;
            read = ReadLine(line, 0);
            if (read != Done) return read;
        }
        // The trailer: fields up to an empty line.
        size_t trailer = 0;
        do {
            const Result read = ReadLine(line, kMaxHeader);
            if (read != Done) return read;
            trailer += line.size();
            if (trailer > kMaxHeader) return Failed;
        } while (!line.empty());
        return Done;
    }
    // Neither a length nor chunks: the body runs to the close.
    for (;;) {
        if (m_Begin < m_End) {
            const size_t take = m_End - m_Begin;
            if (!sink(m_Buffer.data() + m_Begin, take)) return Failed;
            m_Begin = m_End;
            received += take;
            if (progress) progress(received);
        }
        bool closed;
        const Result filled = Fill(closed);
        if (filled == Cancelled) return Cancelled;
        if (filled == Failed) return closed ? Done : Failed;
    }
}

}  // namespace vorn::gui
