// The game program. It runs from the game folder and ignores its command line.
#include <cstdio>
#include <memory>
#include <string>

#include "core/FileWatcher.h"
#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "platform/system/Folders.h"
#include "platform/system/Process.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/Text.h"
#include "platform/window/DisplayLoss.h"
#include "platform/window/Signals.h"

int main()
{
    vorn::misc::SetFileWatchingDisabled(true);
    // A child a library forks (the message box under X) ends without the game's exit handlers.
    platform::EndForkedChildrenAtOnce();
    // SIGTERM and SIGINT arrive as a close request, a second one as the end of the session.
    platform::InstallCloseSignals();
    // One the main thread cannot take (a long start-up, a message box) ends the game all the same.
    platform::SetUnansweredCloseHandler([](bool parked) {
        if (tesk::CApp* app = tesk::CApp::Current()) app->EndUnanswered(parked);
    });
    // Once the game's end is decided, a worker stuck in a system call or the
    // scripts' finalizers do not keep it: it ends within two seconds.
    platform::ShutdownBound::Enable([](const std::string& line) {
        vorn::core::GetCoreLog().LogString(vorn::core::CLogClient::Warning, line);
        std::fprintf(stderr, "vorn-game: %s\n", line.c_str());
    });
    platform::ShutdownBound::Step("the message loop");
    auto app = std::make_unique<tesk::CApp>();
    app->SetStartFolder(platform::Utf8ToWide(platform::CurrentFolder()));
    if (app->Init()) {
        if (vorn::gui::BaseWindowPtr start = tesk::CLoadWindow::CreateFromSettings()) {
            app->SetMainWindow(start);
            app->Run();
        }
    }
    // A start-up that failed, or an error that ended the loop, says so here
    // too: the log service may not run.
    const std::wstring failure = app->GetInitError();
    const std::wstring loopError = app->GetLoopError();
    platform::ShutdownBound::Step("the application's teardown");
    app->DoShutdown();
    const int code = app->GetExitCode();
    app.reset();
    platform::RestoreCloseSignals();
    platform::ShutdownBound::StepIntoExitHandlers();
    if (!failure.empty()) {
        std::fprintf(stderr, "vorn-game: start-up failed: %s\n", platform::WideToUtf8(failure).c_str());
    } else if (!loopError.empty()) {
        std::fprintf(stderr, "vorn-game: the game ended for an error: %s\n", platform::WideToUtf8(loopError).c_str());
    } else if (platform::GetDisplayLossCause() == platform::DisplayLossCause::WindowNeverMapped) {
        std::fprintf(stderr, "vorn-game: the window system did not show the game's window on the display %s within %u ms\n",
                     platform::LostDisplayName().c_str(), platform::kMapGiveUpMs);
    } else if (platform::GetDisplayLossCause() == platform::DisplayLossCause::StoppedAnswering) {
        std::fprintf(stderr, "vorn-game: the display %s stopped answering while a close request waited\n",
                     platform::LostDisplayName().c_str());
    } else if (platform::IsDisplayLost()) {
        std::fprintf(stderr, "vorn-game: the connection to the display %s was lost\n",
                     platform::LostDisplayName().c_str());
    }
    return code;
}
