#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Event.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Folders.h"
#include "platform/system/IniFile.h"
#include "platform/system/OutputFile.h"
#include "platform/system/Random.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/TemporaryFiles.h"
#include "platform/system/Threads.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/HeldCalls.h"
#include "tests/support/RefusedLinks.h"
#include "tests/support/TempFolder.h"

using namespace platform;

TEST(Random, FifteenBitGeneratorScriptsKnow)
{
    Srand(1);
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    Srand(1);
    EXPECT_EQ(Rand(), 41);
    for (int i = 0; i < 1000; ++i) {
        const int r = Rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kRandMax);
    }
}

TEST(Clock, ManualClockIsInjectedAndRestored)
{
    const double before = MonotonicMs();
    {
        ManualClock clock(5000.25);
        EXPECT_EQ(MonotonicMs(), 5000.25);
        clock.Advance(10);
        EXPECT_EQ(TickCount(), 5010u);
        clock.Set(double(0x100000000ull) + 7);
        EXPECT_EQ(TickCount(), 7u);  // 32-bit milliseconds wrap
    }
    EXPECT_GE(MonotonicMs(), before);
}

TEST(Event, AutoAndManualReset)
{
    Event autoEvent(false, true);
    EXPECT_TRUE(autoEvent.Wait(0));
    EXPECT_FALSE(autoEvent.Wait(0));
    Event manual(true, false);
    EXPECT_FALSE(manual.Wait(10));
    std::thread setter([&] { manual.Set(); });
    EXPECT_TRUE(manual.Wait(kInfinite));
    EXPECT_TRUE(manual.Wait(0));
    setter.join();
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
}

// The main thread pinned to one processor, a thread started before the limit
// and one started after: all on the limited set, threads that widen their
// set get that one, and an empty list gives the whole set back.
TEST(Threads, LimitedProcessorsReachEveryThread)
{
    const auto count = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        return CPU_COUNT(&set);
    };
    const uint32_t processors = AllowedProcessorCount();
    ASSERT_EQ(uint32_t(count()), processors);
    PinToLowestProcessor();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(AllowedProcessorCount(), processors);
    const std::vector<uint32_t> all = AllowedProcessors();
    ASSERT_EQ(all.size(), processors);
    // The last two: not the one the main thread is pinned to.
    const std::vector<uint32_t> chosen(all.end() - std::min<size_t>(all.size(), 2), all.end());
    const uint32_t limit = uint32_t(chosen.size());
    Event limited(true), checked(true);
    int earlier = 0;
    std::thread before([&] {
        limited.Wait();
        earlier = count();
        checked.Set();
    });
    ASSERT_TRUE(LimitProcessors(chosen));
    limited.Set();
    checked.Wait();
    before.join();
    EXPECT_EQ(earlier, int(limit));
    EXPECT_EQ(AllowedProcessorCount(), limit);
    int widened = 0;
    std::thread after([&] {
        UseAllowedProcessors();
        widened = count();
    });
    after.join();
    EXPECT_EQ(widened, int(limit));
    EXPECT_EQ(AllowedProcessors(), chosen);
    EXPECT_FALSE(LimitProcessors({uint32_t(CPU_SETSIZE)}));
    ASSERT_TRUE(LimitProcessors({}));
    EXPECT_EQ(count(), int(processors));
    EXPECT_EQ(AllowedProcessors(), all);
}

// A pinned thread's scope of the whole set: a thread started inside it (one
// a library starts, which widens nothing itself) gets every processor, and
// the caller is pinned again after it.
TEST(Threads, ThreadsStartedInTheWholeSetScopeGetEveryProcessor)
{
    const auto count = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        return uint32_t(CPU_COUNT(&set));
    };
    const uint32_t processors = AllowedProcessorCount();
    std::thread([&] {
        PinToLowestProcessor();
        ASSERT_EQ(count(), 1u);
        uint32_t inside = 0, started = 0;
        {
            const AllowedProcessorsScope wholeSet;
            inside = count();
            std::thread([&] { started = count(); }).join();
        }
        EXPECT_EQ(inside, processors);
        EXPECT_EQ(started, processors);
        EXPECT_EQ(count(), 1u);
        std::thread([&] { started = count(); }).join();
        EXPECT_EQ(started, 1u);
    }).join();
}

// A limit set while the whole set is lent holds when the scope gives the
// thread its own set back: the processor it was pinned to, now taken away,
// is not given back.
TEST(Threads, ALimitSetInsideTheWholeSetScopeHoldsAfterIt)
{
    const std::vector<uint32_t> all = AllowedProcessors();
    if (all.size() < 2) GTEST_SKIP() << "one processor: nothing to take away";
    std::vector<uint32_t> after;
    std::thread([&] {
        PinToLowestProcessor();
        {
            const AllowedProcessorsScope wholeSet;
            ASSERT_TRUE(LimitProcessors({all[1]}));
        }
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) after.push_back(uint32_t(cpu));
    }).join();
    EXPECT_TRUE(LimitProcessors({}));
    EXPECT_EQ(after, std::vector<uint32_t>{all[1]});
}

