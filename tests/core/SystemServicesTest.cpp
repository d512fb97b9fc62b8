#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/SystemServices.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/TempFolder.h"

using namespace vorn::misc;
using vorn::test::FifoWatchdog;
using vorn::test::ReadFileBytes;
using vorn::test::TempFolder;

namespace {

std::wstring W(const std::string& utf8)
{
    return platform::Utf8ToWide(utf8);
}

// Sets an environment variable (nullopt: unsets it) for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_Name(name)
    {
        if (const char* old = std::getenv(name)) m_Old = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_Old) setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};

class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& path) : m_Old(platform::CurrentFolder())
    {
        EXPECT_TRUE(platform::SetCurrentFolder(path));
    }
    ~ScopedCurrentFolder() { platform::SetCurrentFolder(m_Old); }

private:
    std::string m_Old;
};

// Files may not grow beyond the limit while it lives, so writes fail.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        m_OldSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit limit = m_Old;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldSignal);
    }

private:
    rlimit m_Old{};
    void (*m_OldSignal)(int);
};

// Bytes zlib cannot shrink, so compressed files stay large too.
std::string NoiseBytes(size_t size)
{
    std::string out(size, '\0');
    uint32_t state = 12345;
    for (char& c : out) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// A home, data folder and current folder of their own, inside a temp folder.
class DeleteTest : public ::testing::Test {
protected:
    TempFolder m_Tmp;
    std::string m_Home = m_Tmp.Path() + "/home";
    std::string m_Data = m_Home + "/data";
    std::string m_Game = m_Home + "/game";
    bool m_Made = platform::MakeFolders(m_Data) && platform::MakeFolders(m_Game);
    ScopedEnv m_HomeEnv{"HOME", m_Home};
    ScopedEnv m_DataEnv{"XDG_DATA_HOME", m_Data};
    ScopedCurrentFolder m_Current{m_Game};
};

}  // namespace

