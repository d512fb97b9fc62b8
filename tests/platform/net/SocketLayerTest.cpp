#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <thread>

#include "platform/net/SocketErrors.h"
#include "platform/net/SocketLayer.h"
#include "platform/net/WakeUp.h"

namespace platform::net {
namespace {

// Holds the layer started for one test.
class SocketLayerTest : public ::testing::Test {
protected:
    SocketLayerTest() { StartSocketLayer(2, 2); }
    ~SocketLayerTest() override { StopSocketLayer(); }
};

TEST_F(SocketLayerTest, NoSocketIsMinusOneAndEveryCallOnItFails)
{
    EXPECT_EQ(-1, kNoSocket);
    char c = 0;
    EXPECT_EQ(0u, SendBytes(kNoSocket, &c, 1, 100, nullptr));
    EXPECT_EQ(ErrorNotSocket, GetLastSocketError());
    EXPECT_EQ(0u, ReceiveBytes(kNoSocket, &c, 1, 100, nullptr));
    EXPECT_EQ(ErrorNotSocket, GetLastSocketError());
    EXPECT_FALSE(ConnectTcp(kNoSocket, 0, 80, 100, nullptr));
    EXPECT_EQ(ErrorNotSocket, GetLastSocketError());
}

TEST_F(SocketLayerTest, ErrorCodesArePerThread)
{
    SetLastSocketError(ErrorWouldBlock);
    int other = -1;
    std::thread([&other] { other = GetLastSocketError(); }).join();
    EXPECT_EQ(NoSocketError, other);
    EXPECT_EQ(ErrorWouldBlock, GetLastSocketError());
}

TEST_F(SocketLayerTest, ErrnoValuesMapToTheirCodes)
{
    struct Case {
        int error;
        int code;
    };
    const Case cases[] = {{0, NoSocketError},
                          {ECONNREFUSED, ErrorConnectionRefused},
                          {ETIMEDOUT, ErrorTimedOut},
                          {EPIPE, ErrorConnectionReset},
                          {ECONNRESET, ErrorConnectionReset},
                          {EAGAIN, ErrorWouldBlock},
                          {EHOSTUNREACH, ErrorHostUnreachable},
                          {EINVAL, ErrorInvalidArgument}};
    for (const Case& c : cases) EXPECT_EQ(c.code, SocketErrorFromErrno(c.error)) << c.error;
    EXPECT_EQ(L"The connection was refused by the remote host.", SocketErrorText(ErrorConnectionRefused));
}

TEST_F(SocketLayerTest, WakeUpEndsAWaitAtOnce)
{
    const int socket = OpenTcpSocket();
    ASSERT_NE(kNoSocket, socket);
    WakeUp wake;
    wake.Set();
    EXPECT_TRUE(wake.IsSet());
    char c;
    // Unconnected: the wake-up is seen before anything else.
    EXPECT_EQ(0u, ReceiveBytes(socket, &c, 1, 60000, &wake));
    EXPECT_EQ(ErrorInterrupted, GetLastSocketError());
    wake.Reset();
    EXPECT_FALSE(wake.IsSet());
    CloseTcpSocket(socket);
}

TEST(SocketLayer, CallsBeforeTheStartFail)
{
    ASSERT_FALSE(IsSocketLayerStarted());
    EXPECT_EQ(kNoSocket, OpenTcpSocket());
    EXPECT_EQ(ErrorNotInitialised, GetLastSocketError());
    uint32_t address;
    EXPECT_FALSE(LookupHost("127.0.0.1", address, 100, nullptr));
    EXPECT_TRUE(StartSocketLayer(1, 1));
    EXPECT_TRUE(LookupHost("127.0.0.1", address, 1000, nullptr));
    EXPECT_EQ(htonl(0x7F000001), address);
    StopSocketLayer();
    EXPECT_FALSE(IsSocketLayerStarted());
}

}  // namespace
}  // namespace platform::net