// A thread pinned to one processor runs there; a processor not of the set
// gives it the whole set back.
TEST(Threads, PinnedThreadRunsOnItsProcessor)
{
    const std::vector<uint32_t> all = AllowedProcessors();
    std::thread([&] {
        ASSERT_TRUE(PinToProcessor(all.back()));
        EXPECT_EQ(CurrentProcessor(), all.back());
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        EXPECT_EQ(CPU_COUNT(&set), 1);
        ASSERT_TRUE(PinToProcessor(uint32_t(CPU_SETSIZE)));
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        EXPECT_EQ(uint32_t(CPU_COUNT(&set)), all.size());
    }).join();
}

TEST(SystemInfo, GuidsTimeAndNames)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string text;
        ASSERT_TRUE(CreateGuidText(text));
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');  // version 4
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 50u);
    const SystemTime t = LocalTime();
    EXPECT_GE(t.year, 2000);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_LT(t.dayOfWeek, 7);
    EXPECT_LT(t.milliseconds, 1000);
    EXPECT_FALSE(ComputerName().empty());
}

TEST(IniFile, SectionsKeysQuotesAndLimits)
{
    IniFile ini;
    ini.Parse("; comment\n[General]\r\nProject = my game \r\nrecepient=\"a,b\"\n[other]\nproject=x\n");
    EXPECT_EQ(ini.GetString("general", "PROJECT", "d"), "my game");
    EXPECT_EQ(ini.GetString("general", "recepient", ""), "a,b");
    EXPECT_EQ(ini.GetString("general", "missing", "d"), "d");
    EXPECT_EQ(ini.GetString("general", "project", "", 4), "my ");
    EXPECT_EQ(ini.GetString("other", "project", ""), "x");
    EXPECT_FALSE(ini.Load("/no/such/file.ini"));
    EXPECT_EQ(ini.GetString("general", "project", "d"), "d");
}

TEST(FileSystem, WholeFileReads)
{
    vorn::test::TempFolder tmp;
    const std::string path = tmp.Write("f.bin", std::string("a\0b", 3));
    std::vector<char> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("a\0b", 3));
    EXPECT_FALSE(ReadWholeFile(tmp.Path(), bytes));
    EXPECT_FALSE(ReadWholeFile(tmp.File("none"), bytes));
    int64_t time = 0;
    EXPECT_TRUE(FileModificationTime(path, time));
    EXPECT_GT(time, 0);
    FileStamp stamp;
    ASSERT_TRUE(GetFileStamp(path, stamp));
    EXPECT_EQ(stamp.modificationNs, time);
    EXPECT_EQ(stamp.size, 3u);
    EXPECT_NE(stamp.inode, 0u);
    EXPECT_FALSE(GetFileStamp(tmp.File("none"), stamp));
}

TEST(FileSystem, LimitedReadsRefuseLargerFilesFromTheirSizeAndBlockReadsGoThroughInPieces)
{
    vorn::test::TempFolder tmp;
    // A sparse file of 4 GiB: read, it would take that much memory.
    const std::string huge = tmp.Write("huge.bin", "x");
    ASSERT_EQ(truncate(huge.c_str(), off_t(4) << 30), 0);
    std::vector<char> bytes{'?'};
    uint64_t size = 0;
    EXPECT_EQ(ReadWholeFileStatus(huge, bytes, 1 << 20, size), ReadStatus::TooLarge);
    EXPECT_EQ(size, uint64_t(4) << 30);
    EXPECT_TRUE(bytes.empty());
    const std::string small = tmp.Write("small.txt", "abcdefghij");
    EXPECT_EQ(ReadWholeFileStatus(small, bytes, 10, size), ReadStatus::Read);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdefghij");
    EXPECT_EQ(ReadWholeFileStatus(small, bytes, 9, size), ReadStatus::TooLarge);
    EXPECT_EQ(ReadWholeFileStatus(tmp.File("none"), bytes, 9, size), ReadStatus::NotOpened);

    std::vector<std::string> pieces;
    const auto collect = [&pieces](const char* data, size_t count) {
        pieces.emplace_back(data, count);
        return true;
    };
    EXPECT_EQ(ReadFileBlocks(small, 3, collect), ReadStatus::Read);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc", "def", "ghi", "j"}));
    EXPECT_EQ(ReadFileBlocks(small, 4, [](const char*, size_t) { return false; }), ReadStatus::Short);
    EXPECT_EQ(ReadFileBlocks(tmp.File("none"), 4, collect), ReadStatus::NotOpened);
    EXPECT_EQ(ReadFileBlocks(tmp.Path(), 4, collect), ReadStatus::NotOpened);
}

