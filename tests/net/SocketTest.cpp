/*
 * Checks the socket wrapper's connect, send and receive paths and the error codes it leaves
 * behind. Local peer servers serve as partners, and a resolver hook makes name lookups answer,
 * fail or hang on cue. Most tests set a short time-out and then check the return value together
 * with GetLastSocketError or the logged message, because a Receive returning 0 can mean a
 * time-out, a closed connection or no socket. The last test checks that the socket layer is
 * counted, started while any socket exists.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/Socket.h"
#include "platform/net/SocketErrors.h"
#include "platform/net/SocketLayer.h"
#include "platform/net/WakeUp.h"
#include "platform/system/Event.h"
#include "tests/net/NetTestSupport.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

namespace vorn::misc {
namespace {

using net::testing::LogCapture;
using netpeer::PeerConnection;
using netpeer::PeerServer;
namespace pn = platform::net;

// Lookups answered by the test: the names asked are recorded, "hang" blocks
// until released, "unknown" is not found, every other name is 127.0.0.1. The
// state is shared with lookups still hanging when the stub goes.
class ResolverStub {
public:
    ResolverStub()
    {
        // The hook holds its own copy of the shared state, so a lookup still hanging on another
        // thread keeps the state alive after the stub is gone.
        pn::SetResolverHook([state = m_State](const std::string& name, uint32_t& address) {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->names.push_back(name);
            }
            if (name == "hang") state->release.Wait();
            // The address is written even for "unknown"; only the return value says the name was
            // not found.
            address = htonl(0x7F000001);
            return name != "unknown";
        });
    }
    ~ResolverStub()
    {
        // Hanging lookups are released before the hook is removed, so none waits forever.
        m_State->release.Set();
        pn::SetResolverHook(nullptr);
    }
    std::vector<std::string> Names()
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        return m_State->names;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> names;
        platform::Event release{true};
    };
    std::shared_ptr<State> m_State = std::make_shared<State>();
};

TEST(Socket, RefusedConnectionFailsWithTheConnectionMessage)
{
    int port;
    {
        PeerServer server([](PeerConnection&) {});
        ASSERT_TRUE(server.Start());
        port = server.GetPort();
    }
    LogCapture log;
    CSocket socket;
    socket.SetTimeout(1000);
    EXPECT_FALSE(socket.Connect(L"127.0.0.1", port));
    EXPECT_TRUE(log.Contains("Connection to server: failed. Error: 10061")) << log.Text();
}

TEST(Socket, ConnectionNobodyAnswersFailsAfterTheTimeOut)
{
    PeerServer server([](PeerConnection&) {});
    // The extra Start arguments make a listener that does not accept connections, so later
    // connects get no answer.
    ASSERT_TRUE(server.Start("127.0.0.1", 0, 0, false));
    LogCapture log;
    // The listener's queue fills up; then connections are left unanswered.
    std::vector<std::unique_ptr<CSocket>> sockets;
    bool failed = false;
    // Connects until the first one fails, with at most 8 attempts, keeping the earlier sockets
    // open so the queue stays full.
    for (int i = 0; i < 8 && !failed; ++i) {
        sockets.push_back(std::make_unique<CSocket>());
        sockets.back()->SetTimeout(300);
        failed = !sockets.back()->Connect(L"127.0.0.1", server.GetPort());
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(log.Contains("Connection to server: failed. Error: 10060")) << log.Text();
}

TEST(Socket, UnknownNameFailsWithTheResolvingMessage)
{
    LogCapture log;
    CSocket socket;
    socket.SetTimeout(1000);
    // A real lookup of a .invalid name; only the message prefix is checked, since the system's
    // code can vary.
    EXPECT_FALSE(socket.Connect(L"no-such-host.invalid", 80));
    EXPECT_TRUE(log.Contains("Resolving host name: failed. Error: ")) << log.Text();
    {
        ResolverStub resolver;
        EXPECT_FALSE(socket.Connect(L"unknown", 80));
    }
    EXPECT_TRUE(log.Contains("Resolving host name: failed. Error: 11001")) << log.Text();
}

TEST(Socket, HangingLookupEndsAtTheTimeOutAndAtAWakeUp)
{
    ResolverStub resolver;
    LogCapture log;
    CSocket socket;
    socket.SetTimeout(300);
    // The lookup never returns, so the 300 ms time-out alone must end the connect.
    EXPECT_FALSE(socket.Connect(L"hang", 80));
    EXPECT_TRUE(log.Contains("Resolving host name: failed. Error: 10035")) << log.Text();

    pn::WakeUp wake;
    CSocket woken;
    // A 60 s time-out, so the fail after 50 ms can only come from the wake-up.
    woken.SetTimeout(60000);
    woken.SetWakeUp(&wake);
    std::thread waker([&wake] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wake.Set();
    });
    EXPECT_FALSE(woken.Connect(L"hang", 80));
    waker.join();
    EXPECT_TRUE(log.Contains("Resolving host name: failed. Error: 10004")) << log.Text();
}

TEST(Socket, ErrorCodeIsZeroAfterSuccessAndStaysAfterFailures)
{
    platform::Event closeNow(true);
    PeerServer server([&closeNow](PeerConnection& connection) {
        std::string line;
        connection.ReadLine(line);
        connection.Send("pong\n");
        closeNow.Wait(10000);
        connection.Close();
    });
    ASSERT_TRUE(server.Start());
    CSocket socket;
    socket.SetTimeout(300);
    ASSERT_TRUE(socket.Connect(L"127.0.0.1", server.GetPort()));
    EXPECT_EQ(5, socket.Send("ping\n", 5));
    EXPECT_EQ(0, pn::GetLastSocketError());
    char buffer[16];
    EXPECT_EQ(5, socket.Receive(buffer, sizeof buffer));
    EXPECT_EQ(0, pn::GetLastSocketError());
    // Nothing more comes within the time-out.
    EXPECT_EQ(0, socket.Receive(buffer, sizeof buffer));
    EXPECT_EQ(pn::ErrorWouldBlock, pn::GetLastSocketError());
    closeNow.Set();
    EXPECT_EQ(0, socket.Receive(buffer, sizeof buffer));
    EXPECT_EQ(pn::ErrorDisconnected, pn::GetLastSocketError());
    EXPECT_EQ(L"The remote host closed the connection.", pn::SocketErrorText(pn::ErrorDisconnected));
    EXPECT_EQ(L"Unknown error 4", pn::SocketErrorText(4));
}

TEST(Socket, PartialSendsContinueWithTheRestAndATimeOutReportsTheCountSent)
{
    const std::string bytes(16 << 20, 'x');
    std::atomic<size_t> received{0};
    platform::Event startReading(true);
    PeerServer server([&](PeerConnection& connection) {
        startReading.Wait(10000);
        received = connection.Drain();
    });
    ASSERT_TRUE(server.Start());
    CSocket socket;
    socket.SetTimeout(300);
    ASSERT_TRUE(socket.Connect(L"127.0.0.1", server.GetPort()));
    // The peer reads nothing yet: the time-out ends the send part way.
    const int first = socket.Send(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_GT(first, 0);
    EXPECT_LT(first, static_cast<int>(bytes.size()));
    EXPECT_EQ(pn::ErrorWouldBlock, pn::GetLastSocketError());
    // Once it reads, the rest goes in as many pieces as the socket takes.
    startReading.Set();
    socket.SetTimeout(5000);
    const std::string rest = bytes.substr(static_cast<size_t>(first));
    EXPECT_EQ(static_cast<int>(rest.size()), socket.Send(rest.data(), static_cast<int>(rest.size())));
    EXPECT_EQ(0, pn::GetLastSocketError());
    // Closing ends the peer's Drain, which then stores the total it read; that total must match
    // every byte sent.
    socket.Close();
    EXPECT_TRUE(net::testing::WaitUntil([&received] { return received.load() > 0; }));
    EXPECT_EQ(bytes.size(), received.load());
}

TEST(Socket, SendAfterCloseFailsWithNoSocket)
{
    PeerServer server([](PeerConnection& connection) { connection.Stall(); });
    ASSERT_TRUE(server.Start());
    CSocket socket;
    socket.SetTimeout(300);
    ASSERT_TRUE(socket.Connect(L"127.0.0.1", server.GetPort()));
    socket.Close();
    // After Close, both Send and Receive give 0 and report ErrorNotSocket.
    EXPECT_EQ(0, socket.Send("x", 1));
    EXPECT_EQ(pn::ErrorNotSocket, pn::GetLastSocketError());
    char c;
    EXPECT_EQ(0, socket.Receive(&c, 1));
    EXPECT_EQ(pn::ErrorNotSocket, pn::GetLastSocketError());
}

TEST(Socket, ProxyIsReachedAndTheTargetNeverResolved)
{
    ResolverStub resolver;
    PeerServer server([](PeerConnection& connection) {
        std::string request;
        connection.ReadRequest(request);
    });
    ASSERT_TRUE(server.Start());
    CSocket socket;
    socket.SetTimeout(1000);
    socket.SetProxy(L"proxy.test", server.GetPort());
    // With a proxy set, the connect succeeds without the target name being looked up.
    ASSERT_TRUE(socket.Connect(L"target.test", 9));
    const std::string request = "GET / HTTP/1.1\r\n\r\n";
    socket.Send(request.data(), static_cast<int>(request.size()));
    EXPECT_TRUE(net::testing::WaitUntil([&server] { return !server.GetRequests().empty(); }));
    socket.Close();
    server.Stop();
    // Only the proxy's name was resolved, and the request reached it unchanged.
    EXPECT_EQ(std::vector<std::string>{"proxy.test"}, resolver.Names());
    EXPECT_EQ(std::vector<std::string>{request}, server.GetRequests());
}

TEST(SocketLayer, StartsAndStopsCounted)
{
    const bool before = pn::IsSocketLayerStarted();
    {
        // Each socket keeps the layer started; closing one of two does not stop it.
        CSocket first;
        CSocket second;
        second.Close();
        EXPECT_TRUE(pn::IsSocketLayerStarted());
    }
    EXPECT_EQ(before, pn::IsSocketLayerStarted());
    // After the counted stops, this start call is refused with ErrorNotInitialised.
    EXPECT_FALSE(pn::StartSocketLayer(3, 0));
    EXPECT_EQ(pn::ErrorNotInitialised, pn::GetLastSocketError());
}

}  // namespace
}  // namespace vorn::misc
