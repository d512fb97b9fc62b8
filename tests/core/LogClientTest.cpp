/*
 * Tests a logging client that registers with a service over a datagram socket in the runtime
 * folder, then hands each message over through a shared memory block guarded by a pair of named
 * events. The fixture gives each test its own runtime and working folder. FakeService plays the
 * service side: it reads the names in the registration datagram, opens those objects and takes
 * messages one at a time. The wire builders are checked byte for byte, then the hand-over and the
 * project greetings. Failure paths must leave logging off with no output or leftover files, and
 * the observer hook is checked last.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>
#include <thread>

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/DatagramSocket.h"
#include "platform/system/Folders.h"
#include "platform/system/NamedEvent.h"
#include "platform/system/SharedMemory.h"
#include "platform/system/Text.h"
#include "tests/support/TempFolder.h"

using vorn::core::CLogClient;
using vorn::core::CSubSystemLogClient;

namespace {

// Builds the little-endian 32-bit word at offset at from its highest byte down, so bytes 26 00 00
// 00 give 38; four bytes must follow at.
uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(b[at + k]);
    return v;
}

// Decodes NUL-terminated UTF-16LE from at and leaves at just past the terminator, so the next
// field can be read from there; without a terminator it stops at the buffer's end, leaving an odd
// last byte unread.
std::wstring Utf16At(const std::string& b, size_t& at)
{
    std::u16string units;
    while (at + 1 < b.size()) {
        const char16_t u =
            static_cast<char16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
        at += 2;
        if (u == 0) break;
        units.push_back(u);
    }
    return platform::Utf16ToWide(units);
}

// Gives the names in the folder other than "." and "..", in readdir order; a folder that can't be
// opened gives an empty list.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    if (d) closedir(d);
    return names;
}

// Runs the client side in a private runtime and working folder.
class LogClientTest : public ::testing::Test {
protected:
    // XDG_RUNTIME_DIR points at the private runtime folder, where the client puts its socket path
    // and named objects; the working folder is where the tests write "log.ini" for the client to
    // find.
    void SetUp() override
    {
        m_OldCwd = platform::CurrentFolder();
        setenv("XDG_RUNTIME_DIR", m_Runtime.Path().c_str(), 1);
        ASSERT_TRUE(platform::SetCurrentFolder(m_Work.Path()));
    }
    // Puts the folder and environment back so later tests see neither the temp folders nor the
    // override.
    void TearDown() override
    {
        platform::SetCurrentFolder(m_OldCwd);
        unsetenv("XDG_RUNTIME_DIR");
    }
    // The path the fake service binds, so the client's registration datagram reaches it.
    std::string SocketPath() const { return m_Runtime.File(CLogClient::kMailslotName); }

    vorn::test::TempFolder m_Runtime;
    vorn::test::TempFolder m_Work;
    std::string m_OldCwd;
};

// The service's side of the hand-over, in-process.
struct FakeService {
    platform::SharedMemory block;
    platform::NamedEvent readEvent, writeEvent;

    // The registration datagram holds a 4-byte process id, then three NUL-terminated names: shared
    // memory, read event and write event, opened in that order. A string built from c_str() stops
    // at its NUL. The && chain skips the later opens once one fails.
    bool Open(const std::string& datagram)
    {
        size_t at = 4;
        std::string names[3];
        for (std::string& n : names) {
            n = datagram.c_str() + at;
            at += n.size() + 1;
        }
        return block.Open(names[0]) && readEvent.Open(names[1]) && writeEvent.Open(names[2]);
    }
    // Takes the next message: its payload, with the length word checked.
    bool Take(std::string& payload, uint32_t timeoutMs = 2000)
    {
        // The client sets the read event once a message is in the block; false means none came
        // within the timeout.
        if (!readEvent.Wait(timeoutMs)) return false;
        const std::string raw(reinterpret_cast<const char*>(block.Data()), 8);
        const uint32_t length = U32(raw, 0);
        // The block starts with a length word and the payload follows at offset 4; a length above
        // kMaxPayload copies only kMaxPayload bytes.
        payload.assign(reinterpret_cast<const char*>(block.Data()) + 4,
                       std::min<size_t>(length, CLogClient::kMaxPayload));
        // Setting the write event frees the block for the client's next message; left unset, the
        // client's next send waits until its timeout.
        writeEvent.Set();
        return true;
    }
};

}  // namespace

TEST_F(LogClientTest, WireFormats)
{
    // Process id least significant byte first, then the three names and each recipient
    // NUL-terminated, and one more NUL ending the list: 4 + 2 + 2 + 2 + 10 + 2 + 2 + 1 = 25 bytes.
    const std::string datagram = CLogClient::BuildRegistration(0x01020304, "m", "r", "w", {"localhost", "a", "b"});
    EXPECT_EQ(datagram, std::string("\x04\x03\x02\x01m\0r\0w\0localhost\0a\0b\0\0", 25));

    std::string hello;
    // The magic text, computer name and project name each end in a NUL unit, followed by one more
    // NUL unit, so the 14 bytes after "vornlog1" are 2 + 4 + 2 + 2 + 2 + 2.
    platform::AppendUtf16Le(hello, L"vornlog1");
    hello += std::string("\0\0P\0C\0\0\0P\0\0\0\0\0", 14);
    EXPECT_EQ(CLogClient::BuildHello(L"PC", L"P"), hello);

    platform::SystemTime t;
    t.year = 2026;
    t.month = 12;
    t.dayOfWeek = 1;
    t.day = 14;
    t.hour = 5;
    t.minute = 6;
    t.second = 7;
    t.milliseconds = 890;
    const std::string record = CLogClient::BuildRecord(t, L"gui", 20, L"ok");
    // A record is a length word, 16 bytes of time fields, channel, level word and text: 4 + 16 + 8
    // for "gui" and its NUL + 4 + 6 for "ok" and its NUL = 38, and the length word counts itself.
    ASSERT_EQ(record.size(), 38u);
    EXPECT_EQ(U32(record, 0), 38u);
    EXPECT_EQ(record.substr(4, 16), std::string("\xEA\x07\x0C\0\x01\0\x0E\0\x05\0\x06\0\x07\0\x7A\x03", 16));
    size_t at = 20;
    EXPECT_EQ(Utf16At(record, at), L"gui");
    EXPECT_EQ(U32(record, at), 20u);
    at += 4;
    EXPECT_EQ(Utf16At(record, at), L"ok");
    EXPECT_EQ(at, record.size());

    // Too long for one message: cut at a character boundary, length word exact.
    const std::wstring huge = std::wstring(40000, L'x') + std::wstring(1, wchar_t(0x1F600)) + std::wstring(10, L'y');
    // The text alone is over 80000 bytes of UTF-16, so the record must be cut; the checks need it
    // within kMaxPayload, its length word equal to its size, and the text still ending in a NUL
    // unit.
    const std::string cut = CLogClient::BuildRecord(t, L"lua", 30, huge);
    EXPECT_LE(cut.size(), CLogClient::kMaxPayload);
    EXPECT_EQ(U32(cut, 0), cut.size());
    EXPECT_EQ(cut.substr(cut.size() - 2), std::string("\0\0", 2));
}

TEST_F(LogClientTest, RegistersWithIniRecipientsAndHandsOverRecords)
{
    // The ini's project replaces the constructor's name, and its recipients follow "localhost" in
    // the registration.
    m_Work.Write("log.ini", "[general]\nproject=Demo\nrecepient=a,b\n");
    platform::DatagramReceiver service;
    ASSERT_TRUE(service.Bind(SocketPath()));

    // With true the client registers at once, so the datagram is already waiting before any log
    // call.
    CLogClient client(L"untitled_project", true);
    ASSERT_TRUE(client.IsEnabled());
    EXPECT_EQ(client.GetProjectName(), L"Demo");
    platform::DatagramReceiver::Datagram datagram;
    ASSERT_TRUE(service.Receive(datagram, 2000));
    // The datagram must carry this process's id and the names of the objects this client created.
    EXPECT_EQ(datagram.bytes, CLogClient::BuildRegistration(platform::ProcessId(), client.GetSharedMemoryName(),
                                                            client.GetReadEventName(), client.GetWriteEventName(),
                                                            {"localhost", "a", "b"}));
    EXPECT_EQ(datagram.senderPid, platform::ProcessId());

    FakeService fake;
    ASSERT_TRUE(fake.Open(datagram.bytes));
    std::string payload;
    ASSERT_TRUE(fake.Take(payload));
    // The first message after the service opens the objects is the hello, with the ini's project
    // name.
    EXPECT_EQ(payload, CLogClient::BuildHello(client.GetComputerName(), L"Demo"));

    CSubSystemLogClient channel(L"gui", &client);
    // The reader runs alongside because the second send waits for the write event that only Take
    // sets.
    std::thread reader([&] {
        std::string p;
        ASSERT_TRUE(fake.Take(p));
        ASSERT_EQ(p.size(), 38u);
        size_t at = 20;
        EXPECT_EQ(Utf16At(p, at), L"gui");
        EXPECT_EQ(U32(p, at), 20u);
        at += 4;
        EXPECT_EQ(Utf16At(p, at), L"ok");
        ASSERT_TRUE(fake.Take(p));
        // The second record's text starts at 20 + 2 × 3 for "gui" + 2 for its NUL + 4 for the
        // level word = 32.
        at = 26 + 2 * 3;
        EXPECT_EQ(Utf16At(p, at), L"n=7 \u00e9");
    });
    EXPECT_TRUE(channel.LogString(CLogClient::Warning, "ok"));
    EXPECT_TRUE(channel.LogFormat(CLogClient::Info, L"n=%d %s", 7, L"\u00e9"));
    reader.join();

    // Once the service answered, the named objects are gone from the folder.
    EXPECT_EQ(Entries(m_Runtime.Path()), std::vector<std::string>{CLogClient::kMailslotName});
}

TEST_F(LogClientTest, ANamedProjectGreetsTheServiceAgainUnlessTheIniNamedIt)
{
    platform::DatagramReceiver service;
    ASSERT_TRUE(service.Bind(SocketPath()));
    CLogClient client(L"untitled_project", true);
    ASSERT_TRUE(client.IsEnabled());
    platform::DatagramReceiver::Datagram datagram;
    ASSERT_TRUE(service.Receive(datagram, 2000));
    FakeService fake;
    ASSERT_TRUE(fake.Open(datagram.bytes));
    std::string payload;
    ASSERT_TRUE(fake.Take(payload));
    EXPECT_EQ(payload, CLogClient::BuildHello(client.GetComputerName(), L"untitled_project"));

    // A new name on a connected client sends a fresh hello.
    client.SetProjectName(L"Vorn Demo");
    EXPECT_EQ(client.GetProjectName(), L"Vorn Demo");
    ASSERT_TRUE(fake.Take(payload));
    EXPECT_EQ(payload, CLogClient::BuildHello(client.GetComputerName(), L"Vorn Demo"));
    // The same name, or none, says nothing more.
    client.SetProjectName(L"Vorn Demo");
    client.SetProjectName(L"");
    // A short wait is enough: the expectation is that no message arrives at all.
    EXPECT_FALSE(fake.Take(payload, 100));

    // A client not connected only keeps the name; "log.ini" has the last word.
    CLogClient silent(L"untitled_project", false);
    silent.SetProjectName(L"Vorn Demo");
    EXPECT_EQ(silent.GetProjectName(), L"Vorn Demo");
    m_Work.Write("log.ini", "[general]\nproject=Chosen\n");
    CLogClient chosen(L"untitled_project", false);
    chosen.SetProjectName(L"Vorn Demo");
    EXPECT_EQ(chosen.GetProjectName(), L"Chosen");
}

TEST_F(LogClientTest, NoServiceMeansSilentlyOff)
{
    // Nothing is bound at the socket path, so registration fails and the client stays off.
    CLogClient client(L"p", true);
    EXPECT_FALSE(client.IsEnabled());
    CSubSystemLogClient channel(L"core", &client);
    EXPECT_FALSE(channel.LogString(CLogClient::Error, L"lost"));
    // A channel without a client refuses every message too.
    EXPECT_FALSE(CSubSystemLogClient(L"core", nullptr).LogString(0, "x"));
    // The failed registration leaves no socket or named object behind in the runtime folder.
    EXPECT_TRUE(Entries(m_Runtime.Path()).empty());
}

TEST_F(LogClientTest, StaleSocketOfAKilledServiceMeansSilentlyOff)
{
    // A service that died leaves its socket file with nobody bound to it.
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SocketPath();
    // sun_path needs room for the path and its NUL, which the zeroed address supplies.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // Binding creates the socket file; closing the descriptor leaves that file with nobody
    // receiving on it.
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);

    ::testing::internal::CaptureStdout();
    // Starts true so the check below shows the client really reported itself off.
    bool enabled = true;
    {
        CLogClient client(L"p", true);
        enabled = client.IsEnabled();
        CSubSystemLogClient channel(L"core", &client);
        EXPECT_FALSE(channel.LogString(CLogClient::Error, L"lost"));
    }
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(enabled);
    // The stale socket file stays as it was with nothing added beside it, and the working folder
    // stays empty.
    EXPECT_EQ(Entries(m_Runtime.Path()), std::vector<std::string>{CLogClient::kMailslotName});
    EXPECT_TRUE(Entries(m_Work.Path()).empty());
}

TEST_F(LogClientTest, NoRuntimeFolderMeansSilentlyOff)
{
    unsetenv("XDG_RUNTIME_DIR");
    // Copied at once, since the pointer from getenv may not survive the setenv below.
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    // A TMPDIR that doesn't exist leaves the client no runtime folder to fall back on.
    setenv("TMPDIR", m_Work.File("missing").c_str(), 1);
    ::testing::internal::CaptureStdout();
    bool enabled = true;
    {
        CLogClient client(L"p", true);
        enabled = client.IsEnabled();
    }
    std::fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // TMPDIR goes back to its old value, or is unset if it had none, before any expectation is
    // checked.
    if (previous) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(output, "");
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(Entries(m_Work.Path()).empty());
}

TEST_F(LogClientTest, StalledServiceTurnsLoggingOffForGood)
{
    platform::DatagramReceiver service;
    ASSERT_TRUE(service.Bind(SocketPath()));
    CLogClient client(L"p", true);
    ASSERT_TRUE(client.IsEnabled());
    // A short timeout keeps the stall quick.
    client.SetSendTimeoutMs(100);
    platform::DatagramReceiver::Datagram datagram;
    ASSERT_TRUE(service.Receive(datagram, 2000));
    FakeService fake;
    // The fake opens the objects but never takes the hello, so the block stays full.
    ASSERT_TRUE(fake.Open(datagram.bytes));

    // The hello sits unread: the next send times out and logging stops.
    CSubSystemLogClient channel(L"misc", &client);
    EXPECT_FALSE(channel.LogString(0, "first"));
    EXPECT_FALSE(client.IsEnabled());
    std::string payload;
    // Taking the hello frees the block, yet the client stays off.
    ASSERT_TRUE(fake.Take(payload));  // the service comes back
    EXPECT_FALSE(channel.LogString(0, "second"));
    // One entry remains in the runtime folder, the one the service's socket path names.
    EXPECT_EQ(Entries(m_Runtime.Path()).size(), 1u);
}

TEST_F(LogClientTest, ObserverSeesRecordsEvenWhenOff)
{
    // The client isn't connected, yet the observer still gets each record's channel, level and
    // formatted text.
    CLogClient client(L"p", false);
    std::vector<std::wstring> seen;
    client.SetObserver([&](const std::wstring& channel, int level, const std::wstring& text) {
        seen.push_back(channel + L":" + std::to_wstring(level) + L":" + text);
    });
    CSubSystemLogClient(L"core", &client).LogFormat(10, "%s %d", "started", 3);
    // Clearing the observer with nullptr stops further calls, so "unseen" must not appear.
    client.SetObserver(nullptr);
    CSubSystemLogClient(L"core", &client).LogString(10, "unseen");
    EXPECT_EQ(seen, std::vector<std::wstring>{L"core:10:started 3"});
}
