/*
 * Runs each Lua script file that SuiteFiles finds in the suite folder as one instance of a
 * parameterized test named by SuiteTestName. A file passes when RunFile returns no failed checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gui/LuaSuite.h"

namespace {

constexpr const char* kFolder = "tests/gui/lua/";

class LuaSuite : public vorn::gui::testing::LuaSuiteFixture, public ::testing::WithParamInterface<std::string> {
protected:
    LuaSuite() : LuaSuiteFixture(kFolder) {}
};

}  // namespace

TEST_P(LuaSuite, FilePassesEveryCheck)
{
    const std::vector<std::string> failed = RunFile(GetParam());
    std::string all;
    // Lists every failed check on its own line.
    for (const std::string& line : failed) all += line + "\n";
    EXPECT_TRUE(failed.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Files, LuaSuite, ::testing::ValuesIn(vorn::gui::testing::SuiteFiles(kFolder)),
                         &vorn::gui::testing::SuiteTestName);