TEST(SystemServices, OSVersionTable)
{
    struct Case {
        int32_t platformId;
        uint32_t major, minor;
        int32_t code;
    } cases[] = {
        {kPlatformWin32s, 3, 10, 1},
        {kPlatformWindows, 4, 0, 2},
        {kPlatformWindows, 4, 10, 3},
        {kPlatformWindows, 4, 90, 4},
        {kPlatformWindows, 4, 5, 0},
        {kPlatformWindows, 5, 0, 0},
        {kPlatformNT, 3, 51, 5},
        {kPlatformNT, 4, 0, 5},
        {kPlatformNT, 5, 0, 6},
        {kPlatformNT, 5, 1, 7},
        {kPlatformNT, 5, 2, 8},
        {kPlatformNT, 5, 3, 0},
        {kPlatformNT, 6, 0, 9},
        {kPlatformNT, 6, 1, 10},
        {kPlatformNT, 6, 3, 10},
        {kPlatformNT, 10, 0, 10},
        {3, 10, 0, 0},
        {-1, 6, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OSVersionCode(c.platformId, c.major, c.minor), c.code)
            << c.platformId << " " << c.major << "." << c.minor;

    EXPECT_EQ(ServicePackNumber(L"Service Pack 2"), 2);
    EXPECT_EQ(ServicePackNumber(L"Service Pack 12a"), 12);
    EXPECT_EQ(ServicePackNumber(L"ServicePack3"), 3);  // a format blank matches no blank too
    EXPECT_EQ(ServicePackNumber(L""), 0);
    EXPECT_EQ(ServicePackNumber(L"Service Pack"), 0);
    EXPECT_EQ(ServicePackNumber(L"Service Pack x"), 0);
    EXPECT_EQ(ServicePackNumber(L" Service Pack 1"), 0);
    EXPECT_EQ(ServicePackNumber(L"Service Pack 99999999999"), INT32_MAX);

    EXPECT_EQ(GetOSVersion(), std::make_pair(10, 0));
}

TEST(SystemServices, FileCrc)
{
    TempFolder tmp;
    EXPECT_EQ(static_cast<uint32_t>(CalcFileCRC(W(tmp.Write("digits.txt", "123456789")))), 0x2DFD2D88u);
    EXPECT_EQ(CalcFileCRC(W(tmp.Write("empty", ""))), 0);
    EXPECT_EQ(CalcFileCRC(W(tmp.File("missing"))), -1);
    EXPECT_EQ(CalcFileCRC(W(tmp.Path())), -1);

    // Every byte value, against the bit-by-bit form of the same checksum.
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    uint32_t expected = 0;
    for (unsigned char byte : all) {
        expected ^= byte;
        for (int bit = 0; bit < 8; ++bit) expected = (expected & 1) ? 0xEDB88320u ^ (expected >> 1) : expected >> 1;
    }
    EXPECT_EQ(static_cast<uint32_t>(CalcFileCRC(W(tmp.Write("Sub/All.bin", all)))), expected);
    // Windows-style separators and other case still find the file.
    EXPECT_EQ(static_cast<uint32_t>(CalcFileCRC(W(tmp.Path() + "\\sub\\all.BIN"))), expected);
    // A file of many read blocks sums up as one piece.
    std::string many;
    for (int i = 0; i < 1000; ++i) many += all;
    for (unsigned char byte : many.substr(all.size())) {
        expected ^= byte;
        for (int bit = 0; bit < 8; ++bit) expected = (expected & 1) ? 0xEDB88320u ^ (expected >> 1) : expected >> 1;
    }
    EXPECT_EQ(static_cast<uint32_t>(CalcFileCRC(W(tmp.Write("many.bin", many)))), expected);
}

TEST(SystemServices, CurrentDirectoryIsSetAndReadWhole)
{
    TempFolder tmp;
    const std::wstring start = GetCurrentDirectory();
    ASSERT_FALSE(start.empty());
    // Longer than the 259 characters of a classic path buffer.
    const std::string deep = tmp.File(std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(30, 'c'));
    tmp.Write(deep.substr(tmp.Path().size() + 1) + "/file", "x");
    EXPECT_TRUE(SetCurrentDirectory(W(deep)));
    const std::wstring inside = GetCurrentDirectory();
    EXPECT_TRUE(SetCurrentDirectory(start));
    EXPECT_EQ(inside, W(platform::CanonicalPath(deep)));
    EXPECT_GT(inside.size(), 259u);
    EXPECT_EQ(GetCurrentDirectory(), start);
    EXPECT_FALSE(SetCurrentDirectory(W(tmp.File("missing"))));
    EXPECT_FALSE(SetCurrentDirectory(L""));
    EXPECT_EQ(GetCurrentDirectory(), start);
}

TEST(SystemServices, AppendPathJoinsThenCanonicalises)
{
    struct Case {
        const wchar_t* base;
        const wchar_t* part;
        const wchar_t* joined;
    } cases[] = {
        {L"a", L"b", L"a/b"},
        {L"a\\b", L"c\\d.xml", L"a/b/c/d.xml"},
        {L"a/", L"b", L"a/b"},
        {L"a", L"", L"a"},
        {L"", L"b", L"b"},
        {L"", L"", L""},
        {L"/data", L"saves", L"/data/saves"},
        // ".." takes back the component before it, "." is dropped.
        {L"a\\b", L"..\\c", L"a/c"},
        {L"a/b", L"../../c", L"c"},
        {L"/data/x", L"../saves", L"/data/saves"},
        {L"a/./b", L"./c/.", L"a/b/c"},
        {L"a/b", L"..", L"a"},
        {L"a", L"..", L"."},
        {L"a/..", L"b/../c", L"c"},
        {L"a/b..", L"..c/d", L"a/b../..c/d"},  // dots inside names are names
        // Never above the root, and never above the start of a relative path.
        {L"/", L"..", L"/"},
        {L"/a", L"../../../b", L"/b"},
        {L"a", L"../../b", L"b"},
        {L"", L"../x", L"x"},
        // Separators leading the part do not make it absolute; runs of them
        // and mixed kinds collapse into one "/"; a trailing one stays.
        {L"a", L"\\b", L"a/b"},
        {L"a", L"/b", L"a/b"},
        {L"/data", L"//etc/passwd", L"/data/etc/passwd"},
        {L"a\\/b", L"c//\\d", L"a/b/c/d"},
        {L"a/", L"b\\", L"a/b/"},
        {L"a/b/", L"", L"a/b/"},
        {L"a/b", L"c/../", L"a/b/"},
        {L"//a", L"b", L"/a/b"},
        // No drive letters here: "C:" is an ordinary name.
        {L"a", L"C:\\x", L"a/C:/x"},
        {L"C:\\games", L"..\\..\\x", L"x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppendPath(c.base, c.part), c.joined)
            << platform::WideToUtf8(c.base) << " + " << platform::WideToUtf8(c.part);

    // At most 511 characters; a longer result is no path at all.
    const std::wstring base = L"/" + std::wstring(500, L'b');
    EXPECT_EQ(AppendPath(base, std::wstring(9, L'p')).size(), 511u);
    EXPECT_EQ(AppendPath(base, std::wstring(10, L'p')), L"");
    EXPECT_EQ(AppendPath(base, std::wstring(10, L'p') + L"/.."), base);
}

TEST(SystemServices, PathsAndExistence)
{
    TempFolder tmp;
    tmp.Write("Saves/Profile.xml", "x");
    EXPECT_TRUE(CheckExistPath(W(tmp.Path() + "\\saves\\profile.xml")));
    EXPECT_TRUE(CheckExistPath(W(tmp.Path() + "/Saves")));
    EXPECT_FALSE(CheckExistPath(W(tmp.Path() + "/none")));
    EXPECT_FALSE(CheckExistPath(L""));
}

TEST(SystemServices, WriteFileTextForms)
{
    TempFolder tmp;
    const std::string path = tmp.File("text.txt");
    ASSERT_TRUE(WriteFile(W(path), L"A\u00e9", false, true));
    EXPECT_EQ(ReadFileBytes(path), std::string("\xFF\xFE"
                                               "A\0\xE9\0",
                                               6));
    ASSERT_TRUE(WriteFile(W(path), L"B", true, true));
    EXPECT_EQ(ReadFileBytes(path), std::string("\xFF\xFE"
                                               "A\0\xE9\0"
                                               "B\0",
                                               8));
    // Appending to a file that is not there yet still writes no byte-order mark.
    ASSERT_TRUE(WriteFile(W(tmp.File("new.txt")), L"C", true, true));
    EXPECT_EQ(ReadFileBytes(tmp.File("new.txt")), std::string("C\0", 2));

    ASSERT_TRUE(WriteFile(W(path), L"a\nb\u00e9", false, false));
    EXPECT_EQ(ReadFileBytes(path), "a\nb\xC3\xA9");
    ASSERT_TRUE(WriteFile(W(path), L"\nz", true, false));
    EXPECT_EQ(ReadFileBytes(path), "a\nb\xC3\xA9\nz");
    EXPECT_EQ(ModeOf(path), 0600u);

    EXPECT_FALSE(WriteFile(W(tmp.Path()), L"x", false, false));  // a folder cannot be opened as a file
}

TEST(SystemServices, WriteFileBytesAndFolders)
{
    TempFolder tmp;
    const std::string bytes("a\0b\r\n", 5);
    ASSERT_TRUE(WriteFile(W(tmp.Path() + "\\new\\deeper/file.bin"), bytes.data(), bytes.size(), false));
    EXPECT_EQ(ReadFileBytes(tmp.File("new/deeper/file.bin")), bytes);
    EXPECT_EQ(ModeOf(tmp.File("new")), 0700u);
    ASSERT_TRUE(WriteFile(W(tmp.File("new/deeper/file.bin")), "xy", 2, true));
    EXPECT_EQ(ReadFileBytes(tmp.File("new/deeper/file.bin")), bytes + "xy");

    TempFolder cwd;
    ScopedCurrentFolder current(cwd.Path());
    ASSERT_TRUE(WriteFile(L"plain.txt", "p", 1, false));
    EXPECT_EQ(platform::ListFolder(cwd.Path() + "/*").size(), 1u);  // no folder was made
    EXPECT_EQ(ReadFileBytes(cwd.File("plain.txt")), "p");
    CreatePathFolders(L"rel\\dir\\f.txt");
    EXPECT_TRUE(platform::IsDirectory(cwd.File("rel/dir")));
    EXPECT_FALSE(platform::PathExists(cwd.File("rel/dir/f.txt")));
}

TEST(SystemServices, GzipRoundTrip)
{
    TempFolder tmp;
    std::string compressible;
    for (int i = 0; i < 5000; ++i) compressible += "line " + std::to_string(i) + "\n";
    const std::pair<const char*, std::string> sources[] = {
        {"empty", ""}, {"small", "hello, gzip"}, {"noise", NoiseBytes(100000)}, {"text", compressible}};
    for (const auto& [name, bytes] : sources) {
        const std::string source = tmp.Write(name, bytes);
        const std::string packed = source + ".gz";
        const std::string unpacked = source + ".out";
        ASSERT_TRUE(Compress(W(source), W(packed))) << name;
        const std::string gz = ReadFileBytes(packed);
        ASSERT_GE(gz.size(), 18u) << name;
        EXPECT_EQ(gz.substr(0, 3), "\x1F\x8B\x08") << name;
        ASSERT_TRUE(Uncompress(W(packed), W(unpacked))) << name;
        EXPECT_EQ(ReadFileBytes(unpacked), bytes) << name;
    }
    EXPECT_LT(ReadFileBytes(tmp.File("text.gz")).size(), compressible.size() / 3);

    EXPECT_FALSE(Compress(W(tmp.File("missing")), W(tmp.File("missing.gz"))));
    EXPECT_FALSE(platform::PathExists(tmp.File("missing.gz")));
    EXPECT_FALSE(Uncompress(W(tmp.File("missing.gz")), W(tmp.File("missing.out"))));
    EXPECT_FALSE(platform::PathExists(tmp.File("missing.out")));
}

TEST(SystemServices, BadGzipInputFailsWithoutLeftovers)
{
    TempFolder tmp;
    const std::string source = tmp.Write("source", NoiseBytes(100000));
    ASSERT_TRUE(Compress(W(source), W(tmp.File("good.gz"))));
    const std::string good = ReadFileBytes(tmp.File("good.gz"));
    std::string corrupt = good;
    corrupt[good.size() / 2] ^= 0x55;
    std::string badCheck = good;
    badCheck[good.size() - 6] ^= 0x01;  // the stored CRC of the data
    const std::pair<const char*, std::string> inputs[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"no trailer", good.substr(0, good.size() - 8)},
        {"corrupt", corrupt},
        {"bad check", badCheck},
        {"header only", good.substr(0, 10)},
        {"empty", ""},
        {"plain", "not gzip at all"},
    };
    for (const auto& [name, bytes] : inputs) {
        const std::string input = tmp.Write(std::string(name) + ".gz", bytes);
        const std::string target = tmp.File(std::string(name) + ".out");
        EXPECT_FALSE(Uncompress(W(input), W(target))) << name;
        EXPECT_FALSE(platform::EntryExists(target)) << name;
    }
}

TEST(SystemServices, FailedWritesLeaveNoPartialFiles)
{
    TempFolder tmp;
    const std::string noise = NoiseBytes(100000);
    const std::string source = tmp.Write("source", noise);
    ASSERT_TRUE(Compress(W(source), W(tmp.File("source.gz"))));
    const std::string old(100, 'o');
    const std::string appended = tmp.Write("appended", old);

    ScopedFileSizeLimit limit(16384);
    EXPECT_FALSE(WriteFile(W(tmp.File("new.bin")), noise.data(), noise.size(), false));
    EXPECT_FALSE(platform::EntryExists(tmp.File("new.bin")));
    EXPECT_FALSE(WriteFile(W(appended), noise.data(), noise.size(), true));
    EXPECT_EQ(ReadFileBytes(appended), old);  // cut back, not removed
    EXPECT_FALSE(WriteFile(W(tmp.File("new.txt")), std::wstring(20000, L'w'), false, true));
    EXPECT_FALSE(platform::EntryExists(tmp.File("new.txt")));
    EXPECT_FALSE(Compress(W(source), W(tmp.File("again.gz"))));
    EXPECT_FALSE(platform::EntryExists(tmp.File("again.gz")));
    EXPECT_FALSE(Uncompress(W(tmp.File("source.gz")), W(tmp.File("source.out"))));
    EXPECT_FALSE(platform::EntryExists(tmp.File("source.out")));
}

TEST(SystemServices, GzipRefusesItsOwnSourceAsTarget)
{
    TempFolder tmp;
    const std::string text = "the only copy of the save";
    const std::string source = tmp.Write("Save.dat", text);
    const std::string link = tmp.File("link.dat");
    ASSERT_EQ(symlink(source.c_str(), link.c_str()), 0);
    const std::string hard = tmp.File("hard.dat");
    ASSERT_EQ(::link(source.c_str(), hard.c_str()), 0);
    // The same file by path, by another case the lookup resolves, through a link.
    for (const std::string& target : {source, tmp.File("save.DAT"), tmp.Path() + "\\.\\Save.dat", link, hard}) {
        EXPECT_FALSE(Compress(W(source), W(target))) << target;
        EXPECT_EQ(ReadFileBytes(source), text) << target;
    }

    ASSERT_TRUE(Compress(W(source), W(tmp.File("save.gz"))));
    const std::string packed = ReadFileBytes(tmp.File("save.gz"));
    for (const std::string& target : {tmp.File("save.gz"), tmp.File("SAVE.GZ")}) {
        EXPECT_FALSE(Uncompress(W(tmp.File("save.gz")), W(target))) << target;
        EXPECT_EQ(ReadFileBytes(tmp.File("save.gz")), packed) << target;
    }
    EXPECT_EQ(platform::ListFolder(tmp.Path() + "/*").size(), 4u);  // no temporary file left behind
}

TEST(SystemServices, GzipThroughALinkReplacesTheFileItLeadsTo)
{
    TempFolder tmp;
    const std::string text = "a save kept in a synced folder";
    const std::string source = tmp.Write("save.dat", text);
    const std::string packed = tmp.Write("synced/save.gz", "old");
    const std::string unpacked = tmp.Write("synced/save.out", "old");
    for (const char* name : {"save.gz", "save.out"})
        ASSERT_EQ(symlink((std::string("synced/") + name).c_str(), tmp.File(name).c_str()), 0);
    ASSERT_TRUE(Compress(W(source), W(tmp.File("save.gz"))));
    ASSERT_TRUE(Uncompress(W(packed), W(tmp.File("save.out"))));
    EXPECT_EQ(ReadFileBytes(unpacked), text);
    for (const char* name : {"save.gz", "save.out"}) EXPECT_TRUE(std::filesystem::is_symlink(tmp.File(name))) << name;
    EXPECT_EQ(platform::ListFolder(tmp.File("synced/*")).size(), 2u);
}

TEST(SystemServices, FailedGzipKeepsAnExistingTarget)
{
    TempFolder tmp;
    const std::string old = "the previous contents";
    const std::string target = tmp.Write("target", old);
    ASSERT_TRUE(Compress(W(tmp.Write("source", NoiseBytes(50000))), W(tmp.File("good.gz"))));
    const std::string good = ReadFileBytes(tmp.File("good.gz"));
    for (const std::string& bad : {good.substr(0, good.size() / 2), std::string("not gzip at all")}) {
        EXPECT_FALSE(Uncompress(W(tmp.Write("bad.gz", bad)), W(target)));
        EXPECT_EQ(ReadFileBytes(target), old);
    }
    {
        ScopedFileSizeLimit limit(16384);
        EXPECT_FALSE(Uncompress(W(tmp.File("good.gz")), W(target)));
        EXPECT_FALSE(Compress(W(tmp.File("source")), W(target)));
    }
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(platform::ListFolder(tmp.Path() + "/*").size(), 4u);

    // Success replaces the file whole and keeps its permission bits.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(Uncompress(W(tmp.File("good.gz")), W(target)));
    EXPECT_EQ(ReadFileBytes(target), NoiseBytes(50000));
    EXPECT_EQ(ModeOf(target), 0640u);
    ASSERT_TRUE(Uncompress(W(tmp.File("good.gz")), W(tmp.File("new"))));
    EXPECT_EQ(ModeOf(tmp.File("new")), 0600u);
}

TEST(SystemServices, FilesThatAreNotRegularAreNotRead)
{
    TempFolder tmp;
    const std::string fifo = tmp.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const FifoWatchdog watchdog(fifo);
    EXPECT_EQ(CalcFileCRC(W(fifo)), -1);
    EXPECT_FALSE(Compress(W(fifo), W(tmp.File("fifo.gz"))));
    EXPECT_FALSE(Uncompress(W(fifo), W(tmp.File("fifo.out"))));
    EXPECT_FALSE(platform::EntryExists(tmp.File("fifo.gz")));
    EXPECT_FALSE(platform::EntryExists(tmp.File("fifo.out")));
    EXPECT_FALSE(watchdog.Fired());
}

TEST(SystemServices, ProxyEntries)
{
    struct Case {
        const wchar_t* entry;
        bool ok;
        const wchar_t* scheme;
        const wchar_t* host;
        int32_t port;
    } cases[] = {
        {L"http=proxy:8080", true, L"http", L"proxy", 8080}, {L"proxy:3128", true, L"unchanged", L"proxy", 3128},
        {L"proxy", true, L"unchanged", L"proxy", 1},         {L"proxy:", true, L"unchanged", L"proxy", 1},
        {L"ftp=files", true, L"ftp", L"files", 1},           {L"=bare:7", true, L"", L"bare", 7},
        {L"http=", false, L"unchanged", L"unchanged", 1},    {L":80", false, L"unchanged", L"unchanged", 1},
        {L"", false, L"unchanged", L"unchanged", 1},         {L"http=:80", false, L"unchanged", L"unchanged", 1},
    };
    for (const Case& c : cases) {
        std::wstring scheme = L"unchanged", host = L"unchanged";
        int32_t port = 1;
        EXPECT_EQ(ParseProxyEntry(c.entry, scheme, host, port), c.ok) << c.entry;
        EXPECT_EQ(scheme, c.scheme) << c.entry;
        EXPECT_EQ(host, c.host) << c.entry;
        EXPECT_EQ(port, c.port) << c.entry;
    }
}

TEST(SystemServices, ProxyListsAndAddresses)
{
    using Parse = bool (*)(const std::wstring&, ProxySettings&);
    struct Case {
        Parse parse;
        const wchar_t* value;
        bool ok;
        const wchar_t* host;
        int32_t port;
    } cases[] = {
        {ProxyFromServerList, L"ftp=a:21;http=b:8080", true, L"b", 8080},
        {ProxyFromServerList, L"ftp=a:21", false, L"", 80},
        {ProxyFromServerList, L"proxy:3128", true, L"proxy", 3128},
        {ProxyFromServerList, L"https=s:443;c", true, L"c", 80},  // no port: the record's own stays
        {ProxyFromServerList, L"http=;ftp=x:1;=d:9", true, L"d", 9},
        {ProxyFromServerList, L"", false, L"", 80},
        {ProxyFromServerList, L";;", false, L"", 80},
        {ProxyFromAddress, L"http://user:secret@proxy.example:3128/", true, L"proxy.example", 3128},
        {ProxyFromAddress, L"HTTP://proxy.example", true, L"proxy.example", 80},
        {ProxyFromAddress, L"proxy.example:8080", true, L"proxy.example", 8080},
        {ProxyFromAddress, L"user:p@ss@host:81/path", true, L"host", 81},
        {ProxyFromAddress, L"http://user:secret@/", false, L"", 80},
        {ProxyFromAddress, L"socks5://proxy:1080", false, L"", 80},
        {ProxyFromAddress, L"https://proxy:443", false, L"", 80},
    };
    for (const Case& c : cases) {
        ProxySettings settings;
        EXPECT_EQ(c.parse(c.value, settings), c.ok) << c.value;
        EXPECT_EQ(settings.Host, c.host) << c.value;
        EXPECT_EQ(settings.Port, c.port) << c.value;
        EXPECT_FALSE(settings.Enable);
    }
}

TEST(SystemServices, ProxyFromEnvironment)
{
    {
        ScopedEnv lower("http_proxy", "http://user:secret@lower:3128/");
        ScopedEnv upper("HTTP_PROXY", "upper:8000");
        ProxySettings settings;
        ASSERT_TRUE(GetProxySettings(settings));
        EXPECT_TRUE(settings.Enable);
        EXPECT_EQ(settings.Host, L"lower");
        EXPECT_EQ(settings.Port, 3128);
    }
    {
        ScopedEnv lower("http_proxy", std::nullopt);
        ScopedEnv upper("HTTP_PROXY", "upper:8000");
        ProxySettings settings;
        ASSERT_TRUE(GetProxySettings(settings));
        EXPECT_EQ(settings.Host, L"upper");
        EXPECT_EQ(settings.Port, 8000);
    }
    {
        ScopedEnv lower("http_proxy", std::nullopt);
        ScopedEnv upper("HTTP_PROXY", std::nullopt);
        ProxySettings settings;
        EXPECT_FALSE(GetProxySettings(settings));
        EXPECT_FALSE(settings.Enable);
        EXPECT_EQ(settings.Host, L"");
        EXPECT_EQ(settings.Port, 80);
    }
}

TEST_F(DeleteTest, RefusedRequests)
{
    ASSERT_TRUE(m_Made);
    const std::string file = m_Tmp.Write("home/game/file.txt", "keep");
    const std::wstring refused[] = {
        L"",
        L"/",
        L"\\",
        L"//./",
        W(m_Home),
        W(m_Home + "/"),
        W(m_Tmp.Path()),  // above the home folder
        L".",
        L"./",
        W(m_Game),
        L"..",
        W(m_Data),
        W(m_Data + "/."),
        W(m_Home + "/DATA"),  // the same folder once case is resolved
        L"sub/../file.txt",
        L"../game/file.txt",
        W(m_Game + "/../game/file.txt"),
    };
    for (const std::wstring& path : refused) EXPECT_EQ(DeletablePath(path), "") << platform::WideToUtf8(path);
    // Every request above except the root ones, made for real, changes nothing.
    for (const std::wstring& path : refused) {
        if (DeletablePath(path).empty() && path.find_first_not_of(L"/\\.") != std::wstring::npos) {
            EXPECT_FALSE(ShDeleteFile(path)) << platform::WideToUtf8(path);
        }
    }
    EXPECT_TRUE(platform::IsDirectory(m_Data));
    EXPECT_TRUE(platform::IsDirectory(m_Game));
    EXPECT_EQ(ReadFileBytes(file), "keep");

    // Through a link to the home folder: still the home folder.
    const std::string link = m_Tmp.Path() + "/link";
    ASSERT_EQ(symlink(m_Home.c_str(), link.c_str()), 0);
    EXPECT_EQ(DeletablePath(W(link + "/data")), "");
    EXPECT_EQ(DeletablePath(W(link + "/game/file.txt")), link + "/game/file.txt");
    EXPECT_EQ(DeletablePath(L".\\file.txt"), m_Game + "/file.txt");
}

TEST_F(DeleteTest, DeletesToTheTrash)
{
    ASSERT_TRUE(m_Made);
    const std::string file = m_Tmp.Write("home/game/old save.txt", "one");
    ASSERT_TRUE(ShDeleteFile(L"Old Save.TXT"));
    EXPECT_FALSE(platform::EntryExists(file));
    const std::string trash = m_Data + "/Trash";
    EXPECT_EQ(ReadFileBytes(trash + "/files/old save.txt"), "one");
    const std::string info = ReadFileBytes(trash + "/info/old save.txt.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + m_Game + "/old%20save.txt\nDeletionDate=", 0), 0u) << info;

    // A second item of the same name gets a name of its own.
    m_Tmp.Write("home/game/old save.txt", "two");
    ASSERT_TRUE(ShDeleteFile(W(m_Game + "\\old save.txt")));
    EXPECT_EQ(ReadFileBytes(trash + "/files/old save.txt.2"), "two");
    EXPECT_TRUE(platform::PathExists(trash + "/info/old save.txt.2.trashinfo"));

    m_Tmp.Write("home/game/folder/inner/x", "x");
    ASSERT_TRUE(ShDeleteFile(L"folder"));
    EXPECT_FALSE(platform::EntryExists(m_Game + "/folder"));
    EXPECT_EQ(ReadFileBytes(trash + "/files/folder/inner/x"), "x");

    EXPECT_FALSE(ShDeleteFile(L"missing.txt"));
    EXPECT_FALSE(platform::EntryExists(trash + "/info/missing.txt.trashinfo"));
}

TEST_F(DeleteTest, RemovesWhenThereIsNoTrash)
{
    ASSERT_TRUE(m_Made);
    // A data folder that is a file: no Trash can be made there.
    const std::string blocked = m_Tmp.Write("blocked", "");
    ScopedEnv data("XDG_DATA_HOME", blocked);
    m_Tmp.Write("home/game/folder/inner/x", "x");
    ASSERT_TRUE(ShDeleteFile(L"folder"));
    EXPECT_FALSE(platform::EntryExists(m_Game + "/folder"));
}

TEST(SystemServices, ClipboardColourAndAccess)
{
    ASSERT_TRUE(SetClipboardText(L"copied \u00e9"));
    std::wstring text = L"old";
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, L"copied \u00e9");

    const vorn::graphics::Color colour(10, 20, 30, 40);
    EXPECT_EQ(ShowColorDialog(colour), colour);

    TempFolder tmp;
    ASSERT_TRUE(platform::MakeFolders(tmp.File("shared")));
    const std::string file = tmp.Write("shared/f", "x");
    const unsigned folderMode = ModeOf(tmp.File("shared")), fileMode = ModeOf(file);
    SetNamedFullAccess(W(tmp.File("shared")), true);
    EXPECT_EQ(ModeOf(tmp.File("shared")), folderMode);
    EXPECT_EQ(ModeOf(file), fileMode);
    EXPECT_EQ(folderMode & 0002u, 0u);
}