TEST(FileSystem, WholeFileReadsRefuseFifosWithoutWaiting)
{
    vorn::test::TempFolder tmp;
    const std::string fifo = tmp.File("game.xml");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const vorn::test::FifoWatchdog watchdog(fifo);
    std::vector<char> bytes;
    EXPECT_EQ(ReadWholeFileStatus(fifo, bytes), ReadStatus::NotOpened);
    EXPECT_FALSE(ReadWholeFile(fifo, bytes));
    EXPECT_FALSE(IniFile().Load(fifo));
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(OpenRegularFile(fifo), -1);
    EXPECT_EQ(OpenRegularFile(tmp.Path()), -1);
    EXPECT_EQ(OpenRegularFile(tmp.File("none")), -1);
    const int fd = OpenRegularFile(tmp.Write("file", "abc"));
    ASSERT_GE(fd, 0);
    char buffer[4] = {};
    EXPECT_EQ(read(fd, buffer, sizeof buffer), 3);  // a plain blocking descriptor
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    close(fd);
}

TEST(FileSystem, SameFileByDeviceAndInode)
{
    vorn::test::TempFolder tmp;
    const std::string a = tmp.Write("a", "x");
    const std::string b = tmp.Write("b", "x");
    const std::string link = tmp.File("link");
    ASSERT_EQ(symlink(a.c_str(), link.c_str()), 0);
    EXPECT_TRUE(SameFile(a, a));
    EXPECT_TRUE(SameFile(a, link));
    EXPECT_TRUE(SameFile(a, tmp.Path() + "/./a"));
    EXPECT_FALSE(SameFile(a, b));
    EXPECT_FALSE(SameFile(a, tmp.File("none")));
    EXPECT_FALSE(SameFile(tmp.File("none"), tmp.File("none")));
}

TEST(OutputFile, ReplacingWritesBesideTheTargetUntilClosed)
{
    vorn::test::TempFolder tmp;
    const std::string target = tmp.Write("target", "old");
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    {
        OutputFile out;
        ASSERT_TRUE(out.OpenReplacing(target));
        ASSERT_TRUE(out.Write("new", 3));
        EXPECT_EQ(vorn::test::ReadFileBytes(target), "old");
        out.Discard();
    }
    EXPECT_EQ(vorn::test::ReadFileBytes(target), "old");
    {
        OutputFile out;
        ASSERT_TRUE(out.OpenReplacing(target));
        ASSERT_TRUE(out.Write("new", 3));
    }  // dropped without Close: discarded
    EXPECT_EQ(vorn::test::ReadFileBytes(target), "old");
    OutputFile out;
    ASSERT_TRUE(out.OpenReplacing(target));
    ASSERT_TRUE(out.Write("new", 3));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(vorn::test::ReadFileBytes(target), "new");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    DIR* dir = opendir(tmp.Path().c_str());
    int entries = 0;
    while (dirent* e = readdir(dir)) entries += e->d_name[0] != '.';
    closedir(dir);
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(out.OpenReplacing(tmp.File("missing/target")));
}

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    ~ScopedEnvironment()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it) {
            if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
            else unsetenv(it->name.c_str());
        }
    }
    void Set(const char* name, const std::string* value)
    {
        const char* old = std::getenv(name);
        m_Saved.push_back({name, old ? old : "", old != nullptr});
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }

private:
    struct Saved {
        std::string name;
        std::string value;
        bool had;
    };
    std::vector<Saved> m_Saved;
};

