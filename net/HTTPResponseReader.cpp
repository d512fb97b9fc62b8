/*
 * Reads a response through one 64 KiB buffer whose unread bytes lie between m_Begin and m_End.
 * ReadHeader gathers lines up to the first blank one and hands them to CHTTPReplyHeader; ReadBody,
 * which needs that header to have been read first, follows the framing it found and passes bytes
 * from the buffer straight to the sink. Every wait goes through Fill, which turns an abort, a
 * close, a time-out or a socket error into the result and the reason kept for GetFailure.
 */
#include "net/HTTPResponseReader.h"

#include <algorithm>
#include <utility>

#include "net/BaseHTTPClient.h"
#include "net/Socket.h"
#include "platform/net/SocketErrors.h"
#include "platform/system/Text.h"

namespace vorn::gui {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr size_t kMaxChunkLine = 4096;

}  // namespace

CHTTPResponseReader::CHTTPResponseReader(misc::CSocket& socket, std::function<bool()> aborted)
    : m_Socket(socket), m_Aborted(std::move(aborted)), m_Buffer(kBufferSize)
{
}

CHTTPResponseReader::Result CHTTPResponseReader::Fail(const std::string& reason)
{
    m_Failure = reason;
    return Failed;
}

CHTTPResponseReader::Result CHTTPResponseReader::Fill(bool& closed)
{
    closed = false;
    // Each caller here refills only once the buffer is drained, so this reset hands Receive the
    // whole buffer.
    if (m_Begin == m_End) m_Begin = m_End = 0;
    const int received = m_Socket.Receive(m_Buffer.data() + m_End, static_cast<int>(m_Buffer.size() - m_End));
    const int error = platform::net::GetLastSocketError();
    // Once aborted, whatever the receive gave is reported as cancelled, not as a fault of the
    // connection.
    if (m_Aborted()) return Cancelled;
    if (received > 0 && error == platform::net::NoSocketError) {
        m_End += static_cast<size_t>(received);
        return Done;
    }
    closed = error == platform::net::ErrorDisconnected;
    if (closed) return Fail(std::string("the server closed the connection before the end of the ") + m_Part);
    // A wait that ended without data is blamed on the request's deadline or on the socket's own
    // time-out, whichever cut it.
    if (error == platform::net::ErrorWouldBlock)
        return Fail(m_Socket.WasCutByDeadline() ? platform::net::DeadlineReason()
                                              : platform::net::WaitTimeoutReason(m_Socket.GetTimeout()));
    return Fail(platform::WideToUtf8(platform::net::SocketErrorText(error)));
}

CHTTPResponseReader::Result CHTTPResponseReader::ReadLine(std::string& line, size_t limit, const char* tooLong)
{
    line.clear();
    for (;;) {
        for (size_t i = m_Begin; i < m_End; ++i) {
            if (m_Buffer[i] != '\n') continue;
            line.append(m_Buffer.data() + m_Begin, i - m_Begin);
            m_Begin = i + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line.size() > limit ? Fail(tooLong) : Done;
        }
        line.append(m_Buffer.data() + m_Begin, m_End - m_Begin);
        // A line still without its end is kept and checked against the limit before more is read,
        // so a server that sends no line break holds at most the limit plus one buffer.
        m_Begin = m_End = 0;
        if (line.size() > limit) return Fail(tooLong);
        bool closed;
        const Result filled = Fill(closed);
        if (filled != Done) return filled;
    }
}

CHTTPResponseReader::Result CHTTPResponseReader::ReadHeader()
{
    static const char kTooLong[] = "a header longer than 64 KiB";
    m_Part = "header";
    std::string header, line;
    for (;;) {
        if (header.size() >= kMaxHeader) return Fail(kTooLong);
        // The limit given is what remains of 64 KiB, so the header as a whole, not each line, is
        // held to it.
        const Result read = ReadLine(line, kMaxHeader - header.size(), kTooLong);
        if (read != Done) return read;
        if (line.empty()) {
            // Blank lines before the status line are skipped; the first blank line after it ends
            // the header.
            if (header.empty()) continue;
            break;
        }
        header += line;
        header += '\n';
        if (header.size() > kMaxHeader) return Fail(kTooLong);
    }
    return m_Header.Parse(header) ? Done : Fail(m_Header.GetRefusal());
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
        // take is at most what the buffer holds, so it fits size_t; received runs across calls, so
        // progress gets the body's total so far.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(count, m_End - m_Begin));
        if (!sink(m_Buffer.data() + m_Begin, take)) return Fail(kUnwritableFileReason);
        m_Begin += take;
        count -= take;
        received += take;
        if (progress) progress(received);
    }
    return Done;
}

CHTTPResponseReader::Result CHTTPResponseReader::CountUnannounced(uint64_t received)
{
    const std::string refusal = UnannouncedBodyRefusal(received);
    return refusal.empty() ? Done : Fail(refusal);
}

CHTTPResponseReader::Result CHTTPResponseReader::ReadBody(const Sink& sink, const Progress& progress)
{
    m_Part = "body";
    uint64_t received = 0;
    // A length of zero, as Parse sets for 204 and 304, returns Done without reading.
    if (m_Header.HasLength()) return ReadExactly(m_Header.GetLength(), sink, progress, received);
    if (m_Header.IsChunked()) {
        static const char kBadLine[] = "a malformed chunk";
        std::string line;
        for (;;) {
            Result read = ReadLine(line, kMaxChunkLine, kBadLine);
            if (read != Done) return read;
            uint64_t size;
            if (!CHTTPReplyHeader::ParseChunkSize(line, size)) return Fail(kBadLine);
            if (size == 0) break;
            // The size is checked before the chunk is read, so a chunk that would cross the limit
            // is refused with none of it saved.
            if (CountUnannounced(received + size) != Done) return Failed;
            read = ReadExactly(size, sink, progress, received);
            if (read != Done) return read;
            // With limit zero the line after a chunk's bytes must be empty, or the chunk is
            // malformed.
            read = ReadLine(line, 0, kBadLine);
            if (read != Done) return read;
        }
        // The trailer: fields up to an empty line.
        static const char kLongTrailer[] = "a trailer longer than 64 KiB";
        size_t trailer = 0;
        do {
            const Result read = ReadLine(line, kMaxHeader, kLongTrailer);
            if (read != Done) return read;
            // Trailer fields are read and dropped; their lengths, without line ends, add up
            // against the 64 KiB.
            trailer += line.size();
            if (trailer > kMaxHeader) return Fail(kLongTrailer);
        } while (!line.empty());
        return Done;
    }
    // Neither a length nor chunks: the body runs to the close.
    for (;;) {
        // Bytes left in the buffer after the header are the body's first piece.
        if (m_Begin < m_End) {
            const size_t take = m_End - m_Begin;
            if (CountUnannounced(received + take) != Done) return Failed;
            if (!sink(m_Buffer.data() + m_Begin, take)) return Fail(kUnwritableFileReason);
            m_Begin = m_End;
            received += take;
            if (progress) progress(received);
        }
        bool closed;
        const Result filled = Fill(closed);
        if (filled == Cancelled) return Cancelled;
        if (filled == Failed) {
            if (!closed) return Failed;
            // Here a close is the body's normal end, so its reason is cleared and the read
            // succeeds; other failures stand.
            m_Failure.clear();
            return Done;
        }
    }
}

}  // namespace vorn::gui
