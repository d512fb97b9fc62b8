// HTTP responses: the bytes are a server's whole reply on a loopback
// connection, closed after them.
// - The response reader reads them as the socket client does: the header,
//   then, when it was read, the body into a sink. A body that ends well has
//   the length the header announced, and the progress counts what the sink got.
// - The system library's client fetches an address through the same peer
//   standing as its proxy (so no name is looked up and nothing leaves the
//   machine, whatever a redirect names; each further connection gets the same
//   bytes). It judges the reply and saves it or not: the request ends failed
//   (and logs why) or saved, never cancelled, and leaves no file but its
//   target behind.
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "net/HTTPResponseReader.h"
#include "net/Socket.h"
#include "net/WinHTTPClient.h"
#include "tests/fuzz/support/FailureCount.h"
#include "tests/fuzz/support/LoopbackPeer.h"

using vorn::gui::CBaseHTTPClient;
using vorn::gui::CHTTPResponseReader;

namespace {

// More than the longest header the reader takes, and all of it fits in the
// loopback connection while the reader does not read yet.
constexpr size_t kMaxReply = CHTTPResponseReader::kMaxHeader + 64 * 1024;

void ReadWithTheReader(vorn::fuzz::LoopbackPeer& peer, const uint8_t* data, size_t size)
{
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
        if (result == CHTTPResponseReader::Failed && reader.GetFailure().empty()) std::abort();
        if (received > size) std::abort();
    } else if (reader.GetFailure().empty()) {
        std::abort();
    }
    socket.Close();
    peer.Finish();
}

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        char name[] = "/tmp/fuzz_http_response.XXXXXX";
        if (!mkdtemp(name)) std::abort();
        return std::filesystem::path(name);
    }();
    return folder;
}

void FetchWithTheSystemLibraryClient(vorn::fuzz::LoopbackPeer& peer, const uint8_t* data, size_t size)
{
    static const bool proxied = [&peer] {
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "HTTP_PROXY", "no_proxy", "NO_PROXY"}) unsetenv(name);
        return setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(peer.GetPort())).c_str(), 1) == 0;
    }();
    if (!proxied) std::abort();
    CBaseHTTPClient::SetTimeout(60000);
    const std::filesystem::path target = Folder() / "target.bin";
    {
        const vorn::fuzz::FailureCount failures;
        vorn::gui::CWinHTTPClient client(L"fuzz", true);
        client.Get(L"http://fuzz.test/reply", target.wstring(), true);
        do {
            peer.Answer(data, size);
            peer.Finish();
            while (client.IsRunning() && !peer.Pending(1)) {}
        } while (client.IsRunning());
        const int state = client.GetState();
        if (state != CBaseHTTPClient::StateConnectingFailed && state != CBaseHTTPClient::StateTransferringFailed &&
            state != CBaseHTTPClient::StateTransferringSuccessful)
            std::abort();
        if (state != CBaseHTTPClient::StateTransferringSuccessful && failures.Get() == 0) std::abort();
    }
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        if (entry.path() != target) std::abort();
    std::filesystem::remove(target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vorn::fuzz::LoopbackPeer peer;
    if (size > kMaxReply) size = kMaxReply;
    ReadWithTheReader(peer, data, size);
    FetchWithTheSystemLibraryClient(peer, data, size);
    return 0;
}
