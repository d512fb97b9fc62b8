#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "platform/Clock.h"
#include "platform/Path.h"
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
    ASSERT_TRUE(DecodeRecord(CLogClient::BuildRecord(t, L"gui", 20, L"two\nlines \u00e9"), record, error)) << error;
    EXPECT_EQ(record.channel, L"gui");
    EXPECT_EQ(record.level, 20);
    EXPECT_EQ(record.text, L"two\nlines \u00e9");
    Hello hello;
    ASSERT_TRUE(DecodeHello(CLogClient::BuildHello(L"PC", L"P"), hello, error));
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
    wrongLength[0] = static_cast<char>(wrongLength[0] + 2);
    std::string unterminated = good.substr(0, good.size() - 2);
    unterminated[0] = static_cast<char>(unterminated.size());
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
    EXPECT_FALSE(DecodeRegistration(std::string("\1\0\0\0m\0r", 7), reg, error));
    Hello hello;
    EXPECT_FALSE(DecodeHello("not a hello", hello, error));
}

// Starts the real service program, logs through a client of this process and
// reads what the service wrote.
TEST(LogService, ShowsRecordsOfAClientAndLeavesNothingBehind)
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
    for (int i = 0; i < 500 && !platform::PathExists(socket); ++i) platform::SleepMs(10);
    ASSERT_TRUE(platform::PathExists(socket));

    {
        CLogClient client(L"demo", true);
        ASSERT_TRUE(client.IsEnabled());
        vorn::core::CSubSystemLogClient core(L"core", &client);
        EXPECT_TRUE(core.LogString(CLogClient::Info, L"Startup complete"));
        EXPECT_TRUE(core.LogFormat(CLogClient::Error, L"failed on file %s", L"a.xml"));
        EXPECT_TRUE(core.LogString(CLogClient::Trace, "last"));
    }
    // The last record is handed over once the service has taken it.
    std::string text;
    for (int i = 0; i < 500 && text.find("last") == std::string::npos; ++i) {
        platform::SleepMs(10);
        text = vorn::test::ReadFileBytes(output);
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    unsetenv("XDG_RUNTIME_DIR");

    text = vorn::test::ReadFileBytes(output);
    EXPECT_NE(text.find("demo[" + std::to_string(getpid()) + "] on "), std::string::npos) << text;
    EXPECT_NE(text.find(" core INFO Startup complete\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" core ERROR failed on file a.xml\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" core TRACE last\n"), std::string::npos) << text;

    DIR* d = opendir(runtime.Path().c_str());
    std::vector<std::string> left;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') left.push_back(e->d_name);
    closedir(d);
    EXPECT_TRUE(left.empty()) << left.front();
}
