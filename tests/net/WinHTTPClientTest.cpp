#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/Base64.h"
#include "net/WinHTTPClient.h"
#include "platform/net/HttpTransfer.h"
#include "platform/system/Path.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/vorn-netpeer/PeerCertificate.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

namespace vorn::gui {
namespace {

using net::testing::FolderEntries;
using net::testing::GeneratedBytes;
using net::testing::LogCapture;
using net::testing::TestAuthority;
using net::testing::WaitUntil;
using net::testing::Wide;
using netpeer::PeerCertificate;
using netpeer::PeerConnection;
using netpeer::PeerServer;
using C = CBaseHTTPClient;

// The path of a request's first line.
std::string RequestPath(const std::string& request)
{
    const size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

// A server sending the same reply to each request.
PeerServer::Handler Replying(const std::string& reply)
{
    return [reply](PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) connection.Send(reply);
    };
}

// Restores an environment variable as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        m_Had = old != nullptr;
        if (old) m_Old = old;
        if (value.empty()) unsetenv(name);
        else setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_Had) setenv(m_Name, m_Old.c_str(), 1);
        else unsetenv(m_Name);
    }

private:
    const char* m_Name;
    bool m_Had = false;
    std::string m_Old;
};

class WinHTTPClientTest : public ::testing::Test {
protected:
    WinHTTPClientTest() { C::SetTimeout(300); }
    ~WinHTTPClientTest() override
    {
        C::SetTimeout(10000);
        C::SetDeadline(5 * 60 * 1000);
    }