unsigned ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every file and link below the folder, one per line in name order: "name ->
// link" for a link, "name mode contents" for a file; a writer's temporary
// file ends in "*" instead of its six letters.
std::string DescribeTree(const std::string& root)
{
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = entry.path().lexically_relative(root).string();
        if (IsWritersTemporaryName(entry.path().filename().string())) name.replace(name.size() - 6, 6, "*");
        char mode[16];
        std::snprintf(mode, sizeof mode, " %o ", ModeOf(entry.path().string()));
        if (entry.is_symlink()) lines.push_back(name + " -> " + std::filesystem::read_symlink(entry.path()).string());
        else if (entry.is_regular_file())
            lines.push_back(name + mode + vorn::test::ReadFileBytes(entry.path().string()));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

TEST(OutputFile, ReplacingThroughALinkKeepsTheLinkAndReplacesTheEndOfItsChain)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;  // made below the folder; "@" stands for its path
        const char* during;                                      // the tree while the new contents are written
        const char* after;                                       // the tree after they were, or the failure
        // A folder made sticky and writable by everyone, as /tmp is, its
        // owner, and the owner of the links in it.
        const char* shared = nullptr;
        unsigned sharedMode = 01777;
        uid_t folderOwner = getuid();
        uid_t linkOwner = getuid();
    };
    // Someone else (any user but root can only hand files to itself).
    const uid_t other = 65534;
    const Case cases[] = {
        {"absolute link",
         {{"saves/target", "@/synced/real"}},
         "saves/target -> @/synced/real\nsynced/real 644 old\nsynced/real.vorn-tmp.* 600 new\n",
         "saves/target -> @/synced/real\nsynced/real 644 new\n"},
        {"relative link",
         {{"saves/target", "../synced/real"}},
         "saves/target -> ../synced/real\nsynced/real 644 old\nsynced/real.vorn-tmp.* 600 new\n",
         "saves/target -> ../synced/real\nsynced/real 644 new\n"},
        {"chain of links relative to their own folders",
         {{"saves/target", "../synced/inner/next"}, {"synced/inner/next", "../real"}},
         "saves/target -> ../synced/inner/next\nsynced/inner/next -> ../real\nsynced/real 644 old\n"
         "synced/real.vorn-tmp.* 600 new\n",
         "saves/target -> ../synced/inner/next\nsynced/inner/next -> ../real\nsynced/real 644 new\n"},
        {"dangling link",
         {{"saves/target", "../synced/new"}},
         "saves/target -> ../synced/new\nsynced/new.vorn-tmp.* 600 new\nsynced/real 644 old\n",
         "saves/target -> ../synced/new\nsynced/new 600 new\nsynced/real 644 old\n"},
        {"loop",
         {{"saves/target", "../synced/back"}, {"synced/back", "../saves/target"}},
         nullptr,
         "Too many levels of symbolic links"},
        {"link to itself", {{"saves/target", "target"}}, nullptr, "Too many levels of symbolic links"},
        // A link in a sticky folder everyone may write to is followed only
        // where the system would follow it: it is ours or the folder owner's.
        {"own link in a sticky shared folder",
         {{"saves/target", "../synced/real"}},
         "saves/target -> ../synced/real\nsynced/real 644 old\nsynced/real.vorn-tmp.* 600 new\n",
         "saves/target -> ../synced/real\nsynced/real 644 new\n",
         "saves"},
        {"another user's link in a sticky shared folder",
         {{"saves/target", "../synced/real"}},
         nullptr,
         "Permission denied",
         "saves",
         01777,
         getuid(),
         other},
        {"the folder owner's link in a sticky shared folder",
         {{"saves/target", "../synced/real"}},
         "saves/target -> ../synced/real\nsynced/real 644 old\nsynced/real.vorn-tmp.* 600 new\n",
         "saves/target -> ../synced/real\nsynced/real 644 new\n",
         "saves",
         01777,
         other,
         other},
        {"another user's link in a shared folder without the sticky bit",
         {{"saves/target", "../synced/real"}},
         "saves/target -> ../synced/real\nsynced/real 644 old\nsynced/real.vorn-tmp.* 600 new\n",
         "saves/target -> ../synced/real\nsynced/real 644 new\n",
         "saves",
         0777,
         getuid(),
         other},
        {"another user's link further down the chain",
         {{"saves/target", "../synced/inner/next"}, {"synced/inner/next", "../real"}},
         nullptr,
         "Permission denied",
         "synced/inner",
         01777,
         getuid(),
         other},
    };
    for (const Case& c : cases) {
        for (const bool whole : {false, true}) {
            vorn::test::TempFolder tmp;
            const auto withPath = [&tmp](std::string text) {
                for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, tmp.Path());
                return text;
            };
            ASSERT_EQ(chmod(tmp.Write("synced/real", "old").c_str(), 0644), 0);
            std::filesystem::create_directories(tmp.File("saves"));
            std::filesystem::create_directories(tmp.File("synced/inner"));
            for (const auto& [at, to] : c.links) ASSERT_EQ(symlink(withPath(to).c_str(), tmp.File(at).c_str()), 0);
            if (c.shared) {
                const std::string shared = tmp.File(c.shared);
                if ((c.folderOwner != getuid() || c.linkOwner != getuid()) && getuid() != 0)
                    GTEST_SKIP() << "only root can hand a file to another user";
                ASSERT_EQ(chmod(shared.c_str(), c.sharedMode), 0);
                ASSERT_EQ(lchown(shared.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
                for (const auto& entry : std::filesystem::directory_iterator(shared)) {
                    if (entry.is_symlink()) {
                        ASSERT_EQ(lchown(entry.path().c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
                    }
                }
            }
            const std::string target = tmp.File("saves/target");
            const std::string before = DescribeTree(tmp.Path());
            std::string failure;
            if (whole) {
                WriteFileReplacing(target, {"n", "ew"}, failure);
            } else {
                OutputFile out;
                const bool opened = out.OpenReplacing(target);
                EXPECT_EQ(opened, c.during != nullptr) << c.name;
                if (opened) {
                    ASSERT_TRUE(out.Write("new", 3));
                    EXPECT_EQ(DescribeTree(tmp.Path()), withPath(c.during ? c.during : "")) << c.name;
                    EXPECT_TRUE(out.Close()) << c.name;
                }
                failure = out.GetFailure();
            }
            if (c.during) {
                EXPECT_EQ(failure, "") << c.name << whole;
                EXPECT_EQ(DescribeTree(tmp.Path()), withPath(c.after)) << c.name << whole;
            } else {
                EXPECT_EQ(failure, c.after) << c.name << whole;
                EXPECT_EQ(DescribeTree(tmp.Path()), before) << c.name << whole;
            }
        }
    }
}

// A new file and a file's second name take only a free name: whatever has it
// already (a file, a folder, a link, one that leads nowhere) stays as it was,
// nothing is written through a link, and errno says EEXIST. So too in a
// folder that refuses hard links, whatever its error (the second name is then
// a move), or a rename that only takes a free name (the name is then found
// free just before a plain rename, and how says so). A link refused for the
// file or the folder moves nothing.
TEST(FileSystem, NewFilesAndSecondNamesTakeOnlyAFreeNameInAnyFolder)
{
    const struct {
        const char* name;
        std::function<void(const vorn::test::TempFolder& tmp)> make;  // what has "name"
    } cases[] = {
        {"nothing", [](const vorn::test::TempFolder&) {}},
        {"a file", [](const vorn::test::TempFolder& tmp) { tmp.Write("name", "old"); }},
        {"a folder", [](const vorn::test::TempFolder& tmp) { tmp.Write("name/inside", "old"); }},
        {"a link to a file", [](const vorn::test::TempFolder& tmp) { ASSERT_EQ(symlink("other", tmp.File("name").c_str()), 0); }},
        {"a link that leads nowhere",
         [](const vorn::test::TempFolder& tmp) { ASSERT_EQ(symlink("gone", tmp.File("name").c_str()), 0); }},
    };
    const struct {
        const char* name;
        int linkError;       // what a link answers there; 0: it is made
        int noReplaceError;  // what a rename only to a free name answers
    } folders[] = {
        {"a folder of this system", 0, 0},
        {"a FUSE folder without links", ENOSYS, 0},
        {"a folder without links to this user's files", EPERM, 0},
        {"a file system without links", EOPNOTSUPP, 0},
        {"a file with the most links", EMLINK, 0},
        {"a server refusing links as an invalid call", EINVAL, 0},
        {"a server failing links", EIO, 0},
        {"an NFS share", 0, EINVAL},
        {"an SMB share without links", EOPNOTSUPP, EINVAL},
        {"a FUSE folder under a kernel without renameat2", ENOSYS, ENOSYS},
    };
    const struct {
        const char* name;
        std::function<bool(const vorn::test::TempFolder& tmp, FreeName& how)> make;
        const char* made;    // the tree when the name was free and the entry moved to it
        const char* linked;  // the same when it was linked; null: it never is
    } operations[] = {
        {"WriteNewFile",
         [](const vorn::test::TempFolder& tmp, FreeName& how) {
             std::string error;
             const bool made = WriteNewFile(tmp.File("name"), {"n", "ew"}, how, error);
             EXPECT_EQ(error, made ? "" : "File exists");
             return made;
         },
         "file 644 file\nname 600 new\nother 644 other\n", nullptr},
        {"RenameNoReplace",
         [](const vorn::test::TempFolder& tmp, FreeName& how) {
             return RenameNoReplace(tmp.File("file"), tmp.File("name"), how);
         },
         "name 644 file\nother 644 other\n", nullptr},
        {"AddFileName",
         [](const vorn::test::TempFolder& tmp, FreeName& how) {
             return AddFileName(tmp.File("file"), tmp.File("name"), how);
         },
         "name 644 file\nother 644 other\n", "file 644 file\nname 644 file\nother 644 other\n"},
    };
    for (const auto& folder : folders) {
        for (const auto& operation : operations) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(operation.name) + " over " + c.name + " in " + folder.name);
                vorn::test::TempFolder tmp;
                for (const char* name : {"file", "other"}) ASSERT_EQ(chmod(tmp.Write(name, name).c_str(), 0644), 0);
                c.make(tmp);
                const std::string before = DescribeTree(tmp.Path());
                const bool linksHere = operation.linked && folder.linkError == 0;
                FreeName how = FreeName::Held;
                bool made = false;
                {
                    const vorn::test::RefusedLinks refused(tmp.Path(), folder.linkError, folder.noReplaceError);
                    made = operation.make(tmp, how);
                }
                const int error = errno;
                EXPECT_EQ(made, c.name == std::string("nothing"));
                EXPECT_EQ(DescribeTree(tmp.Path()), made ? (linksHere ? operation.linked : operation.made) : before);
                if (made) EXPECT_EQ(how, !linksHere && folder.noReplaceError ? FreeName::Checked : FreeName::Held);
                else EXPECT_EQ(error, EEXIST);
            }
        }
    }
    // A second name is the file itself.
    {
        vorn::test::TempFolder tmp;
        FreeName how = FreeName::Checked;
        ASSERT_TRUE(AddFileName(tmp.Write("file", "x"), tmp.File("name"), how));
        EXPECT_TRUE(SameFile(tmp.File("file"), tmp.File("name")));
        EXPECT_EQ(how, FreeName::Held);
    }
    // A link whose error says that the file is not there as named or that the
    // folder takes no new name is no refusal of links: nothing moves, and the
    // error is the link's.
    for (const int linkError : {ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG, EACCES, EROFS, ENOSPC, EDQUOT}) {
        SCOPED_TRACE(std::strerror(linkError));
        vorn::test::TempFolder tmp;
        ASSERT_EQ(chmod(tmp.Write("file", "file").c_str(), 0644), 0);
        FreeName how = FreeName::Held;
        bool made = false;
        {
            const vorn::test::RefusedLinks refused(tmp.Path(), linkError, 0);
            made = AddFileName(tmp.File("file"), tmp.File("name"), how);
        }
        const int error = errno;
        EXPECT_FALSE(made);
        EXPECT_EQ(error, linkError);
        EXPECT_EQ(DescribeTree(tmp.Path()), "file 644 file\n");
    }
}

