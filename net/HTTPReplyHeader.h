#pragma once
// The status and framing of an HTTP/1.x reply, read from its header: the
// status line and the fields, each ending with "\n". What the clients could
// not save as it was sent (a coded body, a doubtful length) is refused, with
// the reason for the log.
#include <cstdint>
#include <string>

namespace vorn::gui {

class CHTTPReplyHeader {
public:
    bool Parse(const std::string& header);

    // Why Parse refused the header.
    const std::string& GetRefusal() const { return m_Refusal; }
    int GetStatus() const { return m_Status; }
    bool HasLength() const { return m_HasLength; }
    uint64_t GetLength() const { return m_Length; }
    bool IsChunked() const { return m_Chunked; }

    // The size a chunk's line gives (hex digits, extensions after ";" ignored).
    static bool ParseChunkSize(const std::string& line, uint64_t& size);

private:
    bool Refuse(const char* reason);

    std::string m_Refusal;
    int m_Status = 0;
    bool m_HasLength = false;
    uint64_t m_Length = 0;
    bool m_Chunked = false;
};

}  // namespace vorn::gui
