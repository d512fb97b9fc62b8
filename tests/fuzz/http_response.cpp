// HTTP responses: the bytes are a server's whole reply on a loopback
// connection, closed after them, read by the response reader as the HTTP
// client reads it: the header, then, when it was read, the body into a sink.
// A body that ends well has the length the header announced, and the progress
// counts what the sink got.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/HTTPResponseReader.h"
#include "net/Socket.h"
#include "tests/fuzz/support/LoopbackPeer.h"

using vorn::gui::CHTTPResponseReader;

namespace {

// More than the longest header the reader takes, and all of it fits in the
// loopback connection while the reader does not read yet.
constexpr size_t kMaxReply = CHTTPResponseReader::kMaxHeader + 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vorn::fuzz::LoopbackPeer peer;
    if (size > kMaxReply) size = kMaxReply;

    vorn::misc::CSocket socket;
    // Long enough that a reader waiting on the timer shows as a hang.
    socket.SetTimeout(60000);
    if (!socket.Connect(L"127.0.0.1", peer.GetPort())) std::abort();
    peer.Answer(data, size);

    CHTTPResponseReader reader(socket, [] { return false; });
    if (reader.ReadHeader() == CHTTPResponseReader::Done) {
        uint64_t received = 0;
        uint64_t reported = 0;
        const CHTTPResponseReader::Result result = reader.ReadBody(
            [&](const char*, size_t count) {
                received += count;
                return true;
            },
            [&](uint64_t progress) {
                if (progress != received || progress < reported) std::abort();
                reported = progress;
            });
        if (result == CHTTPResponseReader::Cancelled) std::abort();
        if (result == CHTTPResponseReader::Done && reader.HasLength() && received != reader.GetLength()) std::abort();
        if (received > size) std::abort();
    }
    socket.Close();
    peer.Finish();
    return 0;
}