// The process ends through the sweep, as the close-signal watcher ends it,
// while writers replace their files in a loop: whatever step each writer was
// at, none of their temporary files is left.
TEST(TemporaryFiles, NoneOutlivesAProcessEndedThroughTheSweep)
{
    constexpr int kRuns = 30;
    constexpr int kWriters = 4;
    // On a memory file system the writers go round fastest, so that the end
    // finds them at every step.
    const std::string parent =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    int leaving = 0;  // runs that left a temporary file
    for (int run = 0; run < kRuns; ++run) {
        vorn::test::TempFolder tmp(parent);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::atomic<int> rounds{0};
            std::vector<std::thread> writers;
            for (int w = 0; w < kWriters; ++w) {
                writers.emplace_back([&rounds, target = tmp.File("file" + std::to_string(w))] {
                    for (unsigned i = 0;; ++i) {
                        if (i % 2 == 0) {
                            OutputFile out;
                            if (out.OpenReplacing(target) && out.Write("contents", 8)) out.Close();
                        } else {
                            WriteFileReplacing(target, {"contents"});
                        }
                        rounds.fetch_add(1);
                    }
                });
            }
            while (rounds.load() < kWriters * 2 + run) sched_yield();
            RemovePendingTemporaries();
            syscall(SYS_exit_group, 0);
        }
        int status = -1;
        for (int waited = 0; waited < 30000 && waitpid(pid, &status, WNOHANG) != pid; waited += 2) SleepMs(2);
        if (kill(pid, 0) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.Path())) {
            const std::string name = entry.path().filename().string();
            if (IsWritersTemporaryName(name)) entries.push_back(name);
            else EXPECT_EQ(name.rfind("file", 0), 0u) << name;
        }
        leaving += !entries.empty();
    }
    EXPECT_EQ(leaving, 0) << "of " << kRuns << " runs";
}

