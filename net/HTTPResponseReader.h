#pragma once
// Reads one HTTP/1.x response from a socket through a buffer: the header (at
// most 64 KiB), then the body as its framing says (a length, chunks, or up to
// the close), handed to a sink piece by piece. Anything malformed or cut off
// is a failure; nothing is allocated from a length the server announces.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

    int GetStatus() const { return m_Status; }
    bool HasLength() const { return m_HasLength; }
    uint64_t GetLength() const { return m_Length; }
    bool IsChunked() const { return m_Chunked; }

    static constexpr size_t kMaxHeader = 64 * 1024;

private:
    // Refills the buffer; false at the close (closeEnds) or on any failure.
    Result Fill(bool& closed);
    Result ReadLine(std::string& line, size_t limit);
    Result ReadExactly(uint64_t count, const Sink& sink, const Progress& progress, uint64_t& received);
    bool ParseHeader(const std::string& header);

    misc::CSocket& m_Socket;
    std::function<bool()> m_Aborted;
    std::vector<char> m_Buffer;
    size_t m_Begin = 0;
    size_t m_End = 0;
    int m_Status = 0;
    bool m_HasLength = false;
    uint64_t m_Length = 0;
    bool m_Chunked = false;
};

}  // namespace vorn::gui