    static std::string Url(const PeerServer& server, const std::string& path = "/file.bin", bool secure = false)
    {
        return (secure ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(server.GetPort()) + path;
    }
    std::vector<std::string> Entries() const { return FolderEntries(folder.Path()); }

    test::TempFolder folder;
    std::string target = folder.Write("target.bin", "old");
};

TEST_F(WinHTTPClientTest, CreateHTTPClientChoosesTheSystemLibraryClient)
{
    ASSERT_TRUE(platform::net::IsHttpLibraryPresent());
    boost::intrusive_ptr<CBaseHTTPClient> made(CreateHTTPClient(L"made", false));
    EXPECT_NE(nullptr, dynamic_cast<CWinHTTPClient*>(made.get()));
    EXPECT_TRUE(made->SpeaksHTTPS());
}

TEST_F(WinHTTPClientTest, DownloadOverHttpsArrivesWholeWithItsStatesAndEvents)
{
    TestAuthority authority;
    ASSERT_TRUE(authority.IsValid());
    const std::string body = GeneratedBytes(3 << 20);
    PeerServer server(Replying("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
    ASSERT_TRUE(server.UseTls(authority.Issue()));
    ASSERT_TRUE(server.Start());
    C::SetTimeout(20000);
    LogCapture log;
    boost::intrusive_ptr<net::testing::RecordingParent<C>> parent(new net::testing::RecordingParent<C>);
    boost::intrusive_ptr<CWinHTTPClient> client(new CWinHTTPClient(L"c", false));
    parent->AddWidget(client);
    client->Get(Wide(Url(server, "/file.bin", true)), Wide(target), true);
    ASSERT_TRUE(WaitUntil([&] {
        client->DoUpdate();
        return !client->IsRunning();
    }));
    client->DoUpdate();
    EXPECT_EQ(C::StateTransferringSuccessful, client->GetState());
    EXPECT_EQ(1.0f, client->GetProgress());
    EXPECT_TRUE(body == test::ReadFileBytes(target));
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, Entries());
    ASSERT_FALSE(parent->states.empty());
    EXPECT_EQ(C::StateTransferringSuccessful, parent->states.back());
    for (int state : parent->states) EXPECT_TRUE(state == C::StateConnecting || state >= C::StateConnectingSuccessful);
    ASSERT_EQ(1u, server.GetRequests().size());
    const std::string request = server.GetRequests()[0];
    EXPECT_EQ(0u, request.find("GET /file.bin HTTP/1.1\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("\r\nHost: 127.0.0.1:" + std::to_string(server.GetPort()) + "\r\n"))
        << request;
    EXPECT_TRUE(log.Contains("CWinHTTPClient::HTTPSend()..."));
    EXPECT_EQ("", log.Failures());
}

TEST_F(WinHTTPClientTest, CertificatesThatFailVerificationEndTheRequestWithTheirReason)
{
    TestAuthority authority;
    const PeerCertificate stranger = PeerCertificate::MakeAuthority("Another authority");
    PeerCertificate::Options selfSigned;
    selfSigned.selfSigned = true;
    PeerCertificate::Options otherName;
    otherName.names = {"DNS:elsewhere.test"};
    PeerCertificate::Options expired;
    expired.notBefore = -2 * 24 * 3600;
    expired.notAfter = -24 * 3600;
    struct Case {
        const char* name;
        PeerCertificate certificate;
        const char* reason;
        // The name is checked after the handshake, which the peer sees done.
        int failedHandshakes = 1;
    };
    const Case cases[] = {
        {"self-signed", authority.Issue(selfSigned), "SSL certificate problem: self-signed certificate"},
        {"another authority", stranger.Issue("vorn test peer"),
         "SSL certificate problem: unable to get local issuer certificate"},
        {"another name", authority.Issue(otherName),
         "SSL: no alternative certificate subject name matches target host name '127.0.0.1'", 0},
        {"expired", authority.Issue(expired), "SSL certificate problem: certificate has expired"},
    };
    for (const Case& c : cases) {
        PeerServer server(Replying("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret"));
        ASSERT_TRUE(server.UseTls(c.certificate)) << c.name;
        ASSERT_TRUE(server.Start());
        LogCapture log;
        CWinHTTPClient client(L"c", false);
        client.Get(Wide(Url(server, "/file.bin", true)), Wide(target), false);
        EXPECT_EQ(C::StateConnectingFailed, client.GetState()) << c.name;
        const std::string failures = log.Failures();
        EXPECT_EQ(0u, failures.find("HTTP transfer from 127.0.0.1 failed: ")) << c.name << ": " << failures;
        EXPECT_NE(std::string::npos, failures.find(c.reason)) << c.name << ": " << failures;
        EXPECT_EQ("old", test::ReadFileBytes(target)) << c.name;
        server.Stop();
        EXPECT_TRUE(server.GetRequests().empty()) << c.name;
        EXPECT_EQ(c.failedHandshakes, server.GetFailedHandshakes()) << c.name;
    }
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, Entries());
}

TEST_F(WinHTTPClientTest, SystemStoreKnowsNoAuthorityMadeByTheTest)
{
    const PeerCertificate authority = PeerCertificate::MakeAuthority("Vorn test authority");
    PeerServer server(Replying("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret"));
    ASSERT_TRUE(server.UseTls(authority.Issue("vorn test peer")));
    ASSERT_TRUE(server.Start());
    // Reading the whole store takes a while under the sanitizers.
    C::SetTimeout(20000);
    LogCapture log;
    CWinHTTPClient client(L"c", false);
    client.Get(Wide(Url(server, "/file.bin", true)), Wide(target), false);
    EXPECT_EQ(C::StateConnectingFailed, client.GetState());
    EXPECT_EQ(0u, log.Failures().find("HTTP transfer from 127.0.0.1 failed: ")) << log.Text();
    EXPECT_NE(std::string::npos, log.Failures().find("certificate")) << log.Text();
    EXPECT_EQ("old", test::ReadFileBytes(target));
}

TEST_F(WinHTTPClientTest, RepliesEndInTheirStateWithTheirReason)
{
    struct Case {
        const char* name;
        std::string response;
        int state;
        const char* file;
        const char* reason;  // empty for a success; nullptr for the library's own words
        bool stall = false;
    };
    const int ok = C::StateTransferringSuccessful;
    const int failed = C::StateTransferringFailed;
    const char* const tooLong = "a header longer than 64 KiB";
    const char* const pastTheLimit = "the answer's length of 67108865 bytes passes the limit of 64 MiB";
    const char* const timedOut = "no data came within the time-out of 300 ms";
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", ok, "hello", ""},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", ok, "", ""},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n\r\n", ok, "moved here", ""},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", failed, "old",
         "the server answered 404"},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nall of it", ok, "all of it", ""},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;x=y\r\nab\r\n3\r\ncde\r\n0\r\nX-T: 1\r\n\r\n", ok,
         "abcde", ""},
        {"cut chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", failed, "old", nullptr},
        // Refused at once: the body would be waited for past the time-out.
        {"length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\nxyz", failed, "old", pastTheLimit,
         true},
        {"gzip content", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 1\r\n\r\nx", failed, "old",
         "a coded body"},
        {"70 KiB header", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(70 * 1024, 'h') + "\r\nContent-Length: 1\r\n\r\nx",
         failed, "old", tooLong},
        {"header line of 200 KiB", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 * 1024, 'h') + "\r\n\r\nx", failed,
         "old", tooLong},
        {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxy", failed, "old",
         nullptr},
        {"close in body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", failed, "old",
         "transfer closed with 5 bytes remaining to read"},
        {"garbage status", "HTTP/1.1 2\r\n\r\nx", failed, "old", nullptr},
        {"no status line", "<html>hello</html>\r\n\r\n", failed, "old", nullptr},
        {"stall in the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel", failed, "old", timedOut, true},
        {"stall before the answer", "", failed, "old", timedOut, true},
    };
    for (const Case& c : cases) {
        test::TempFolder caseFolder;
        const std::string file = caseFolder.Write("target.bin", "old");
        PeerServer server([&c](PeerConnection& connection) {
            std::string request;
            if (!connection.ReadRequest(request)) return;
            if (RequestPath(request) == "/moved") {
                connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nmoved here");
                return;
            }
            connection.Send(c.response);
            if (c.stall) connection.Stall();
        });
        ASSERT_TRUE(server.Start());
        LogCapture log;
        CWinHTTPClient client(L"c", false);
        client.Get(Wide(Url(server)), Wide(file), false);
        EXPECT_EQ(c.state, client.GetState()) << c.name;
        EXPECT_EQ(c.file, test::ReadFileBytes(file)) << c.name;
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, FolderEntries(caseFolder.Path())) << c.name;
        const std::string failures = log.Failures();
        if (c.state == ok) {
            EXPECT_EQ("", failures) << c.name;
            EXPECT_EQ(1.0f, client.GetProgress()) << c.name;
            continue;
        }
        const std::string start = "HTTP transfer from 127.0.0.1 failed: ";
        EXPECT_EQ(0u, failures.find(start)) << c.name << ": " << failures;
        EXPECT_LT(start.size() + 1, failures.size()) << c.name;
        if (c.reason) {
            EXPECT_EQ(start + c.reason + "\n", failures) << c.name;
        }
    }
}