namespace {

// What a child's work calls last: sends the report and ends the child.
template <typename Report>
using SendReport = std::function<void(const Report&)>;

// Runs the work in a forked child, which ends it by sending its report: the
// report goes back whole and the child ends at once, whatever its threads
// and its objects still hold. Nothing when the child sends nothing within
// the time-out (it is then killed). status is the child's end, as waitpid
// gives it.
template <typename Report>
std::optional<Report> ReportOfChild(const std::function<void(const SendReport<Report>&)>& work, int timeoutMs,
                                    int& status)
{
    status = -1;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        work([&pipeFds](const Report& report) {
            (void)!write(pipeFds[1], &report, sizeof report);
            syscall(SYS_exit_group, 0);
        });
        _exit(5);
    }
    close(pipeFds[1]);
    Report report{};
    pollfd wait{pipeFds[0], POLLIN, 0};
    const bool reported = pid > 0 && poll(&wait, 1, timeoutMs) == 1 &&
                          read(pipeFds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(pipeFds[0]);
    if (pid > 0 && !reported) kill(pid, SIGKILL);
    if (pid > 0) waitpid(pid, &status, 0);
    return reported ? std::optional<Report>(report) : std::nullopt;
}

}  // namespace

// A writer stuck in open() and removals stuck in unlink() (a save folder on
// a hung network mount), made here by a filter that holds those calls on the
// files "stuck" for an answer that never comes: the sweep waits for none of
// them longer than its bound, and still removes the pending file another
// writer made, in the same folder or in another one after a hundred whose
// removals hang. A file whose removal hangs is left behind.
TEST(TemporaryFiles, TheSweepGivesUpOnAWriterOrARemovalThatHangs)
{
    struct Case {
        const char* name;
        int removalsHang;    // writers' files whose removal hangs; none: a writer's open() hangs
        std::string folder;  // theirs
    };
    const Case cases[] = {{"a writer stuck in open()", 0, ""},
                          {"a removal stuck in unlink()", 1, ""},
                          {"a hundred removals stuck in unlink() in another folder", 100, "hung/"}};
    for (const Case& c : cases) {
        vorn::test::TempFolder tmp;
        int status = -1;
        const std::optional<double> took = ReportOfChild<double>(
            [&c, &tmp](const SendReport<double>& send) {
                // The files whose removals hang come first, so that the sweep meets them first.
                if (!c.folder.empty()) std::filesystem::create_directory(tmp.File(c.folder));
                std::vector<OutputFile> stuck(static_cast<size_t>(c.removalsHang));
                for (size_t i = 0; i < stuck.size(); ++i)
                    if (!stuck[i].OpenReplacing(tmp.File(c.folder + "stuck" + std::to_string(i)))) _exit(2);
                OutputFile made;
                if (!made.OpenReplacing(tmp.File("made"))) _exit(2);
                std::unique_ptr<vorn::test::HeldCalls> removals;
                std::atomic<vorn::test::HeldCalls*> writers{nullptr};
                if (c.removalsHang > 0) {
                    removals =
                        std::make_unique<vorn::test::HeldCalls>(std::vector<long>{SYS_unlink, SYS_unlinkat}, "stuck");
                    if (!removals->Installed()) _exit(3);
                } else {
                    std::thread([&writers, target = tmp.File("stuck")] {
                        vorn::test::HeldCalls held({SYS_openat}, "stuck");
                        if (!held.Installed()) _exit(3);
                        writers = &held;
                        WriteFileReplacing(target, {"contents"});
                    }).detach();
                    while (!writers.load()) sched_yield();
                    // Returns once the writer waits inside open(), its name pending.
                    if (!writers.load()->WaitForHeld(1)) _exit(4);
                }
                const double start = MonotonicMs();
                RemovePendingTemporaries();
                const double took = MonotonicMs() - start;
                // The other removal runs on a thread of its own, which a loaded
                // machine may start only after the sweep's bound: it gets seconds.
                const auto madeLeft = [&tmp] {
                    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
                        if (entry.path().filename().string().rfind("made.", 0) == 0) return true;
                    return false;
                };
                for (int waited = 0; waited < 10000 && madeLeft(); waited += 5) usleep(5000);
                send(took);
            },
            20000, status);
        ASSERT_TRUE(took) << c.name << ": the sweep had not returned after 20 s; child status " << status;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": " << status;
        EXPECT_LT(*took, 1000) << c.name;
        // The files left, each temporary one by the name of its target.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.Path())) {
            if (entry.is_directory()) continue;
            const std::string name = std::filesystem::relative(entry.path(), tmp.Path()).string();
            left.push_back(IsWritersTemporaryName(entry.path().filename().string())
                               ? name.substr(0, name.rfind(".vorn-tmp."))
                               : name);
        }
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected;
        for (int i = 0; i < c.removalsHang; ++i) expected.push_back(c.folder + "stuck" + std::to_string(i));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected) << c.name;
    }
}

