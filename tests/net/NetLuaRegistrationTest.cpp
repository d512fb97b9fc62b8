/*
 * Checks that the framework's Lua registration publishes the HTTP and SMTP clients, their state
 * constants and holder tables, and that scripts can drive them end to end. The tests cover a plain
 * HTTP download held back by a local peer until the script has seen it under way, a whole 1 MiB
 * HTTPS download trusted through a test authority, and a mail sent to a peer process. Each test
 * polls the script state until it reaches one of the end states 1, 4, 5 or 6, or leaves the
 * under-way states. The client time-outs and SMTP port are static, so the fixture shortens them
 * and sets them back for the next test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/app/FrameworkLuaRegistration.h"
#include "net/BaseHTTPClient.h"
#include "net/NetLuaRegistration.h"
#include "net/SMTPClient.h"
#include "platform/system/Event.h"
#include "platform/system/Path.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/SmtpPeerProcess.h"
#include "tests/script/ScriptFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

namespace vorn::gui {
namespace {

using net::testing::WaitUntil;
using netpeer::PeerConnection;
using netpeer::PeerServer;

// A state with the framework, which holds the network clients' piece.
class NetLua : public test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        lua::RegisterFrameworkForLua(Lua());
        // One second keeps a failing connection from stalling the test.
        CBaseHTTPClient::SetTimeout(1000);
        CSMTPClient::SetTimeout(1000);
    }
    void TearDown() override
    {
        // Two passes, because a Lua object with a finalizer is only freed on the cycle after it
        // was found dead; this lets the scripts' clients go before the state does.
        Do("collectgarbage() collectgarbage()");
        // The time-outs and port are static and outlive the test, so they go back to the defaults
        // here.
        CBaseHTTPClient::SetTimeout(10000);
        CSMTPClient::SetTimeout(10000);
        CSMTPClient::SetPort(25);
        ScriptFixture::TearDown();
    }

    test::TempFolder folder;
};

TEST_F(NetLua, ClassesConstantsAndHoldersArePublished)
{
    const std::pair<const char*, const char*> cases[] = {
        {"vorn.gui.CBaseHTTPClient.StateConnecting", "0"},
        {"vorn.gui.CBaseHTTPClient.StateTransferringSuccessful", "5"},
        {"vorn.gui.CBaseHTTPClient.StateCancelled", "6"},
        {"vorn.gui.CSMTPClient.StateConnectingFailed", "1"},
        {"vorn.gui.CSMTPClient.StateCancelled", "6"},
        {"type(vorn.gui.CSocketHTTPClientPtrT)", "table"},
        {"type(vorn.gui.CWinHTTPClientPtrT)", "table"},
        {"type(vorn.gui.CSMTPClientPtrT)", "table"},
        {"vorn.gui.CSocketHTTPClient('s', false).GetState()", "0"},
        {"vorn.gui.CWinHTTPClient('w', true).GetProgress()", "0"},
        {"vorn.gui.CSMTPClient('m').GetState()", "0"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(expected, Eval(expression)) << expression;
    EXPECT_TRUE(m_Errors.empty()) << m_Errors.front();
}

TEST_F(NetLua, ScriptDownloadsAFileAndKeepsItsClient)
{
    // The answer waits until the script has seen the download under way.
    platform::Event answer(true);
    PeerServer server([&answer](PeerConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) return;
        // Holding the answer keeps the download from finishing before the script reads its state.
        answer.Wait(20000);
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnews");
    });
    ASSERT_TRUE(server.Start());
    const std::string file = folder.File("news.txt");
    // Collecting right after creation checks that the global alone keeps the client alive.
    Do("client = vorn.gui.CreateHTTPClient('news', false)\n"
       "collectgarbage()\n"
       "client.Get('http://127.0.0.1:" +
       std::to_string(server.GetPort()) + "/news.txt', '" + file +
       "', true)\n"
       "started = client.GetState()");
    // Get returns with the download under way: connecting, connected or
    // transferring, as far as its thread got meanwhile, and nothing saved.
    const std::string started = Eval("started");
    // Per the published constants, 0 is StateConnecting; 2 and 3 are the other under-way states.
    EXPECT_TRUE(started == "0" || started == "2" || started == "3") << started;
    EXPECT_FALSE(platform::PathExists(file));
    answer.Set();
    // Waits until the state leaves 0, 2 and 3, whichever end state it reaches.
    ASSERT_TRUE(WaitUntil([&] {
        return Eval("client.GetState()") != "0" && Eval("client.GetState()") != "3" && Eval("client.GetState()") != "2";
    }));
    EXPECT_EQ("5", Eval("client.GetState()"));
    // A progress of 1 means the whole body arrived.
    EXPECT_EQ("1", Eval("client.GetProgress()"));
    EXPECT_EQ("news", test::ReadFileBytes(file));
    Do("client.Abort() client = nil");
    EXPECT_TRUE(m_Errors.empty()) << m_Errors.front();
}

TEST_F(NetLua, ScriptDownloadsAFileOverHttpsWhole)
{
    net::testing::TestAuthority authority;
    // 1 MiB of patterned bytes, so a piece lost or moved in the TLS stream fails the comparison.
    const std::string body = net::testing::GeneratedBytes(1 << 20);
    PeerServer server([&body](PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request))
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    ASSERT_TRUE(server.UseTls(authority.Issue()));
    ASSERT_TRUE(server.Start());
    // The large TLS transfer gets 20 s instead of the fixture's 1 s; TearDown sets it back.
    CBaseHTTPClient::SetTimeout(20000);
    const std::string file = folder.File("downloads/level.pak");
    Do("secure = vorn.gui.CreateHTTPClient('pak', false)\n"
       "secure.Get('https://127.0.0.1:" +
       std::to_string(server.GetPort()) + "/level.pak', '" + file + "', true)");
    ASSERT_TRUE(WaitUntil([&] {
        const std::string state = Eval("secure.GetState()");
        return state == "1" || state == "4" || state == "5" || state == "6";
    }));
    EXPECT_EQ("5", Eval("secure.GetState()"));
    EXPECT_EQ("1", Eval("secure.GetProgress()"));
    EXPECT_TRUE(body == test::ReadFileBytes(file));
    Do("secure.Abort() secure = nil");
    EXPECT_TRUE(m_Errors.empty()) << m_Errors.front();
}

TEST_F(NetLua, ScriptSendsAMail)
{
    net::testing::SmtpPeerProcess peer;
    ASSERT_NE(0, peer.GetPort());
    // The client sends to the peer's port; TearDown sets it back to 25.
    CSMTPClient::SetPort(peer.GetPort());
    Do("mail = vorn.gui.CSMTPClient('feedback')\n"
       "mail.Send('127.0.0.1', 'support@example.com', 'player', 'Feedback', 'It works', '')");
    ASSERT_TRUE(WaitUntil([&] {
        const std::string state = Eval("mail.GetState()");
        return state == "1" || state == "4" || state == "5" || state == "6";
    }));
    EXPECT_EQ("5", Eval("mail.GetState()"));
    std::string json;
    // The peer reports each mail it received as one JSON line.
    ASSERT_TRUE(peer.ReadLine(json));
    EXPECT_NE(std::string::npos, json.find("\"subject\": \"Feedback\"")) << json;
    EXPECT_TRUE(m_Errors.empty()) << m_Errors.front();
}

}  // namespace
}  // namespace vorn::gui
