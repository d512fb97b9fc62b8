/*
 * Checks the mail client end to end against three kinds of peer: a Python SMTP server that reports
 * each accepted mail as a JSON line, scripted in-process servers whose replies, pauses and
 * silences are set per case, and bare peer servers that reset, refuse or trickle. Each test sets
 * the client's static port, time-out and deadline, sends through the Mail helper and then compares
 * the final state, progress, the log or the commands the server saw. Because those settings are
 * static, the fixture sets a short time-out first and puts fixed values back afterwards, so no
 * test leaks its settings into the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "net/Base64.h"
#include "net/SMTPClient.h"
#include "platform/system/Event.h"
#include "platform/system/Text.h"
#include "platform/system/Threads.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/SmtpPeerProcess.h"
#include "tests/support/TempFolder.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

namespace vorn::gui {
namespace {

using net::testing::LogCapture;
using net::testing::SmtpPeerProcess;
using net::testing::WaitUntil;
using net::testing::Wide;
using netpeer::PeerConnection;
using netpeer::PeerServer;
using S = CSMTPClient;

std::string Base64(const std::string& bytes)
{
    std::string out;
    misc::CBase64().Encode(out, bytes.data(), bytes.size());
    return out;
}

class SMTPClientTest : public ::testing::Test {
protected:
    // The time-out is static on the client class, so every test starts from 1000 ms unless it sets
    // its own.
    SMTPClientTest() { S::SetTimeout(1000); }
    ~SMTPClientTest() override
    {
        // Puts fixed values back for the static time-out, deadline and port, because tests change
        // them and the next test would otherwise inherit them.
        S::SetTimeout(10000);
        S::SetDeadline(5 * 60 * 1000);
        S::SetPort(25);
    }

    // Sends one mail and waits for its end.
    int Mail(S& client, const std::wstring& attachment, const std::wstring& to = L"player@example.com",
             const std::wstring& subject = L"Saves", const std::wstring& text = L"Hello from the game \u00e9")
    {
        // Send only starts the mail on its own thread; the wait below polls IsRunning until that
        // thread ends, and the state read after it is the mail's final state.
        client.Send(L"127.0.0.1", to, L"Tester <tester@example.com>", subject, text, attachment);
        EXPECT_TRUE(WaitUntil([&] { return !client.IsRunning(); }));
        return client.GetState();
    }

    // Attachments are written here; an empty path given to Mail means no attachment.
    test::TempFolder folder;
};

TEST_F(SMTPClientTest, MailsReachARealServerWithTheirAttachments)
{
    SmtpPeerProcess peer;
    // A port of 0 means the Python peer could not be started or never reported its port.
    ASSERT_NE(0, peer.GetPort()) << "tests/net/smtp_peer.py needs python3-aiosmtpd";
    S::SetPort(peer.GetPort());
    std::string binary;
    // 10 KiB of bytes from a formula that covers every byte value, so any text conversion or
    // truncation of a binary attachment would change what arrives.
    for (int i = 0; i < 10 * 1024; ++i) binary += static_cast<char>((i * 7 + i / 256) & 0xFF);
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("G\0r\0\xFC\0\xDF\0e\0\r\0\n\0", 14);
    const std::string utf8 =
        "\xEF\xBB\xBF<saves>Gr\xC3\xBC\xC3\x9F"
        "e</saves>\n";
    // Each case pairs the bytes written to disk with the bytes the server must receive. For the
    // UTF-16 file with a byte-order mark these differ: it must arrive as UTF-8 with no mark. The
    // UTF-8 file keeps its mark and is sent unchanged.
    struct Case {
        const char* name;  // empty: no attachment
        std::string bytes;
        std::string sent;
        // The last case names a file with double quotes and expects the quotes dropped from the
        // sent filename.
        const char* sentName = nullptr;  // when it differs from the file's
    };
    const Case cases[] = {
        {"saves.bin", binary, binary},
        {"profile.xml", utf16,
         "Gr\xC3\xBC\xC3\x9F"
         "e\r\n"},
        {"records.xml", utf8, utf8},
        {"", "", ""},
        {"quoted \"name\".xml", "<a/>", "<a/>", "quoted name.xml"},
    };
    for (const Case& c : cases) {
        const std::string path = *c.name ? folder.Write(c.name, c.bytes) : "";
        // A new client for each case, so no state carries over between mails.
        S client(L"mail");
        EXPECT_EQ(S::StateTransferringSuccessful, Mail(client, Wide(path))) << c.name;
        EXPECT_EQ(1.0f, client.GetProgress());
        std::string json;
        ASSERT_TRUE(peer.ReadLine(json)) << c.name;
        // The envelope sender is always the empty path, whatever the From header says.
        EXPECT_NE(std::string::npos, json.find("\"mail_from\": \"<>\"")) << json;
        EXPECT_NE(std::string::npos, json.find("\"rcpt_tos\": [\"player@example.com\"]")) << json;
        EXPECT_NE(std::string::npos, json.find("\"from\": \"Tester <tester@example.com>\"")) << json;
        EXPECT_NE(std::string::npos, json.find("\"subject\": \"Saves\"")) << json;
        EXPECT_NE(std::string::npos, json.find("\"defects\": 0")) << json;
        // The body is expected as UTF-8 of the wide text, so the trailing é must arrive as its two
        // UTF-8 bytes.
        const std::string text = "{\"type\": \"text/plain\", \"charset\": \"utf-8\", \"filename\": null, \"data\": \"" +
                                 Base64("Hello from the game \xC3\xA9") + "\"}";
        EXPECT_NE(std::string::npos, json.find(text)) << json;
        if (*c.name) {
            const std::string part = "{\"type\": \"application/xml\", \"charset\": null, \"filename\": \"" +
                                     std::string(c.sentName ? c.sentName : c.name) + "\", \"data\": \"" +
                                     Base64(c.sent) + "\"}";
            // Only the start of the JSON is printed on failure, since the 10 KiB binary part makes
            // it long.
            EXPECT_NE(std::string::npos, json.find(part)) << c.name << "\n" << json.substr(0, 2000);
        } else {
            // With no attachment the parts list must hold the text part and nothing else.
            EXPECT_NE(std::string::npos, json.find("\"parts\": [" + text + "]")) << json;
        }
    }
}

TEST_F(SMTPClientTest, MissingAttachmentSendsAnEmptyPartAndWarnsOnce)
{
    SmtpPeerProcess peer;
    ASSERT_NE(0, peer.GetPort());
    S::SetPort(peer.GetPort());
    LogCapture log;
    S client(L"mail");
    // A file that does not exist still gives a successful mail: the part keeps its name and
    // carries empty data.
    EXPECT_EQ(S::StateTransferringSuccessful, Mail(client, Wide(folder.File("gone.xml"))));
    std::string json;
    ASSERT_TRUE(peer.ReadLine(json));
    EXPECT_NE(std::string::npos, json.find("\"filename\": \"gone.xml\", \"data\": \"\"")) << json;
    const auto records = log.Records();
    // Exactly one log record is expected, at level 20, so the missing file is reported once and
    // not once per read.
    ASSERT_EQ(1u, records.size()) << log.Text();
    EXPECT_EQ(20, records[0].level);
    EXPECT_NE(std::string::npos, records[0].text.find("Mail attachment cannot be read")) << log.Text();
}

// A scripted server: its replies, pauses and silences.
struct Script {
    std::string greeting = "220 peer ready\r\n";
    // Sent as separate pieces with a pause after each, so the client gets them in separate reads.
    std::vector<std::string> ehlo = {"250 peer\r\n"};
    std::string mail = "250 ok\r\n";
    std::string rcpt = "250 ok\r\n";
    std::string data = "354 go ahead\r\n";
    std::string final = "250 queued\r\n";
    // A silent server takes the connection but never greets.
    bool silent = false;
    // After its go-ahead the server stops reading, so a large message blocks the client's sends.
    bool stallAfterData = false;
    // When set, the server waits up to 20 s for the event before greeting or before its final
    // reply, letting a test hold the dialogue at that point.
    platform::Event* beforeGreeting = nullptr;
    platform::Event* beforeFinal = nullptr;
};

class ScriptedServer {
public:
    // Start runs in the body, after all members exist, because connections at once call Run, which
    // uses the script, the mutex and the command list. Setting the client's static port here means
    // each server points the client at itself as it is made.
    explicit ScriptedServer(const Script& script)
        : m_Script(script), m_Server([this](PeerConnection& connection) { Run(connection); })
    {
        m_Server.Start();
        S::SetPort(m_Server.GetPort());
    }
    // A copy taken under the lock, since connection threads may still be appending.
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Commands;
    }
    PeerServer& Server() { return m_Server; }

private:
    // Reads one command, records it and sends the reply. It returns true only when the reply
    // starts with 2 or 3, so a refusing reply ends the dialogue right after it is sent.
    bool Answer(PeerConnection& connection, const std::string& reply)
    {
        std::string line;
        if (!connection.ReadLine(line)) return false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Commands.push_back(line);
        }
        return connection.Send(reply) && (reply[0] == '2' || reply[0] == '3');
    }
    void Run(PeerConnection& connection)
    {
        // Stall holds the connection open without reading or writing, so the client's wait for a
        // greeting times out.
        if (m_Script.silent) return connection.Stall();
        if (m_Script.beforeGreeting) m_Script.beforeGreeting->Wait(20000);
        // A greeting that does not start with 2 is sent and then the session ends, as a refusing
        // server would.
        if (!connection.Send(m_Script.greeting) || m_Script.greeting[0] != '2') return;
        std::string line;
        // The EHLO line is read here, not through Answer, so it never appears in Commands.
        if (!connection.ReadLine(line)) return;
        for (const std::string& piece : m_Script.ehlo) {
            connection.Send(piece);
            connection.Sleep(50);
        }
        if (!Answer(connection, m_Script.mail) || !Answer(connection, m_Script.rcpt) ||
            !Answer(connection, m_Script.data))
            return;
        if (m_Script.stallAfterData) return connection.Stall();
        std::string message;
        // Reads the whole message up to the end-of-data line before any final reply is sent.
        if (!connection.ReadUntil("\r\n.\r\n", message)) return;
        if (m_Script.beforeFinal) m_Script.beforeFinal->Wait(20000);
        connection.Send(m_Script.final);
        // The line after the final reply is taken as the closing command and answered with 221;
        // like EHLO it is not recorded.
        if (connection.ReadLine(line)) connection.Send("221 bye\r\n");
    }

    Script m_Script;
    PeerServer m_Server;
    std::mutex m_Mutex;
    std::vector<std::string> m_Commands;
};

TEST_F(SMTPClientTest, ScriptedServersEndTheMailInTheirStates)
{
    struct Case {
        const char* name;
        Script script;
        int state;
    };
    // Builds a Script from the defaults with one change applied, so each case states only what it
    // changes.
    auto with = [](auto change) {
        Script script;
        change(script);
        return script;
    };
    const Case cases[] = {
        {"multi-line EHLO in four segments", with([](Script& s) {
             s.ehlo = {"250-peer\r\n", "250-SIZE 1000000\r\n", "250-8BITMIME\r\n", "250 HELP\r\n"};
         }),
         S::StateTransferringSuccessful},
        {"EHLO reply split inside a line", with([](Script& s) {
             // The reply code itself is cut across pieces, so the client must join reads before it
             // can parse a line.
             s.ehlo = {"25", "0-peer\r\n250", " HELP\r\n"};
         }),
         S::StateTransferringSuccessful},
        {"554 greeting", with([](Script& s) { s.greeting = "554 go away\r\n"; }), S::StateConnectingFailed},
        {"EHLO refused", with([](Script& s) { s.ehlo = {"502 no\r\n"}; }), S::StateConnectingFailed},
        {"RCPT 550", with([](Script& s) { s.rcpt = "550 no such user\r\n"; }), S::StateTransferringFailed},
        {"DATA 451", with([](Script& s) { s.data = "451 later\r\n"; }), S::StateTransferringFailed},
        {"final 552", with([](Script& s) { s.final = "552 too big\r\n"; }), S::StateTransferringFailed},
        {"silence", with([](Script& s) { s.silent = true; }), S::StateConnectingFailed},
        {"endless reply",
         with([](Script& s) { s.ehlo = std::vector<std::string>(40, "250-" + std::string(2000, 'x') + "\r\n"); }),
         S::StateConnectingFailed},
    };
    // A short time-out keeps the silent and endless cases fast.
    S::SetTimeout(300);
    for (const Case& c : cases) {
        ScriptedServer server(c.script);
        LogCapture log;
        S client(L"mail");
        EXPECT_EQ(c.state, Mail(client, L"")) << c.name;
        // Failures must be logged exactly when the mail does not succeed.
        EXPECT_EQ(c.state == S::StateTransferringSuccessful, log.Failures().empty()) << c.name << "\n" << log.Text();
    }
}

TEST_F(SMTPClientTest, RefusedConnectionIsLoggedWithTheSystemsReason)
{
    {
        // The server is started and then destroyed at once, leaving a port that nothing listens
        // on.
        PeerServer gone([](PeerConnection&) {});
        ASSERT_TRUE(gone.Start());
        S::SetPort(gone.GetPort());
    }
    LogCapture log;
    S client(L"mail");
    EXPECT_EQ(S::StateConnectingFailed, Mail(client, L""));
    EXPECT_EQ("Connection to server: failed. Error: 10061. The connection was refused by the remote host.\n",
              log.Failures());
}

TEST_F(SMTPClientTest, AWorkerThatCannotBeMadeIsAFailedMailWithItsReason)
{
    LogCapture log;
    {
        S client(L"mail");
        // Every thread start fails with this reason until it is cleared. It is cleared right after
        // Send, so later threads in the process are not affected.
        platform::FailThreadStarts("no thread left");
        client.Send(L"127.0.0.1", L"player@example.com", L"tester@example.com", L"Saves", L"Hello", L"");
        platform::FailThreadStarts("");
        // The failure is already final when Send returns, because no worker ever ran.
        EXPECT_EQ(S::StateConnectingFailed, client.GetState());
        EXPECT_FALSE(client.IsRunning());
        // Neither the abort nor the destructor waits for a worker that never was.
        client.Abort();
    }
    EXPECT_EQ("Mail to 127.0.0.1 failed: no thread could be made for the mail (no thread left)\n", log.Failures());
}

// The server's part of a dialogue that goes well up to its go-ahead for the message.
bool UpToTheGoAhead(PeerConnection& connection)
{
    std::string line;
    if (!connection.Send("220 peer\r\n") || !connection.ReadLine(line) || !connection.Send("250 peer\r\n"))
        return false;
    for (const char* reply : {"250 ok\r\n", "250 ok\r\n", "354 go ahead\r\n"})
        if (!connection.ReadLine(line) || !connection.Send(reply)) return false;
    return true;
}

TEST_F(SMTPClientTest, ConnectionResetWhileTheMessageIsSentEndsWithItsReason)
{
    // The server closes the connection right after its go-ahead: the client
    // still reads the go-ahead, and the first piece of the message it sends
    // then comes back as a reset.
    PeerServer server([](PeerConnection& connection) {
        if (UpToTheGoAhead(connection)) connection.Close();
    });
    ASSERT_TRUE(server.Start());
    S::SetPort(server.GetPort());
    LogCapture log;
    S client(L"mail");
    EXPECT_EQ(S::StateTransferringFailed,
              Mail(client, L"", L"player@example.com", L"Saves", std::wstring(100000, L'y')));
    // Progress stays below 1 because the message never went out whole.
    EXPECT_LT(client.GetProgress(), 1.0f);
    EXPECT_EQ("Mail to 127.0.0.1 failed: The connection was reset by the remote host.\n", log.Failures());
}

TEST_F(SMTPClientTest, TricklingServerEndsTheMailAtTheDeadline)
{
    // Each byte comes well within the time-out; only the deadline ends the mail,
    // in the greeting or in the reply to the message.
    const std::string endless(2000, 'x');
    // The same trickle is tried once in the greeting and once in the reply to the message, to show
    // that the deadline covers both phases.
    for (const bool inGreeting : {true, false}) {
        // Each reply starts a continuation line that never ends and is sent slowly. The time-out
        // of 300 ms is never reached between bytes, so only the 600 ms deadline can stop the mail.
        PeerServer server([&](PeerConnection& connection) {
            std::string message;
            if (inGreeting) connection.SendSlowly("220-" + endless, 1, 20);
            else if (UpToTheGoAhead(connection) && connection.ReadUntil("\r\n.\r\n", message))
                connection.SendSlowly("250-" + endless, 1, 20);
        });
        ASSERT_TRUE(server.Start());
        S::SetPort(server.GetPort());
        S::SetTimeout(300);
        S::SetDeadline(600);
        LogCapture log;
        S client(L"mail");
        // A stop in the greeting counts as connecting failed; a stop after the message counts as
        // transferring failed.
        EXPECT_EQ(inGreeting ? S::StateConnectingFailed : S::StateTransferringFailed, Mail(client, L""));
        EXPECT_EQ("Mail to 127.0.0.1 failed: the mail ran past its deadline\n", log.Failures()) << inGreeting;
    }
}

TEST_F(SMTPClientTest, UnexpectedRepliesAreLoggedPrintable)
{
    struct Case {
        std::string greeting;
        const char* logged;
    };
    // Control and non-ASCII bytes are logged as \xHH and a backslash as a double backslash. A CRLF
    // inside a multi-line reply is shown escaped, but the one at its end is not logged.
    const Case cases[] = {
        {std::string("\0" "554 after a NUL\r\n", 18), "\\x00554 after a NUL"},
        {"554 tab\there\r\n", "554 tab\\x09here"},
        {"554-first\r\n554 second\r\n", "554-first\\x0D\\x0A554 second"},
        {"554 caf\xC3\xA9 C:\\x\r\n", "554 caf\\xC3\\xA9 C:\\\\x"},
    };
    S::SetTimeout(300);
    for (const Case& c : cases) {
        Script script;
        script.greeting = c.greeting;
        ScriptedServer server(script);
        LogCapture log;
        S client(L"mail");
        EXPECT_EQ(S::StateConnectingFailed, Mail(client, L"")) << c.logged;
        // The whole log must be the escaped reply alone, so nothing else may be logged for a
        // refused greeting.
        EXPECT_EQ(std::string(c.logged) + "\n", log.Text());
    }
}

TEST_F(SMTPClientTest, CommandsAreTheMinimalDialogue)
{
    ScriptedServer server(Script{});
    S client(L"mail");
    EXPECT_EQ(S::StateTransferringSuccessful, Mail(client, L""));
    // Stopping first lets the connection thread finish, so every command has been recorded before
    // it is read.
    server.Server().Stop();
    // EHLO and the closing command are read outside Answer, so only these three appear; anything
    // extra the client sent would be recorded between them.
    EXPECT_EQ((std::vector<std::string>{"MAIL FROM: <>", "RCPT TO: <player@example.com>", "DATA"}), server.Commands());
}

TEST_F(SMTPClientTest, ProgressReachesOneBeforeTheLastReply)
{
    // The greeting waits until the state is read: until it comes the mail
    // is still connecting, however far its thread got.
    platform::Event greet(true), release(true);
    Script script;
    script.beforeGreeting = &greet;
    script.beforeFinal = &release;
    ScriptedServer server(script);
    // A long time-out, so the held greeting and final reply cannot time out before the events
    // release them.
    S::SetTimeout(20000);
    boost::intrusive_ptr<S> client(new S(L"mail"));
    client->Send(L"127.0.0.1", L"a@b", L"c@d", L"s", L"text", L"");
    EXPECT_TRUE(client->IsRunning());
    // Read while the greeting is held, so the state is still connecting however far the worker
    // thread got.
    EXPECT_EQ(S::StateConnecting, client->GetState());
    greet.Set();
    // Progress reaches 1 once the whole message is sent, while the state is still transferring
    // because the final reply is held back.
    ASSERT_TRUE(WaitUntil([&] { return client->GetProgress() == 1.0f; }));
    EXPECT_EQ(S::StateTransferring, client->GetState());
    release.Set();
    ASSERT_TRUE(WaitUntil([&] { return !client->IsRunning(); }));
    EXPECT_EQ(S::StateTransferringSuccessful, client->GetState());
    // Done: returns at once.
    client->Abort();
    EXPECT_EQ(S::StateTransferringSuccessful, client->GetState());
}

TEST_F(SMTPClientTest, AbortEndsAMailToASlowReader)
{
    Script script;
    script.stallAfterData = true;
    ScriptedServer server(script);
    // 16 MiB to a server that stopped reading: the send blocks in the socket rather than
    // finishing.
    const std::string path = folder.Write("big.bin", std::string(16 << 20, 'b'));
    // With a 30 s time-out, only the Abort can end the mail within the 10 s checked below.
    S::SetTimeout(30000);
    S client(L"mail");
    client.Send(L"127.0.0.1", L"a@b", L"c@d", L"s", L"text", Wide(path));
    // Encoding 16 MiB under the sanitizers on a loaded machine can take a while.
    ASSERT_TRUE(WaitUntil([&] { return client.GetProgress() > 0.0f; }, 120000));
    const auto start = std::chrono::steady_clock::now();
    client.Abort();
    // Abort must interrupt the blocked send and join the worker quickly, not wait for the
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(client.IsRunning());
    EXPECT_EQ(S::StateCancelled, client.GetState());
    EXPECT_LT(client.GetProgress(), 1.0f);
}

TEST_F(SMTPClientTest, InjectionsAndOversizedFilesAreRefusedBeforeConnecting)
{
    ScriptedServer server(Script{});
    const std::string big = folder.Write("big.xml", "");
    // One byte over the limit, made sparse with resize_file so the folder holds no data.
    std::filesystem::resize_file(big, S::kMaxAttachment + 1);
    struct Case {
        std::wstring server, to, from, subject, attachment;
    };
    // Each case puts CR, LF, a NUL, angle brackets or an extra parameter into one field, and the
    // last case uses the oversized file. Every one must be refused inside Send, with no connection
    // made.
    const Case cases[] = {
        {L"127.0.0.1\r\nRSET", L"a@b", L"c@d", L"s", L""},
        {L"127.0.0.1", L"a@b>\r\nRCPT TO: <x@y", L"c@d", L"s", L""},
        {L"127.0.0.1", L"a@b> SIZE=1", L"c@d", L"s", L""},
        {L"127.0.0.1", L"<a@b", L"c@d", L"s", L""},
        {L"127.0.0.1", L"a@b", L"c@d\nBcc: x@y", L"s", L""},
        {L"127.0.0.1", L"a@b", L"c@d", L"s\r\n.\r\nMAIL FROM: <>", L""},
        {L"127.0.0.1", L"a@b", L"c@d", std::wstring(L"s\0t", 3), L""},
        {L"127.0.0.1", L"a@b", L"c@d", L"s", Wide(big)},
    };
    LogCapture log;
    for (const Case& c : cases) {
        S client(L"mail");
        client.Send(c.server, c.to, c.from, c.subject, L"secret text", c.attachment);
        EXPECT_FALSE(client.IsRunning());
        EXPECT_EQ(S::StateConnectingFailed, client.GetState());
    }
    server.Server().Stop();
    // No connection at all proves the checks ran before connecting.
    EXPECT_EQ(0, server.Server().GetConnectionCount());
    // One log record for each of the eight cases.
    EXPECT_EQ(8u, log.Records().size()) << log.Text();
    EXPECT_TRUE(log.Contains("Mail refused: the attachment is larger than 32 MiB")) << log.Text();
    // The body text must never be logged, even when a mail is refused.
    EXPECT_FALSE(log.Contains("secret"));
}

TEST(SMTPMessage, IsBuiltLineByLineWithWrappedParts)
{
    // A fixed time makes the Date header, and so the whole message, repeatable; day of week 5
    // gives "Fri".
    platform::SystemTime utc;
    utc.year = 2026;
    utc.month = 12;
    utc.day = 4;
    utc.dayOfWeek = 5;
    utc.hour = 7;
    utc.minute = 5;
    utc.second = 9;
    S::Attachment attachment{"a.xml", std::string(60, 'x')};
    // 60 bytes encode to 80 Base64 characters (60 / 3 × 4), so each part wraps into one
    // 76-character line and one 4-character line.
    const std::string message = S::BuildMessage(utc, L"me", L"you", L"hi", std::wstring(60, L'y'), &attachment);
    const std::string text = Base64(std::string(60, 'y'));
    const std::string file = Base64(std::string(60, 'x'));
    const std::string expected =
        "DATE: Fri, 04 Dec 2026 07:05:09\r\nFROM: me\r\nTo: you\r\nSubject: hi\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"----------DA160DF1380FFA3\"\r\n\r\n"
        "------------DA160DF1380FFA3\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        text.substr(0, 76) + "\r\n" + text.substr(76) + "\r\n" +
        "------------DA160DF1380FFA3\r\nContent-Type: application/xml; name=\"a.xml\"\r\n"
        "Content-transfer-encoding: base64\r\nContent-Disposition: attachment; filename=\"a.xml\"\r\n\r\n" +
        file.substr(0, 76) + "\r\n" + file.substr(76) + "\r\n\r\n" + "------------DA160DF1380FFA3--\r\n\r\n.\r\n";
    EXPECT_EQ(expected, message);
    // With an empty body and no attachment, the message still ends with the closing boundary and
    // the end-of-data line.
    const std::string plain = S::BuildMessage(utc, L"me", L"you", L"hi", L"", nullptr);
    // The last 40 characters are 4 for two CRLFs, 29 for the closing boundary and 7 for CRLF, the
    // dot line and its CRLF.
    EXPECT_EQ("\r\n\r\n------------DA160DF1380FFA3--\r\n\r\n.\r\n", plain.substr(plain.size() - 40));
}

}  // namespace
}  // namespace vorn::gui
