// The game program. It runs from the game folder and ignores its command line.
#include <memory>

#include "core/FileWatcher.h"
#include "game/App.h"
#include "gui/BaseWindow.h"
#include "platform/Folders.h"
#include "platform/Signals.h"
#include "platform/Text.h"

int main()
{
    vorn::misc::SetFileWatchingDisabled(true);
    // SIGTERM and SIGINT arrive as a close request, a second one as the end of the session.
    platform::InstallCloseSignals();
    auto app = std::make_unique<tesk::CApp>();
    app->SetStartFolder(platform::Utf8ToWide(platform::CurrentFolder()));
    if (app->Init()) {
        vorn::gui::BaseWindowPtr start(new vorn::gui::CBaseWindow(L"loading"));
        app->SetMainWindow(start);
        app->Run();
    }
    app->DoShutdown();
    app.reset();
    platform::RestoreCloseSignals();
    return 0;
}
