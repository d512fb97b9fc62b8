#pragma once
// Reads one HTTP/1.x response from a socket through a buffer: the header (at
// most 64 KiB), then the body as its framing says (a length, chunks, or up to
// the close), handed to a sink piece by piece. Anything malformed or cut off
// is a failure with its reason; nothing is allocated from a length the
// server announces, and a body without a length stops at the download limit.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/HTTPReplyHeader.h"

namespace vorn::misc {
class CSocket;
}

namespace vorn::gui {

class CHTTPResponseReader {
public:
    enum Result { Done, Failed, Cancelled };
    // Returns false to stop the body (a write failed).
    using Sink = std::function<bool(const char* bytes, size_t count)>;
    // Called after each piece of the body with the bytes so far.
    using Progress = std::function<void(uint64_t received)>;

    CHTTPResponseReader(misc::CSocket& socket, std::function<bool()> aborted);

    Result ReadHeader();
    Result ReadBody(const Sink& sink, const Progress& progress);

    // Why the last read failed, for the log.
    const std::string& GetFailure() const { return m_Failure; }
    int GetStatus() const { return m_Header.GetStatus(); }
    bool HasLength() const { return m_Header.HasLength(); }
    uint64_t GetLength() const { return m_Header.GetLength(); }
    bool IsChunked() const { return m_Header.IsChunked(); }
    const CHTTPReplyHeader& GetHeader() const { return m_Header; }

    static constexpr size_t kMaxHeader = 64 * 1024;

private:
    Result Fail(const std::string& reason);
    // Refills the buffer; at the close, closed is set and the result is Failed.
    Result Fill(bool& closed);
    Result ReadLine(std::string& line, size_t limit, const char* tooLong);
    Result ReadExactly(uint64_t count, const Sink& sink, const Progress& progress, uint64_t& received);
    // Counts body bytes that came without a length against the limit.
    Result CountUnannounced(uint64_t received);

    misc::CSocket& m_Socket;
    std::function<bool()> m_Aborted;
    std::vector<char> m_Buffer;
    size_t m_Begin = 0;
    size_t m_End = 0;
    CHTTPReplyHeader m_Header;
    std::string m_Failure;
    const char* m_Part = "header";  // what a close would cut short
};

}  // namespace vorn::gui
