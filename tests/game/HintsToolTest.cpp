/*
 * Runs the vorn-hints tool as a child process on a copy of the demo game and checks the hints
 * files it writes. The fixture copies the demo, deletes the copy's hints folder so every file read
 * afterwards comes from this run, and sends the tool's standard error to a file in a separate
 * temporary folder. One test compares each regenerated level file byte for byte with the committed
 * one. The other blanks one door's item use in quest.xml and expects exit status 1, an error
 * naming only that level, and the other level's file still written.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/system/Clock.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"
#include "tests/support/ProcessEnd.h"

// Passed to posix_spawn so the tool runs with the test's own environment.
extern char** environ;

using namespace vorn;

namespace {

const std::string kDemo = VORN_SOURCE_DIR "/demo/";
// 240000 ms, four minutes, is the limit given to WaitExit.
const int kToolTimeoutMs = 240000;

// vorn-hints on a game folder, its standard error kept; the exit status, -1 when it hangs.
int RunHintsTool(const std::string& folder, const std::string& errorFile)
{
    const std::string program = std::string(VORN_BIN_DIR) + "/tools/vorn-hints";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is opened with O_TRUNC, so Errors() shows only the latest run's output.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? vorn::test::WaitExit(pid, kToolTimeoutMs) : -1;
}

std::vector<std::string> LevelIds(const std::string& questXml)
{
    std::vector<std::string> ids;
    // Captures each level's id in document order, so `<level id="L1"` yields "L1"; other quoting
    // or spacing would not match.
    const std::regex level("<level id=\"([^\"]*)\"");
    for (std::sregex_iterator it(questXml.begin(), questXml.end(), level), end; it != end; ++it)
        ids.push_back((*it)[1]);
    return ids;
}

class HintsTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::CopyDemo(fixture.Game());
        std::filesystem::remove_all(fixture.Game().File("hints"));
    }
    int Run() { return RunHintsTool(fixture.Game().Path(), errors.File("stderr")); }
    std::string Errors() const { return test::ReadFileBytes(errors.File("stderr")); }

    test::AppFixture fixture{""};
    test::TempFolder errors;
};

}  // namespace

// The committed hints files are what the tool makes of the demo's levels today.
TEST_F(HintsTool, RegeneratesEveryDemoLevelEqualToTheCommittedFiles)
{
    const std::vector<std::string> ids = LevelIds(test::ReadFileBytes(kDemo + "properties/quest.xml"));
    // Pins the demo's level list, so the loop below covers both levels.
    ASSERT_EQ(ids, (std::vector<std::string>{"L1", "L2"}));
    ASSERT_EQ(Run(), 0) << Errors();
    for (const std::string& id : ids) {
        SCOPED_TRACE("level " + id);
        const std::string made = test::ReadFileBytes(fixture.Game().File("hints/" + id));
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == test::ReadFileBytes(kDemo + "hints/" + id))
            << "demo/hints/" << id << " differs from the tool's file: run vorn-hints on demo/ again";
    }
}

// A door that no longer takes its item: the level cannot be finished, and
// the tool says which one; the other level's file is still written.
TEST_F(HintsTool, ALevelThatCannotBeFinishedFailsNamingIt)
{
    struct Case {
        const char* use;
        const char* failed;
        const char* written;
    };
    const Case cases[] = {{"s1=\"use_item(self, &quot;key&quot;)\"", "L1", "L2"},
                          {"s1=\"use_item(self, &quot;crank&quot;)\"", "L2", "L1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        // Cleared for each case, so the existence checks reflect only this run.
        std::filesystem::remove_all(fixture.Game().File("hints"));
        // Re-read from the demo for each case, so the first case's edit does not carry into the
        // second.
        std::string quest = test::ReadFileBytes(kDemo + "properties/quest.xml");
        const size_t at = quest.find(c.use);
        ASSERT_NE(at, std::string::npos);
        quest.replace(at, std::string(c.use).size(), "s1=\"\"");
        fixture.Game().Write("properties/quest.xml", quest);
        EXPECT_EQ(Run(), 1);
        // The trailing newline means L1 must be the whole list; a line listing "L1, L2" would not
        // match.
        EXPECT_NE(Errors().find(std::string("levels that cannot be finished: ") + c.failed + "\n"), std::string::npos)
            << Errors();
        EXPECT_FALSE(std::filesystem::exists(fixture.Game().File(std::string("hints/") + c.failed)));
        EXPECT_TRUE(std::filesystem::exists(fixture.Game().File(std::string("hints/") + c.written)));
    }
}
