#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "net/SocketHTTPClient.h"
#include "platform/system/Clock.h"
#include "platform/system/Threads.h"
#include "platform/window/Signals.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

// How a transfer ends when its thread cannot be made, or when the process is
// ended under it.
namespace vorn::gui {
namespace {

using net::testing::FolderEntries;
using net::testing::LogCapture;
using net::testing::Wide;
using netpeer::PeerConnection;
using netpeer::PeerServer;
using C = CBaseHTTPClient;

std::string Url(const PeerServer& server)
{
    return "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/file.bin";
}

// Sends the head and the first part of a body, then nothing more.
void SendPartAndStall(PeerConnection& connection)
{
    std::string request;
    if (!connection.ReadRequest(request)) return;
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part");
    connection.Stall();
}

}  // namespace

TEST(HTTPClientEnding, AWorkerThatCannotBeMadeIsAFailedTransferWithItsReason)
{
    PeerServer server(SendPartAndStall);
    ASSERT_TRUE(server.Start());
    test::TempFolder folder;
    const std::string target = folder.Write("target.bin", "old");
    LogCapture log;
    {
        CSocketHTTPClient client(L"c", false);
        platform::FailThreadStarts("no thread left");
        client.Get(Wide(Url(server)), Wide(target), true);
        platform::FailThreadStarts("");
        EXPECT_EQ(C::StateConnectingFailed, client.GetState());
        EXPECT_FALSE(client.IsRunning());
        // Neither the abort nor the destructor waits for a worker that never was.
        client.Abort();
    }
    EXPECT_EQ("HTTP transfer from 127.0.0.1 failed: no thread could be made for the transfer (no thread left)\n",
              log.Failures());
    EXPECT_EQ("old", test::ReadFileBytes(target));
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, FolderEntries(folder.Path()));
}

// A close request the main thread cannot answer, because it waits in a
// synchronous download, ends the process; the download's temporary file
// does not stay beside the target.
TEST(HTTPClientEnding, AProcessEndedDuringASynchronousGetLeavesNoTemporaryFile)
{
    test::TempFolder folder;
    const std::string target = folder.Write("target.bin", "old");
    // The child is made before the server's threads (a process with threads
    // is not forked here); it learns the address through a pipe.
    int address[2];
    ASSERT_EQ(pipe(address), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(address[1]);
        char url[256] = {};
        if (read(address[0], url, sizeof url - 1) <= 0) _exit(4);
        platform::SetCloseWaits(200, 200);
        if (!platform::InstallCloseSignals()) _exit(2);
        C::SetTimeout(60000);
        CSocketHTTPClient client(L"c", false);
        client.Get(Wide(url), Wide(target), false);
        _exit(3);
    }
    close(address[0]);
    PeerServer server(SendPartAndStall);
    const bool started = server.Start();
    const std::string url = Url(server);
    (void)!write(address[1], url.data(), url.size());
    close(address[1]);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(started);
    // The temporary file is there once the body has begun.
    bool begun = false;
    for (int waited = 0; waited < 20000 && !begun; waited += 5) {
        begun = FolderEntries(folder.Path()).size() == 2;
        if (!begun) platform::SleepMs(5);
    }
    kill(pid, SIGTERM);
    int status = -1;
    for (int waited = 0; waited < 20000 && waitpid(pid, &status, WNOHANG) != pid; waited += 5) platform::SleepMs(5);
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(begun);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, FolderEntries(folder.Path()));
    EXPECT_EQ("old", test::ReadFileBytes(target));
}

}  // namespace vorn::gui