// Writers on a hung folder (a network mount whose server is gone) keep their
// temporary files pending for as long as they are stuck, however many they
// are: writers with their file open that never finish, and writers held in
// open() itself (by a filter that holds those calls). None of them keeps a
// save in a healthy folder from being made, and the sweep still removes
// every pending file it can, within its bound.
TEST(TemporaryFiles, NoNumberOfStuckWritersKeepsASaveElsewhereFromBeingMade)
{
    struct Case {
        int writing;  // writers with their file open, not finishing
        int opening;  // writers held in open()
    };
    const Case cases[] = {{64, 0}, {65, 0}, {200, 0}, {0, 64}, {0, 65}, {100, 100}};
    // What the child saw, sent back whole.
    struct Report {
        int started = 0;  // writers that made their file
        bool saved = false, written = false;
        char error[128] = {};
        double took = -1;
        int left = -1;  // writers' files in the hung folder after the sweep
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.writing) + " writing, " + std::to_string(c.opening) + " in open()";
        vorn::test::TempFolder hung, healthy;
        const auto writersFiles = [&hung] {
            int count = 0;
            for (const auto& entry : std::filesystem::directory_iterator(hung.Path()))
                count += IsWritersTemporaryName(entry.path().filename().string());
            return count;
        };
        int status = -1;
        const std::optional<Report> report = ReportOfChild<Report>(
            [&c, &hung, &healthy, &writersFiles](const SendReport<Report>& send) {
                Report r;
                std::vector<std::unique_ptr<OutputFile>> writing;
                for (int i = 0; i < c.writing; ++i) {
                    writing.push_back(std::make_unique<OutputFile>());
                    r.started += writing.back()->OpenReplacing(hung.File("writing-" + std::to_string(i)));
                }
                if (c.opening > 0) {
                    // The filter holds the calls of the thread that sets it and of the threads it makes.
                    std::atomic<vorn::test::HeldCalls*> writers{nullptr};
                    std::thread([&writers, &hung, count = c.opening] {
                        vorn::test::HeldCalls held({SYS_openat}, "opening-");
                        if (!held.Installed()) _exit(3);
                        for (int i = 0; i < count; ++i)
                            std::thread([target = hung.File("opening-" + std::to_string(i))] {
                                WriteFileReplacing(target, {"contents"});
                            }).detach();
                        writers = &held;
                        for (;;) pause();
                    }).detach();
                    while (!writers.load()) sched_yield();
                    if (!writers.load()->WaitForHeld(c.opening)) _exit(4);
                }
                std::string error;
                r.saved = WriteFileReplacing(healthy.File("saves.xml"), {"saved"}, error);
                error.copy(r.error, sizeof r.error - 1);
                OutputFile out;
                r.written = out.OpenReplacing(healthy.File("records.xml")) && out.Write("written", 7) && out.Close();
                const double start = MonotonicMs();
                RemovePendingTemporaries();
                r.took = MonotonicMs() - start;
                // The removals run on threads of their own, which a loaded
                // machine may start only after the sweep's bound: they get seconds.
                for (int waited = 0; waited < 10000 && (r.left = writersFiles()) > 0; waited += 5) usleep(5000);
                send(r);
            },
            90000, status);
        ASSERT_TRUE(report) << name << ": no report; child status " << status;
        const Report& r = *report;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": " << status;
        EXPECT_EQ(r.started, c.writing) << name;
        EXPECT_TRUE(r.saved) << name << ": " << r.error;
        EXPECT_TRUE(r.written) << name;
        EXPECT_EQ(vorn::test::ReadFileBytes(healthy.File("saves.xml")), "saved") << name;
        EXPECT_EQ(vorn::test::ReadFileBytes(healthy.File("records.xml")), "written") << name;
        EXPECT_LT(r.took, 1000) << name;
        EXPECT_EQ(r.left, 0) << name;
    }
}

