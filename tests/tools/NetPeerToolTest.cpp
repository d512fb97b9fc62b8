#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the peer with the arguments under a time limit: what it printed, and its exit status.
std::pair<std::string, int> RunPeer(const std::string& arguments)
{
    const std::string command = "timeout 20 " + std::string(VORN_BIN_DIR) + "/tools/vorn-netpeer " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"", -1};
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

// Asking for help prints the usage and ends at once, serving nothing; an
// option without its value is refused with the usage instead of starting.
TEST(NetPeerTool, HelpPrintsTheUsageAndAnIncompleteOptionIsRefused)
{
    for (const char* help : {"--help", "-h"}) {
        const auto [out, status] = RunPeer(help);
        EXPECT_EQ(status, 0) << help << ": " << out;
        EXPECT_EQ(out.rfind("usage: vorn-netpeer", 0), 0u) << out;
        EXPECT_NE(out.find("127.0.0.1:25"), std::string::npos) << out;
        EXPECT_EQ(out.find("HTTP on 127.0.0.1:"), std::string::npos) << out;
    }
    const auto [out, status] = RunPeer("--port");
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("usage: vorn-netpeer"), std::string::npos) << out;
}