TEST_F(WinHTTPClientTest, RefusedConnectionFailsToConnectWithItsReason)
{
    int port = 0;
    {
        PeerServer gone([](PeerConnection&) {});
        ASSERT_TRUE(gone.Start());
        port = gone.GetPort();
    }
    LogCapture log;
    CWinHTTPClient client(L"c", false);
    client.Get(Wide("http://127.0.0.1:" + std::to_string(port) + "/x"), Wide(target), false);
    EXPECT_EQ(C::StateConnectingFailed, client.GetState());
    EXPECT_NE(std::string::npos, log.Failures().find("failed: Failed to connect to 127.0.0.1 port " + std::to_string(port)))
        << log.Text();
}

TEST_F(WinHTTPClientTest, PostSendsTheFormAsUtf8)
{
    PeerServer server(Replying("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    ASSERT_TRUE(server.Start());
    CWinHTTPClient client(L"c", false);
    client.Post(Wide(Url(server, "/form?a=1")), L"name=J\u00f6rg&x=1", Wide(target), false);
    EXPECT_EQ(C::StateTransferringSuccessful, client.GetState());
    EXPECT_EQ("ok", test::ReadFileBytes(target));
    ASSERT_EQ(1u, server.GetRequests().size());
    const std::string request = server.GetRequests()[0];
    EXPECT_EQ(0u, request.find("POST /form?a=1 HTTP/1.1\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("\r\nContent-Length: 14\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n")) << request;
    EXPECT_EQ(std::string::npos, request.find("Expect:")) << request;
    EXPECT_EQ("\r\n\r\nname=J\xc3\xb6rg&x=1", request.substr(request.size() - 18)) << request;
}

TEST_F(WinHTTPClientTest, TricklingServerEndsAtTheDeadline)
{
    // Each byte comes well within the time-out, so only the deadline ends the
    // request before the server gives up after three seconds: in the body, and
    // in a header whose first line takes longer than the time-out to arrive.
    const std::string header = "HTTP/1.1 200 " + std::string(60, 'K') + "\r\nContent-Length: 100000\r\n\r\n";
    for (const bool inHeader : {false, true}) {
        PeerServer server([&](PeerConnection& connection) {
            std::string request;
            if (!connection.ReadRequest(request)) return;
            if (inHeader) connection.SendSlowly(header + std::string(150 - header.size(), 't'), 1, 20);
            else if (connection.Send(header)) connection.SendSlowly(std::string(150, 't'), 1, 20);
        });
        ASSERT_TRUE(server.Start());
        C::SetDeadline(600);
        LogCapture log;
        CWinHTTPClient client(L"c", false);
        client.Get(Wide(Url(server)), Wide(target), false);
        EXPECT_EQ(C::StateTransferringFailed, client.GetState()) << inHeader;
        EXPECT_EQ(!inHeader, client.GetProgress() > 0.0f) << inHeader;
        EXPECT_EQ("HTTP transfer from 127.0.0.1 failed: the request ran past its deadline\n", log.Failures())
            << inHeader;
        EXPECT_EQ("old", test::ReadFileBytes(target));
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, Entries());
    }
}

TEST_F(WinHTTPClientTest, AbortDuringTheBodyCancelsAndKeepsTheTarget)
{
    PeerServer server([](PeerConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) return;
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part");
        connection.Stall();
    });
    ASSERT_TRUE(server.Start());
    C::SetTimeout(30000);
    LogCapture log;
    CWinHTTPClient client(L"c", false);
    client.Get(Wide(Url(server)), Wide(target), true);
    ASSERT_TRUE(WaitUntil([&] { return client.GetProgress() > 0.0f; }));
    client.Abort();
    EXPECT_FALSE(client.IsRunning());
    EXPECT_EQ(C::StateCancelled, client.GetState());
    EXPECT_EQ("old", test::ReadFileBytes(target));
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, Entries());
    EXPECT_EQ("", log.Failures());
}

TEST_F(WinHTTPClientTest, UserProxyIsUsedOnlyWhenAskedForAndItsCredentialsAreNeverLogged)
{
    PeerServer proxy(Replying("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy"));
    PeerServer direct(Replying("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ndirect"));
    ASSERT_TRUE(proxy.Start());
    ASSERT_TRUE(direct.Start());
    const std::string proxyPort = std::to_string(proxy.GetPort());
    ScopedVariable variable("http_proxy", "http://user:secret@127.0.0.1:" + proxyPort);
    ScopedVariable upper("HTTP_PROXY", "");
    ScopedVariable bypass("no_proxy", "");
    ScopedVariable upperBypass("NO_PROXY", "");
    LogCapture log;
    {
        // The target's name is never looked up: the proxy is asked for it.
        CWinHTTPClient client(L"c", true);
        client.Get(L"http://unresolved.test/news.txt", Wide(target), false);
        EXPECT_EQ(C::StateTransferringSuccessful, client.GetState());
        EXPECT_EQ("via proxy", test::ReadFileBytes(target));
    }
    ASSERT_EQ(1u, proxy.GetRequests().size());
    const std::string request = proxy.GetRequests()[0];
    EXPECT_EQ(0u, request.find("GET http://UNRESOLVED.TEST/news.txt HTTP/1.1\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n")) << request;
    for (const char* line : {"CWinHTTPClient use IE settings...", "proxy_config.lpszProxy: http://127.0.0.1:",
                             "Manual settings used.", "proxy_info.dwAccessType: 3"})
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    {
        CWinHTTPClient client(L"c", false);
        client.Get(Wide(Url(direct)), Wide(target), false);
        EXPECT_EQ("direct", test::ReadFileBytes(target));
    }
    {
        ScopedVariable listed("no_proxy", "127.0.0.1");
        CWinHTTPClient client(L"c", true);
        client.Get(Wide(Url(direct)), Wide(target), false);
        EXPECT_EQ(C::StateTransferringSuccessful, client.GetState());
    }
    {
        // A proxy that is gone: the failure's reason names no credential either.
        ScopedVariable gone("http_proxy", "http://user:secret@127.0.0.1:1");
        CWinHTTPClient client(L"c", true);
        client.Get(L"http://unresolved.test/", Wide(target), false);
        EXPECT_EQ(C::StateConnectingFailed, client.GetState());
    }
    EXPECT_EQ(1u, proxy.GetRequests().size());
    EXPECT_EQ(2u, direct.GetRequests().size());
    EXPECT_TRUE(log.Contains("proxy_info.dwAccessType: 1"));
    EXPECT_TRUE(log.Contains("failed:"));
    EXPECT_FALSE(log.Contains("secret")) << log.Text();
}

TEST_F(WinHTTPClientTest, ProxyPasswordsHoldingAnyCharacterReachTheProxyAndNeverTheLog)
{
    PeerServer proxy(Replying("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy"));
    ASSERT_TRUE(proxy.Start());
    ScopedVariable upper("HTTP_PROXY", "");
    ScopedVariable bypass("no_proxy", "");
    ScopedVariable upperBypass("NO_PROXY", "");
    struct Case {
        const char* written;  // in the address
        const char* password;
    };
    const Case cases[] = {
        {"Zq/w", "Zq/w"}, {"Zq?w", "Zq?w"}, {"Zq#w", "Zq#w"}, {"Z@/q:w", "Z@/q:w"}, {"Zq%2Fw%25", "Zq/w%"},
    };
    for (const Case& c : cases) {
        const std::string credentials = std::string("user:") + c.password;
        LogCapture log;
        {
            ScopedVariable variable("http_proxy", std::string("http://user:") + c.written +
                                                      "@127.0.0.1:" + std::to_string(proxy.GetPort()));
            CWinHTTPClient client(L"c", true);
            client.Get(L"http://unresolved.test/news.txt", Wide(target), false);
            EXPECT_EQ(C::StateTransferringSuccessful, client.GetState()) << c.written;
        }
        {
            // A proxy that is gone: the failure's reason names no credential either.
            ScopedVariable gone("http_proxy", std::string("http://user:") + c.written + "@127.0.0.1:1");
            CWinHTTPClient client(L"c", true);
            client.Get(L"http://unresolved.test/", Wide(target), false);
            EXPECT_EQ(C::StateConnectingFailed, client.GetState()) << c.written;
        }
        ASSERT_FALSE(proxy.GetRequests().empty()) << c.written;
        const std::string request = proxy.GetRequests().back();
        std::string encoded;
        misc::CBase64().Encode(encoded, credentials.data(), credentials.size());
        EXPECT_NE(std::string::npos, request.find("\r\nProxy-Authorization: Basic " + encoded + "\r\n"))
            << c.written << "\n"
            << request;
        EXPECT_TRUE(log.Contains("proxy_config.lpszProxy: http://127.0.0.1:" + std::to_string(proxy.GetPort()) + "\n"))
            << log.Text();
        EXPECT_TRUE(log.Contains("failed:")) << log.Text();
        for (const char* secret : {c.written, c.password, "Zq", "q:w"})
            EXPECT_FALSE(log.Contains(secret)) << c.written << "\n" << log.Text();
    }
}

}  // namespace
}  // namespace vorn::gui
