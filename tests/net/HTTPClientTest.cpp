#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/InputLimits.h"
#include "net/SocketHTTPClient.h"
#include "net/WinHTTPClient.h"
#include "platform/system/Event.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "tests/net/HangingLookup.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

namespace vorn::gui {
namespace {

using net::testing::FolderEntries;
using net::testing::HangingLookup;
using net::testing::LogCapture;
using net::testing::WaitUntil;
using net::testing::Wide;
using netpeer::PeerConnection;
using netpeer::PeerServer;
using C = CBaseHTTPClient;

using RecordingParent = net::testing::RecordingParent<C>;

// Short time-outs and a target file with old contents in a fresh folder.
class HTTPClientTest : public ::testing::Test {
protected:
    HTTPClientTest() { C::SetTimeout(300); }
    ~HTTPClientTest() override
    {
        C::SetTimeout(10000);
        C::SetDeadline(5 * 60 * 1000);
        C::SetDownloadLimit(core::kMaxHTTPDownloadBytes);
    }

    std::string Url(const PeerServer& server, const std::string& path = "/file.bin") const
    {
        return "http://127.0.0.1:" + std::to_string(server.GetPort()) + path;
    }
    std::vector<std::string> Entries() const { return FolderEntries(folder.Path()); }

    test::TempFolder folder;
    std::string target = folder.Write("target.bin", "old");
};

TEST(HTTPUrl, HostPortAndPathComeOutAsTheRequestUsesThem)
{
    struct Case {
        const wchar_t* url;
        const wchar_t* host;
        int port;
        const wchar_t* path;
    };
    const Case cases[] = {
        {L"http://www.example.com/a b\\c", L"WWW.EXAMPLE.COM", 80, L"/a%20b/c"},
        {L"http://host:8080/x", L"HOST", 8080, L"/x"},
        {L"HTTP://Host", L"HOST", 80, L"/"},
        {L"host-1.lan/p?q=1&r", L"HOST-1.LAN", 80, L"/p?q=1&r"},
        {L"http://host:/x", L"HOST", 80, L":/x"},
        {L"http://host:65535", L"HOST", 65535, L"/"},
    };
    for (const Case& c : cases) {
        HTTPTarget target;
        std::string refusal;
        ASSERT_TRUE(ParseHTTPUrl(c.url, target, refusal)) << platform::WideToUtf8(c.url);
        EXPECT_EQ(c.host, target.host);
        EXPECT_EQ(c.port, target.port);
        EXPECT_EQ(c.path, target.path);
    }
}

TEST(HTTPUrl, AddressesThatWouldGoElsewhereAreRefused)
{
    struct Case {
        const wchar_t* url;
        const char* refusal;
    };
    const Case cases[] = {
        {L"https://host/", "only plain http is spoken"},
        {L"ftp://host/", "only plain http is spoken"},
        {L"http://user:pw@host/", "the address carries a user name"},
        {L"http://user@host:81", "the address carries a user name"},
        {L"http://host/a\r\nX-Injected: 1", "the address holds a control character"},
        {L"http://host/\x7f", "the address holds a control character"},
        {L"http://host:0/", "the port is out of range"},
        {L"http://host:65536/", "the port is out of range"},
        {L"http://host:99999999999999999999/", "the port is out of range"},
    };
    for (const Case& c : cases) {
        HTTPTarget target;
        std::string refusal;
        EXPECT_FALSE(ParseHTTPUrl(c.url, target, refusal)) << platform::WideToUtf8(c.url);
        EXPECT_EQ(c.refusal, refusal);
    }
    HTTPTarget target;
    std::string refusal;
    EXPECT_TRUE(ParseHTTPUrl(L"http://host/mail@example", target, refusal));
}

TEST(HTTPUrl, SecureAddressesAreTakenOnlyWhenAllowed)
{
    struct Case {
        const wchar_t* url;
        bool parsed;
        int port;
        const char* refusal;
    };
    const Case cases[] = {
        {L"https://host/x", true, 443, ""},
        {L"HTTPS://host:8443/x", true, 8443, ""},
        {L"http://host/x", true, 80, ""},
        {L"ftp://host/x", false, 0, "only http and https are spoken"},
        {L"https://user:pw@host/x", false, 0, "the address carries a user name"},
    };
    for (const Case& c : cases) {
        HTTPTarget target;
        std::string refusal;
        EXPECT_EQ(c.parsed, ParseHTTPUrl(c.url, target, refusal, true)) << platform::WideToUtf8(c.url);
        EXPECT_EQ(c.refusal, refusal) << platform::WideToUtf8(c.url);
        if (!c.parsed) continue;
        EXPECT_EQ(c.port, target.port);
        EXPECT_EQ(c.port != 80, target.secure);
        EXPECT_EQ(L"HOST", target.host);
    }
}

TEST_F(HTTPClientTest, RefusedRequestsNeverReachThePeer)
{
    PeerServer server([](PeerConnection& connection) { connection.Stall(); });
    ASSERT_TRUE(server.Start());
    const std::string port = std::to_string(server.GetPort());
    LogCapture log;
    for (const std::string& url : {"https://127.0.0.1:" + port + "/", "http://u:secret@127.0.0.1:" + port + "/",
                                   "http://127.0.0.1:" + port + "/\r\nX: 1", std::string("http://127.0.0.1:0/")}) {
        CSocketHTTPClient client(L"c", false);
        client.Get(Wide(url), Wide(target), false);
        EXPECT_EQ(C::StateConnectingFailed, client.GetState()) << url;
        EXPECT_FALSE(client.IsRunning());
    }
    server.Stop();
    EXPECT_EQ(0, server.GetConnectionCount());
    EXPECT_EQ(4u, log.Records().size());
    EXPECT_TRUE(log.Contains("HTTP request refused: the address carries a user name")) << log.Text();
    EXPECT_FALSE(log.Contains("secret"));
    EXPECT_EQ("old", test::ReadFileBytes(target));
}

TEST_F(HTTPClientTest, GetAndPostSendExactlyTheseBytes)
{
    PeerServer server([](PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    ASSERT_TRUE(server.Start());
    const std::string port = std::to_string(server.GetPort());
    CSocketHTTPClient client(L"c", false);
    client.Get(Wide("http://127.0.0.1:" + port + "/a b\\c?x=1"), Wide(target), false);
    EXPECT_EQ(C::StateTransferringSuccessful, client.GetState());
    client.Post(Wide("127.0.0.1:" + port), L"name=J\u00f6rg&x=1", Wide(target), false);
    EXPECT_EQ(C::StateTransferringSuccessful, client.GetState());
    const std::string accept =
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/vnd.ms-excel, application/msword, application/vnd.ms-powerpoint, */*\r\n"
        "Accept-Language: en-us\r\nUser-Agent: Mozilla/4.0\r\n";
    const std::vector<std::string> expected = {
        "GET HTTP://127.0.0.1:" + port + "/a%20b/c?x=1 HTTP/1.1\r\n" + accept + "Host: 127.0.0.1\r\n" +
            "Connection: close\r\n\r\n",
        "POST HTTP://127.0.0.1:" + port + "/ HTTP/1.1\r\n" + accept + "Content-Length: 14\r\nHost: 127.0.0.1\r\n" +
            "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n\r\nname=J\xc3\xb6rg&x=1",
    };
    EXPECT_EQ(expected, server.GetRequests());
    EXPECT_EQ("ok", test::ReadFileBytes(target));
}

TEST_F(HTTPClientTest, ResponsesEndInTheirStateLogTheirReasonAndLeaveNoTemporaryFile)
{
    struct Case {
        const char* name;
        std::string response;
        int state;
        const char* file;    // the target afterwards
        const char* reason;  // logged for a failure
        int pieceSize = 0;   // sent this many bytes at a time, 50 ms apart
        bool stall = false;  // kept open afterwards
    };
    const std::string big(100 * 1024, 'h');
    const int ok = C::StateTransferringSuccessful;
    const int failed = C::StateTransferringFailed;
    const char* const closedInHeader = "the server closed the connection before the end of the header";
    const char* const closedInBody = "the server closed the connection before the end of the body";
    const char* const timedOut = "no data came within the time-out of 300 ms";
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", ok, "hello", ""},
        {"length in lower case", "HTTP/1.1 200 OK\r\ncontent-length:  5 \r\n\r\nhello", ok, "hello", ""},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5;name=value\r\nhello\r\n6\r\n world\r\n"
         "0\r\nX-Trailer: yes\r\n\r\n",
         ok, "hello world", ""},
        {"to the close", "HTTP/1.0 200 OK\r\nServer: peer\r\n\r\nall of it", ok, "all of it", ""},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", ok, "", ""},
        {"header in pieces", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab", ok, "ab", "", 7},
        {"a byte per 50 ms", "HTTP/1.0 200 OK\r\n\r\nab", ok, "ab", "", 1},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", failed, "old",
         "the server answered 404"},
        {"server error", "HTTP/1.1 500 Oops\r\n\r\ntrace", failed, "old", "the server answered 500"},
        {"length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\nxyz", failed, "old",
         "the answer's length of 67108865 bytes passes the limit of 64 MiB", 0, true},
        {"close in header", "HTTP/1.1 200 OK\r\nContent-Le", failed, "old", closedInHeader},
        {"close in body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", failed, "old", closedInBody},
        {"cut chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", failed, "old",
         closedInBody},
        {"chunk without its line end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n0\r\n\r\n", failed, "old",
         "a malformed chunk"},
        {"chunk size in words", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfive\r\nhello\r\n0\r\n\r\n",
         failed, "old", "a malformed chunk"},
        {"100 KiB header", "HTTP/1.1 200 OK\r\nX-Big: " + big + "\r\nContent-Length: 1\r\n\r\nx", failed, "old",
         "a header longer than 64 KiB"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nx", failed, "old", "a malformed length"},
        {"length with letters", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\nx", failed, "old",
         "a malformed length"},
        {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nx", failed, "old",
         "a malformed length"},
        {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxy", failed,
         "old", "two different lengths"},
        {"gzip coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", failed,
         "old", "a transfer coding other than chunked"},
        {"gzip content", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 1\r\n\r\nx", failed, "old",
         "a coded body"},
        {"field without a colon", "HTTP/1.1 200 OK\r\nBroken field\r\nContent-Length: 1\r\n\r\nx", failed, "old",
         "a malformed header field"},
        {"garbage status", "HTTP/1.1 2\r\n\r\nx", failed, "old", "a malformed status line"},
        {"no status line", "<html>hello</html>\r\n\r\n", failed, "old", "a malformed status line"},
        {"other version", "HTTP/2 200 OK\r\nContent-Length: 1\r\n\r\nx", failed, "old", "a malformed status line"},
        {"stall in the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel", failed, "old", timedOut, 0, true},
        {"stall before the answer", "", failed, "old", timedOut, 0, true},
    };
    for (const Case& c : cases) {
        test::TempFolder caseFolder;
        const std::string file = caseFolder.Write("target.bin", "old");
        PeerServer server([&c](PeerConnection& connection) {
            std::string request;
            if (!connection.ReadRequest(request)) return;
            if (c.pieceSize > 0) connection.SendSlowly(c.response, static_cast<size_t>(c.pieceSize), 50);
            else connection.Send(c.response);
            if (c.stall) connection.Stall();
        });
        ASSERT_TRUE(server.Start());
        LogCapture log;
        CSocketHTTPClient client(L"c", false);
        client.Get(Wide(Url(server)), Wide(file), false);
        EXPECT_EQ(c.state, client.GetState()) << c.name;
        EXPECT_EQ(c.file, test::ReadFileBytes(file)) << c.name;
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, FolderEntries(caseFolder.Path())) << c.name;
        if (c.state == C::StateTransferringSuccessful) {
            EXPECT_EQ(1.0f, client.GetProgress()) << c.name;
            EXPECT_EQ("", log.Text()) << c.name;
        } else {
            EXPECT_EQ("HTTP transfer from 127.0.0.1 failed: " + std::string(c.reason) + "\n", log.Text()) << c.name;
        }
    }
}

TEST_F(HTTPClientTest, UnwritableTargetFailsWithTheSystemsReason)
{
    const std::string body(256 * 1024, 'b');
    PeerServer server([&body](PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request))
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    ASSERT_TRUE(server.Start());
    folder.Write("plain", "a file, not a folder");
    const std::string beneathAFile = folder.File("plain/target.bin");
    for (const bool system : {false, true}) {
        boost::intrusive_ptr<C> client(system ? static_cast<C*>(new CWinHTTPClient(L"c", false))
                                              : new CSocketHTTPClient(L"c", false));
        {
            LogCapture log;
            client->Get(Wide(Url(server)), Wide(beneathAFile), false);
            EXPECT_EQ(C::StateTransferringFailed, client->GetState());
            EXPECT_EQ("HTTP download: cannot write the file " + beneathAFile +
                          ": Not a directory\nHTTP transfer from 127.0.0.1 failed: the file could not be written: "
                          "Not a directory\n",
                      log.Failures())
                << system;
        }
        // The file-size limit stands in for a full disk.
        LogCapture log;
        rlimit old;
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        client->Get(Wide(Url(server)), Wide(target), false);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(C::StateTransferringFailed, client->GetState());
        EXPECT_EQ("HTTP transfer from 127.0.0.1 failed: the file could not be written: File too large\n",
                  log.Failures())
            << system;
        EXPECT_EQ("old", test::ReadFileBytes(target));
        EXPECT_EQ((std::vector<std::string>{"plain", "target.bin"}), Entries());
    }
}

// A download target that links into another folder stays a link: the file at
// the end of the chain gets the body, and a loop is refused with its reason.
TEST_F(HTTPClientTest, ADownloadThroughALinkReplacesTheFileItLeadsTo)
{
    PeerServer server([](PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody");
    });
    ASSERT_TRUE(server.Start());
    test::TempFolder other;
    const std::string real = other.Write("real.bin", "old");
    const std::string link = folder.File("link.bin");
    const std::string loop = folder.File("loop.bin");
    ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
    ASSERT_EQ(0, symlink("loop.bin", loop.c_str()));
    for (const bool system : {false, true}) {
        boost::intrusive_ptr<C> client(system ? static_cast<C*>(new CWinHTTPClient(L"c", false))
                                              : new CSocketHTTPClient(L"c", false));
        other.Write("real.bin", "old");
        client->Get(Wide(Url(server)), Wide(link), false);
        EXPECT_EQ(C::StateTransferringSuccessful, client->GetState()) << system;
        EXPECT_EQ("body", test::ReadFileBytes(real)) << system;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << system;
        EXPECT_EQ(std::vector<std::string>{"real.bin"}, FolderEntries(other.Path())) << system;
        LogCapture log;
        client->Get(Wide(Url(server)), Wide(loop), false);
        EXPECT_EQ(C::StateTransferringFailed, client->GetState()) << system;
        EXPECT_EQ("HTTP download: cannot write the file " + loop +
                      ": Too many levels of symbolic links\nHTTP transfer from 127.0.0.1 failed: the file could not "
                      "be written: Too many levels of symbolic links\n",
                  log.Failures())
            << system;
        EXPECT_TRUE(std::filesystem::is_symlink(loop)) << system;
        EXPECT_EQ((std::vector<std::string>{"link.bin", "loop.bin", "target.bin"}), Entries()) << system;
    }
}

TEST_F(HTTPClientTest, TricklingServerEndsAtTheDeadline)
{
    // Each byte comes well within the time-out, so only the deadline ends the
    // request before the server gives up after three seconds.
    PeerServer server([](PeerConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) return;
        const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
        connection.SendSlowly(header + std::string(150 - header.size(), 't'), 1, 20);
    });
    ASSERT_TRUE(server.Start());
    C::SetDeadline(600);
    LogCapture log;
    CSocketHTTPClient client(L"c", false);
    client.Get(Wide(Url(server)), Wide(target), false);
    EXPECT_EQ(C::StateTransferringFailed, client.GetState());
    EXPECT_FALSE(client.IsRunning());
    EXPECT_EQ("HTTP transfer from 127.0.0.1 failed: the request ran past its deadline\n", log.Text());
    EXPECT_EQ("old", test::ReadFileBytes(target));
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, Entries());
}

TEST_F(HTTPClientTest, BodyWithoutALengthIsTakenUpToTheDownloadLimitByBothClients)
{
    const std::string piece(64 * 1024, 'p');
    C::SetDownloadLimit(1 << 20);
    C::SetTimeout(5000);
    // Chunked or ended by the close; exactly the limit, or a piece past it.
    for (int run = 0; run < 8; ++run) {
        const bool system = run & 1;
        const bool chunked = run & 2;
        const bool past = run & 4;
        const std::string name = std::string(system ? "system library" : "socket") + (chunked ? ", chunked" : "") +
                                 (past ? ", past the limit" : "");
        PeerServer server([&](PeerConnection& connection) {
            std::string request;
            if (!connection.ReadRequest(request)) return;
            if (!connection.Send(chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                         : "HTTP/1.0 200 OK\r\n\r\n"))
                return;
            for (uint64_t sent = 0; sent < C::GetDownloadLimit() + (past ? 1 : 0); sent += piece.size())
                if (!connection.Send(chunked ? "10000\r\n" + piece + "\r\n" : piece)) return;
            if (chunked) connection.Send("0\r\n\r\n");
        });
        ASSERT_TRUE(server.Start());
        LogCapture log;
        boost::intrusive_ptr<C> client(system ? static_cast<C*>(new CWinHTTPClient(L"c", false))
                                              : new CSocketHTTPClient(L"c", false));
        client->Get(Wide(Url(server)), Wide(target), false);
        if (past) {
            EXPECT_EQ(C::StateTransferringFailed, client->GetState()) << name;
            EXPECT_EQ("HTTP transfer from 127.0.0.1 failed: a body without a length passed the limit of 1 MiB\n",
                      log.Failures())
                << name;
            EXPECT_EQ("old", test::ReadFileBytes(target)) << name;
        } else {
            EXPECT_EQ(C::StateTransferringSuccessful, client->GetState()) << name;
            EXPECT_EQ("", log.Failures()) << name;
            EXPECT_EQ(size_t(1) << 20, test::ReadFileBytes(target).size()) << name;
            EXPECT_EQ(1.0f, client->GetProgress()) << name;
            folder.Write("target.bin", "old");
        }
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, Entries()) << name;
    }
}

TEST_F(HTTPClientTest, ParentSeesStatesAndProgressUnlessPaused)
{
    platform::Event sendRest(true);
    PeerServer server([&sendRest](PeerConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) return;
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab");
        sendRest.Wait(20000);
        connection.Send("cd");
    });
    ASSERT_TRUE(server.Start());
    C::SetTimeout(20000);
    boost::intrusive_ptr<RecordingParent> parent(new RecordingParent);
    boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"c", false));
    parent->AddWidget(client);
    client->Get(Wide(Url(server)), Wide(target), true);
    // The request counts as under way from the call on.
    EXPECT_TRUE(client->IsRunning());
    EXPECT_NE(C::StateTransferringSuccessful, client->GetState());
    ASSERT_TRUE(WaitUntil([&] { return client->GetProgress() == 0.5f; }));
    EXPECT_EQ(C::StateTransferring, client->GetState());
    client->Pause(true);
    client->DoUpdate();
    EXPECT_TRUE(parent->actions.empty());
    client->Pause(false);
    client->DoUpdate();
    EXPECT_EQ(std::vector<std::wstring>{L"changed"}, parent->actions);
    client->DoUpdate();
    EXPECT_EQ(1u, parent->actions.size());
    sendRest.Set();
    ASSERT_TRUE(WaitUntil([&] { return !client->IsRunning(); }));
    EXPECT_EQ(C::StateTransferringSuccessful, client->GetState());
    EXPECT_EQ(1.0f, client->GetProgress());
    client->DoUpdate();
    EXPECT_EQ((std::vector<int>{C::StateTransferring, C::StateTransferringSuccessful}), parent->states);
    EXPECT_EQ("abcd", test::ReadFileBytes(target));
}

TEST_F(HTTPClientTest, AbortWakesAWorkerWaitingOnALongTimeOut)
{
    PeerServer server([](PeerConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) return;
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part");
        connection.Stall();
    });
    ASSERT_TRUE(server.Start());
    C::SetTimeout(30000);
    CSocketHTTPClient client(L"c", false);
    client.Get(Wide(Url(server)), Wide(target), true);
    ASSERT_TRUE(WaitUntil([&] { return client.GetProgress() > 0.0f; }));
    const auto start = std::chrono::steady_clock::now();
    client.Abort();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(client.IsRunning());
    EXPECT_EQ(C::StateCancelled, client.GetState());
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, Entries());
    EXPECT_EQ("old", test::ReadFileBytes(target));
    // No worker: returns at once.
    client.Abort();
    EXPECT_EQ(C::StateCancelled, client.GetState());
}

TEST_F(HTTPClientTest, AbortDuringALookupThatHangsReturnsWithoutWaitingForIt)
{
    C::SetTimeout(30000);
    for (const bool system : {false, true}) {
        HangingLookup lookup;
        boost::intrusive_ptr<C> client(system ? static_cast<C*>(new CWinHTTPClient(L"c", false))
                                              : new CSocketHTTPClient(L"c", false));
        client->Get(Wide(std::string("http://") + HangingLookup::kName + "/file.bin"), Wide(target), true);
        ASSERT_TRUE(WaitUntil([&] { return lookup.Hanging() == 1; })) << system;
        client->Abort();
        EXPECT_EQ(1, lookup.Hanging()) << "Abort waited for the lookup; system library: " << system;
        EXPECT_FALSE(client->IsRunning());
        EXPECT_EQ(C::StateCancelled, client->GetState());
        EXPECT_EQ("old", test::ReadFileBytes(target));
    }
}

TEST_F(HTTPClientTest, ClientDroppedMidTransferStopsItsWorker)
{
    PeerServer server([](PeerConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) return;
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part");
        connection.Stall();
    });
    ASSERT_TRUE(server.Start());
    C::SetTimeout(30000);
    {
        boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"c", false));
        client->Get(Wide(Url(server)), Wide(target), true);
        ASSERT_TRUE(WaitUntil([&] { return client->GetProgress() > 0.0f; }));
    }
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, Entries());
    EXPECT_EQ("old", test::ReadFileBytes(target));
}

TEST_F(HTTPClientTest, SecondRequestWhileOneRunsIsRefused)
{
    PeerServer server([](PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) connection.Stall();
    });
    ASSERT_TRUE(server.Start());
    C::SetTimeout(30000);
    LogCapture log;
    CSocketHTTPClient client(L"c", false);
    client.Get(Wide(Url(server)), Wide(target), true);
    ASSERT_TRUE(WaitUntil([&] { return server.GetRequests().size() == 1; }));
    client.Get(Wide(Url(server, "/other")), Wide(target), true);
    EXPECT_TRUE(log.Contains("HTTP request refused: another request of this client is running")) << log.Text();
    client.Abort();
    EXPECT_EQ(C::StateCancelled, client.GetState());
    EXPECT_EQ(1, server.GetConnectionCount());
}

TEST_F(HTTPClientTest, SecretsReachNoLogRecord)
{
    // The proxy named with credentials; a POST whose data holds a password.
    PeerServer proxy([](PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) connection.Send("HTTP/1.1 500 No\r\n\r\n");
    });
    ASSERT_TRUE(proxy.Start());
    const char* old = std::getenv("http_proxy");
    const std::string saved = old ? old : "";
    setenv("http_proxy", ("http://user:secret@127.0.0.1:" + std::to_string(proxy.GetPort())).c_str(), 1);
    LogCapture log;
    {
        CSocketHTTPClient client(L"c", true);
        client.Post(L"http://unresolved.test/login", L"user=a&password=secret", Wide(target), false);
        EXPECT_EQ(C::StateTransferringFailed, client.GetState());
        client.Get(L"http://user:secret@unresolved.test/", Wide(target), false);
        EXPECT_EQ(C::StateConnectingFailed, client.GetState());
    }
    if (old) setenv("http_proxy", saved.c_str(), 1);
    else unsetenv("http_proxy");
    ASSERT_EQ(1u, proxy.GetRequests().size());
    EXPECT_NE(std::string::npos, proxy.GetRequests()[0].find("password=secret"));
    EXPECT_FALSE(log.Contains("secret")) << log.Text();
    EXPECT_FALSE(log.Records().empty());
}

}  // namespace
}  // namespace vorn::gui
