#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/ApplicationState.h"
#include "core/LoaderThread.h"
#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "net/BaseHTTPClient.h"
#include "platform/system/DatagramSocket.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/Text.h"
#include "script/Lua.h"
#include "tests/support/BoundedEnd.h"
#include "tests/support/TempFolder.h"

using namespace vorn;
using vorn::test::ReadForever;

namespace {

// A request whose worker is stuck in a system call, as one writing to a hung
// network mount is.
class StuckRequest : public gui::CBaseHTTPClient {
public:
    StuckRequest() : CBaseHTTPClient(L"stuck", false) {}
    ~StuckRequest() override { StopWorker(); }
    void HTTPSend() override { ReadForever(); }
};

}  // namespace

// Each wait the game's way out may make, stuck for good: the process ends at
// the cut with the code decided, and the line names the wait.
TEST(GameWayOut, EveryWaitStuckOnTheWayOutIsCutAndNamed)
{
    struct Case {
        const char* wait;
        std::function<void()> wayOut;
    };
    vorn::test::TempFolder folder;
    const Case cases[] = {
        {"the worker of an HTTP request",
         [&folder] {
             auto* request = new StuckRequest;
             request->Get(L"http://127.0.0.1/file.txt", platform::Utf8ToWide(folder.File("file.txt")), true);
             request->Abort();
         }},
        {"the loader thread",
         [] {
             core::StateWord state{core::AppStateInitializing};
             core::CLoaderThread loader;
             loader.Start(state, [] { ReadForever(); });
             loader.Join();
         }},
        {"the scripts' finalizers",
         [] {
             auto lua = std::make_unique<lua::CLua>(L"", false);
             lua->Run(
                 std::string("kept = newproxy(true)\n"
                             "getmetatable(kept).__gc = function() while true do end end\n"));
             lua.reset();
         }},
        {"the log service",
         [&folder] {
             // A service that takes the client's greeting and then no more.
             setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
             platform::DatagramReceiver service;
             if (!service.Bind(folder.File(core::CLogClient::kMailslotName))) _exit(2);
             core::CLogClient client(L"stuck", true);
             if (!client.IsEnabled()) _exit(3);
             core::CSubSystemLogClient(L"misc", &client).LogString(0, "a line nobody takes");
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(vorn::test::RunBoundedEnd(1, c.wait, c.wayOut), testing::ExitedWithCode(1),
                    "the process ends without waiting for .*" + vorn::test::LiteralPattern(c.wait))
            << c.wait;
    }
}