TEST(RuntimeFolder, PrivateXdgFolderOfOursIsUsed)
{
    vorn::test::TempFolder xdg;
    ASSERT_EQ(chmod(xdg.Path().c_str(), 0700), 0);
    ScopedEnvironment env;
    env.Set("XDG_RUNTIME_DIR", &xdg.Path());
    EXPECT_EQ(RuntimeFolder(), xdg.Path());
}

TEST(RuntimeFolder, XdgFolderOthersCanEnterIsPassedOver)
{
    vorn::test::TempFolder xdg, tmp;
    const std::string fallback = tmp.File("vorn-runtime-" + std::to_string(getuid()));
    ScopedEnvironment env;
    env.Set("XDG_RUNTIME_DIR", &xdg.Path());
    env.Set("TMPDIR", &tmp.Path());
    for (const unsigned mode : {0777u, 0750u, 0701u, 01777u}) {
        ASSERT_EQ(chmod(xdg.Path().c_str(), mode), 0);
        EXPECT_EQ(RuntimeFolder(), fallback) << std::oct << mode;
        EXPECT_EQ(ModeOf(fallback), 0700u);
        EXPECT_EQ(ModeOf(xdg.Path()), mode);
    }
    ASSERT_EQ(chmod(xdg.Path().c_str(), 0700), 0);
    if (getuid() == 0) {
        // Only root can hand a folder to another user.
        ASSERT_EQ(chown(xdg.Path().c_str(), 4242, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(RuntimeFolder(), fallback);
        ASSERT_EQ(chown(xdg.Path().c_str(), 0, static_cast<gid_t>(-1)), 0);
    }
    const std::string file = xdg.Write("file", "x");
    env.Set("XDG_RUNTIME_DIR", &file);
    EXPECT_EQ(RuntimeFolder(), fallback);
}

TEST(RuntimeFolder, FallbackIsClosedToOthers)
{
    vorn::test::TempFolder tmp;
    const std::string fallback = tmp.File("vorn-runtime-" + std::to_string(getuid()));
    ScopedEnvironment env;
    env.Set("XDG_RUNTIME_DIR", nullptr);
    env.Set("TMPDIR", &tmp.Path());
    ASSERT_EQ(mkdir(fallback.c_str(), 0755), 0);
    ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
    EXPECT_EQ(RuntimeFolder(), fallback);
    EXPECT_EQ(ModeOf(fallback), 0700u);
}

TEST(RuntimeFolder, EmptyWhenNoFolderCanBeMade)
{
    vorn::test::TempFolder tmp;
    ScopedEnvironment env;
    env.Set("XDG_RUNTIME_DIR", nullptr);
    for (const std::string& base : {tmp.File("missing"), tmp.Write("file", "x")}) {
        env.Set("TMPDIR", &base);
        EXPECT_EQ(RuntimeFolder(), "") << base;
    }
    tmp.Write("vorn-runtime-" + std::to_string(getuid()), "x");
    env.Set("TMPDIR", &tmp.Path());
    EXPECT_EQ(RuntimeFolder(), "");
}

TEST(CurrentFolder, DeeperThanPathMaxComesBackWhole)
{
    vorn::test::TempFolder tmp;
    const std::string start = CurrentFolder();
    const std::string name(200, 'd');
    int depth = 0;
    struct Restore {
        const std::string& start;
        const std::string& name;
        int& depth;
        ~Restore()
        {
            for (; depth > 0; --depth) {
                if (chdir("..") != 0 || rmdir(name.c_str()) != 0) break;
            }
            if (chdir(start.c_str()) != 0) ADD_FAILURE() << "cannot return to " << start;
        }
    } restore{start, name, depth};
    ASSERT_EQ(chdir(tmp.Path().c_str()), 0);
    std::string expected = CurrentFolder();
    ASSERT_FALSE(expected.empty());
    while (expected.size() <= PATH_MAX) {
        ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
        ++depth;
        expected += "/" + name;
    }
    EXPECT_EQ(CurrentFolder(), expected);
}
