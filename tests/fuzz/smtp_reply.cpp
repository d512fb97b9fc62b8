// Mail server replies: the bytes are everything a server says on a loopback
// connection, closed after them, while the mail client sends one short mail
// and reads its replies (greeting, EHLO, MAIL, RCPT, DATA, the message and
// QUIT) out of them. The mail ends failed or sent, never cancelled, and the
// client never waits on a timer for more. A failed mail logs why.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "net/SMTPClient.h"
#include "tests/fuzz/support/FailureCount.h"
#include "tests/fuzz/support/LoopbackPeer.h"

using vorn::gui::CSMTPClient;

namespace {

// All of it fits in the loopback connection, whatever the client reads.
constexpr size_t kMaxReplies = 256 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vorn::fuzz::LoopbackPeer peer;
    if (size > kMaxReplies) size = kMaxReplies;
    CSMTPClient::SetPort(peer.GetPort());
    // Long enough that a client waiting on the timer shows as a hang.
    CSMTPClient::SetTimeout(60000);

    const vorn::fuzz::FailureCount failures;
    CSMTPClient client(L"mail");
    client.Send(L"127.0.0.1", L"player@example.com", L"Tester <tester@example.com>", L"Saves", L"Hello", L"");
    peer.Answer(data, size);
    peer.Finish();
    while (client.IsRunning()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const int state = client.GetState();
    if (state != CSMTPClient::StateConnectingFailed && state != CSMTPClient::StateTransferringFailed &&
        state != CSMTPClient::StateTransferringSuccessful)
        std::abort();
    if (state != CSMTPClient::StateTransferringSuccessful && failures.Get() == 0) std::abort();
    return 0;
}
