/*
 * Tests the log service's message format and the service program itself. The decode tests feed
 * what CLogClient builds into DecodeRecord, DecodeHello and DecodeRegistration, check
 * FormatRecordLine, and require malformed input to fail with a non-empty error. The process tests
 * spawn vorn-logservice with XDG_RUNTIME_DIR set to a temporary folder and wait up to 30 s for its
 * socket. They then log through real clients or a hand-built RogueClient, and finally send SIGTERM
 * and expect exit status 0.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/Clock.h"
#include "platform/system/DatagramSocket.h"
#include "platform/system/NamedEvent.h"
#include "platform/system/NamedObjects.h"
#include "platform/system/Path.h"
#include "platform/system/SharedMemory.h"
#include "platform/system/SystemInfo.h"
#include "tests/support/TempFolder.h"
#include "tools/vorn-logservice/LogRecord.h"

extern char** environ;

using namespace vorn::logservice;
using vorn::core::CLogClient;

TEST(LogRecord, DecodesWhatTheClientBuilds)
{
    platform::SystemTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 14;
    t.hour = 5;
    t.minute = 6;
    t.second = 7;
    t.milliseconds = 89;
    Record record;
    std::string error;
    // The text holds a newline and a non-ASCII letter so that both must survive encoding and
    // decoding unchanged.
    ASSERT_TRUE(DecodeRecord(CLogClient::BuildRecord(t, L"gui", 20, L"two\nlines \u00e9"), record, error)) << error;
    EXPECT_EQ(record.channel, L"gui");
    EXPECT_EQ(record.level, 20);
    EXPECT_EQ(record.text, L"two\nlines \u00e9");
    Hello hello;
    ASSERT_TRUE(DecodeHello(CLogClient::BuildHello(L"PC", L"P"), hello, error));
    // The millisecond 89 is padded to "089" and level 20 prints as WARNING. The 42 appears in
    // brackets after the hello's second name P, the newline is escaped as backslash-n, and é is
    // written as its UTF-8 bytes C3 A9.
    EXPECT_EQ(FormatRecordLine(record, hello, 42), "2026-12-14 05:06:07.089 P[42] gui WARNING two\\nlines \xC3\xA9");

    Registration reg;
    ASSERT_TRUE(DecodeRegistration(CLogClient::BuildRegistration(7, "m", "r", "w", {"localhost", "a"}), reg, error));
    EXPECT_EQ(reg.processId, 7u);
    EXPECT_EQ(reg.writeEvent, "w");
    EXPECT_EQ(reg.recipients, (std::vector<std::string>{"localhost", "a"}));
}

TEST(LogRecord, MalformedMessagesAreRefused)
{
    platform::SystemTime t;
    const std::string good = CLogClient::BuildRecord(t, L"core", 10, L"text");
    std::string wrongLength = good;
    // Raising the first byte by 2 makes the leading length disagree with the real byte count.
    wrongLength[0] = static_cast<char>(wrongLength[0] + 2);
    std::string unterminated = good.substr(0, good.size() - 2);
    // After the last two bytes are dropped, the first byte is set to the new size so the length
    // agrees and only the cut end is wrong.
    unterminated[0] = static_cast<char>(unterminated.size());
    // The last case is 4 header bytes starting with 0x1C (28) plus 24 bytes of 'A', so its length
    // matches its 28 bytes but its content does not parse.
    const std::string cases[] = {"", std::string(27, '\0'), wrongLength, unterminated,
                                 std::string("\x1C\0\0\0", 4) + std::string(24, '\x41')};
    for (const std::string& bytes : cases) {
        Record record;
        std::string error;
        EXPECT_FALSE(DecodeRecord(bytes, record, error));
        EXPECT_FALSE(error.empty());
    }
    Registration reg;
    std::string error;
    // Seven bytes that end inside the registration's fields.
    EXPECT_FALSE(DecodeRegistration(std::string("\1\0\0\0m\0r", 7), reg, error));
    Hello hello;
    EXPECT_FALSE(DecodeHello("not a hello", hello, error));
}

// Starts the real service program, logs through a client of this process and
// reads what the service wrote.
TEST(LogService, ShowsRecordsOfAClientAndLeavesNothingBehind)
{
    vorn::test::TempFolder runtime, work;
    // The service creates its socket under this folder, and at the end the folder must be empty.
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    const std::string program = std::string(VORN_BIN_DIR) + "/tools/vorn-logservice";
    const std::string output = work.File("log.txt");
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-o"), const_cast<char*>(output.c_str()),
                    nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

    const std::string socket = runtime.File(CLogClient::kMailslotName);
    // Polls every 10 ms, up to 3000 times (30 s), for the socket to appear.
    for (int i = 0; i < 3000 && !platform::PathExists(socket); ++i) platform::SleepMs(10);
    ASSERT_TRUE(platform::PathExists(socket));

    {
        // The inner block ends the client before the output is polled and the service is stopped.
        CLogClient client(L"demo", true);
        ASSERT_TRUE(client.IsEnabled());
        vorn::core::CSubSystemLogClient core(L"core", &client);
        EXPECT_TRUE(core.LogString(CLogClient::Info, L"Startup complete"));
        EXPECT_TRUE(core.LogFormat(CLogClient::Error, L"failed on file %s", L"a.xml"));
        // The game names itself once it has read its settings.
        client.SetProjectName(L"Vorn Demo");
        // Sent after the rename, so the output shows this record under the new name (checked
        // below).
        EXPECT_TRUE(core.LogString(CLogClient::Trace, "last"));
    }
    // The last record is handed over once the service has taken it.
    std::string text;
    // Polls up to 30 s until the record after the rename has reached the output file.
    for (int i = 0; i < 3000 && text.find("last") == std::string::npos; ++i) {
        platform::SleepMs(10);
        text = vorn::test::ReadFileBytes(output);
    }
    // The service is stopped with SIGTERM and must exit normally with status 0.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Unset so that later tests do not inherit the temporary folder.
    unsetenv("XDG_RUNTIME_DIR");

    text = vorn::test::ReadFileBytes(output);
    EXPECT_NE(text.find("demo[" + std::to_string(getpid()) + "] on "), std::string::npos) << text;
    EXPECT_NE(text.find(" core INFO Startup complete\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" core ERROR failed on file a.xml\n"), std::string::npos) << text;
    const std::string pidText = std::to_string(getpid());
    EXPECT_NE(text.find("(demo[" + pidText + "] is now Vorn Demo)\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" Vorn Demo[" + pidText + "] core TRACE last\n"), std::string::npos) << text;
    // Records sent before the rename keep the first name.
    EXPECT_NE(text.find(" demo[" + pidText + "] core INFO Startup complete\n"), std::string::npos) << text;

    // Entries starting with '.' are skipped. Any other name left behind fails the test and is
    // printed.
    DIR* d = opendir(runtime.Path().c_str());
    std::vector<std::string> left;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') left.push_back(e->d_name);
    closedir(d);
    EXPECT_TRUE(left.empty()) << left.front();
}

namespace {

// A client that plays by the protocol until it cuts one of its own objects
// short, which the service must survive.
class RogueClient {
public:
    // Each value also indexes m_Names and m_Fds, so the order must match the one in Register.
    enum Cut { Block, ReadEvent, WriteEvent };

    ~RogueClient()
    {
        for (int fd : m_Fds)
            if (fd >= 0) close(fd);
    }

    // Creates the block and both events under names built from a fresh GUID, then registers over
    // the datagram socket. The hello is sent as the first payload through the block. Returns false
    // at the first step that fails.
    bool Register(const std::string& socket)
    {
        std::string uuid;
        if (!platform::CreateGuidText(uuid)) return false;
        m_Names[Block] = uuid + "_file";
        m_Names[ReadEvent] = uuid + "_readevent";
        m_Names[WriteEvent] = uuid + "_writeevent";
        if (!m_Block.Create(m_Names[Block], CLogClient::kSharedSize) ||
            !m_ReadEvent.Create(m_Names[ReadEvent], false) || !m_WriteEvent.Create(m_Names[WriteEvent], true))
            return false;
        // Kept open: the service removes the names once it holds the objects.
        for (int k = 0; k < 3; ++k) {
            // These separate descriptors let SendCut truncate an object even after its name has
            // been removed.
            m_Fds[k] = open(platform::ObjectPath(m_Names[k]).c_str(), O_RDWR | O_CLOEXEC);
            if (m_Fds[k] < 0) return false;
        }
        const std::string datagram = CLogClient::BuildRegistration(
            static_cast<uint32_t>(getpid()), m_Names[Block], m_Names[ReadEvent], m_Names[WriteEvent], {"localhost"});
        // The hello is written only after the registration, and only once the service has set the
        // write event.
        return platform::SendDatagram(socket, datagram.data(), datagram.size()) &&
               Send(CLogClient::BuildHello(L"PC", L"rogue"));
    }

    // Hands a record over, cutting the given object short on the way.
    bool SendCut(Cut cut)
    {
        // Waits up to 5 s for the service to allow a write.
        if (!m_WriteEvent.Wait(5000)) return false;
        // When the read event itself is cut, no record is written and the event is not set (see
        // below).
        if (cut != ReadEvent) Put(CLogClient::BuildRecord(platform::SystemTime(), L"core", 10, L"cut"));
        // Truncating the chosen object's file to zero bytes is what the service must detect and
        // survive.
        if (ftruncate(m_Fds[cut], 0) != 0) return false;
        if (cut != ReadEvent) m_ReadEvent.Set();
        return true;
    }

private:
    bool Send(const std::string& payload)
    {
        if (!m_WriteEvent.Wait(5000)) return false;
        Put(payload);
        m_ReadEvent.Set();
        return true;
    }

    // Writes a 4-byte little-endian length, then the payload. For example, 300 becomes bytes 2C 01
    // 00 00.
    void Put(const std::string& payload)
    {
        const uint32_t length = static_cast<uint32_t>(payload.size());
        for (int k = 0; k < 4; ++k) m_Block.Data()[k] = static_cast<unsigned char>(length >> (8 * k));
        std::copy(payload.begin(), payload.end(), m_Block.Data() + 4);
    }

    std::string m_Names[3];
    // -1 marks a descriptor that was never opened, so the destructor skips it.
    int m_Fds[3] = {-1, -1, -1};
    platform::SharedMemory m_Block;
    platform::NamedEvent m_ReadEvent;
    platform::NamedEvent m_WriteEvent;
};

// Reads the service's output until it holds the text (at most 30 s: a loaded machine starts the service slowly).
bool WaitForText(const std::string& output, const std::string& text)
{
    // 3000 polls at 10 ms each make the 30 s limit.
    for (int i = 0; i < 3000; ++i) {
        if (vorn::test::ReadFileBytes(output).find(text) != std::string::npos) return true;
        platform::SleepMs(10);
    }
    return false;
}

}  // namespace

TEST(LogService, SurvivesClientsThatCutTheirObjectsShort)
{
    vorn::test::TempFolder runtime, work;
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    const std::string program = std::string(VORN_BIN_DIR) + "/tools/vorn-logservice";
    const std::string output = work.File("log.txt");
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-o"), const_cast<char*>(output.c_str()),
                    nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    const std::string socket = runtime.File(CLogClient::kMailslotName);
    for (int i = 0; i < 3000 && !platform::PathExists(socket); ++i) platform::SleepMs(10);
    ASSERT_TRUE(platform::PathExists(socket));

    // Each drop message names this test process, because the rogue registers with getpid().
    const std::string self = "process " + std::to_string(getpid()) + ": ";
    const struct {
        RogueClient::Cut cut;
        std::string dropped;
    } cases[] = {
        {RogueClient::Block, "(dropped " + self + "its shared block was cut short)"},
        {RogueClient::ReadEvent, "(dropped " + self + "its read event was cut short)"},
        // The record taken as the write event broke is still shown.
        {RogueClient::WriteEvent, " core INFO cut\n(dropped " + self + "its write event was cut short)"},
    };
    // A new rogue is made for each case, but all cases share one service process.
    for (const auto& c : cases) {
        RogueClient rogue;
        ASSERT_TRUE(rogue.Register(socket));
        ASSERT_TRUE(rogue.SendCut(c.cut));
        EXPECT_TRUE(WaitForText(output, c.dropped)) << c.dropped << "\n" << vorn::test::ReadFileBytes(output);
        // With WNOHANG, waitpid returns 0 while the child is still running.
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the service died";
    }

    // Everybody else still logs.
    {
        CLogClient client(L"demo", true);
        ASSERT_TRUE(client.IsEnabled());
        // After three clients have been dropped, an ordinary client must still be served.
        EXPECT_TRUE(vorn::core::CSubSystemLogClient(L"core", &client).LogString(CLogClient::Info, L"still here"));
    }
    EXPECT_TRUE(WaitForText(output, " core INFO still here\n")) << vorn::test::ReadFileBytes(output);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    unsetenv("XDG_RUNTIME_DIR");
}
