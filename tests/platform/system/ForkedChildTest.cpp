// A child the game forks ends without running the game's exit handlers,
// however it calls exit: they belong to the parent, whose threads and objects
// the child does not have.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system/Process.h"

namespace {

// The write end of a pipe that the program's exit handler writes to.
int g_HandlerEnd = -1;

void WriteOnExit()
{
    if (g_HandlerEnd >= 0) (void)!write(g_HandlerEnd, "x", 1);
}

[[noreturn]] void ExitFromLibrary(int code)
{
    std::exit(code);
}

}  // namespace

TEST(ForkedChild, AnExitInAForkedChildRunsNoneOfTheProgramsExitHandlersAndKeepsItsCode)
{
    static const bool registered = std::atexit(WriteOnExit) == 0;
    ASSERT_TRUE(registered);
    platform::EndForkedChildrenAtOnce();
    struct Case {
        const char* name;
        int code;
        void (*end)(int);
    } const cases[] = {
        {"exit(0)", 0, [](int code) { exit(code); }},
        {"exit(1), as a library's default error handler calls it", 1, [](int code) { exit(code); }},
        {"std::exit(7) deeper in the child", 7, [](int code) { ExitFromLibrary(code); }},
        {"exit(255)", 255, [](int code) { exit(code); }},
    };
    for (const Case& c : cases) {
        int handler[2];
        ASSERT_EQ(pipe2(handler, O_CLOEXEC), 0);
        g_HandlerEnd = handler[1];
        const pid_t child = fork();
        ASSERT_GE(child, 0) << c.name;
        if (child == 0) c.end(c.code);
        g_HandlerEnd = -1;
        close(handler[1]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child) << c.name;
        char ran = 0;
        EXPECT_EQ(read(handler[0], &ran, 1), 0) << c.name << ": the program's exit handler ran in the child";
        close(handler[0]);
        ASSERT_TRUE(WIFEXITED(status)) << c.name << ": status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.name;
    }
}
