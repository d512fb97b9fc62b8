/*
 * Runs the built vorn-settings tool from the demo folder through a shell pipe, then checks that it
 * exits with status zero and prints the demo's settings attributes, product name and a Constants
 * line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The settings printer loads the demo's game.xml and property folder.
TEST(SettingsTool, PrintsTheDemoTree)
{
    const std::string command = std::string("cd ") + VORN_SOURCE_DIR + "/demo && " + VORN_BIN_DIR +
                                "/tools/vorn-settings game.xml 'properties\\*.xml'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(out.find("settings debug=\"1\" show_fps=\"true\""), std::string::npos) << out;
    EXPECT_NE(out.find("product=\"Vorn Demo\""), std::string::npos) << out;
    EXPECT_NE(out.find("Constants\n"), std::string::npos) << out;
}
