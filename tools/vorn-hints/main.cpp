// Builds the hints files of a game: starts the game in the given folder
// without showing anything, then calls the scripts' hint build, the Lua
// function "BuildHints" of the state "main", which writes one file per level
// under "hints/" and returns the ids of the levels that cannot be finished.
// Exit status: 0 when every level's file was written, 1 when a level failed
// or the game did not start, 2 for a wrong command line.
#include <cstdio>
#include <memory>
#include <string>

#include "core/FileWatcher.h"
#include "game/App.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "script/Lua.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorn-hints <game folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!platform::SetCurrentFolder(folder)) {
        std::fprintf(stderr, "vorn-hints: cannot enter the game folder %s\n", folder.c_str());
        return 1;
    }
    vorn::misc::SetFileWatchingDisabled(true);
    auto app = std::make_unique<tesk::CApp>();
    app->SetStartFolder(platform::Utf8ToWide(platform::CurrentFolder()));
    int status = 1;
    if (!app->Init()) {
        std::fprintf(stderr, "vorn-hints: start-up failed: %s\n", platform::WideToUtf8(app->GetInitError()).c_str());
    } else if (vorn::lua::CLua* lua = vorn::lua::CLua::GetLua(L"main"); !lua) {
        std::fprintf(stderr, "vorn-hints: the game has no Lua state \"main\"\n");
    } else if (!lua->Run(std::string("assert(type(BuildHints) == 'function', 'no function BuildHints')"))) {
        std::fprintf(stderr, "vorn-hints: the game's scripts define no function BuildHints\n");
    } else {
        const std::string failed = lua->CallLuaFunction<std::string>("BuildHints");
        if (failed.empty()) {
            status = 0;
        } else {
            std::fprintf(stderr, "vorn-hints: levels that cannot be finished: %s\n", failed.c_str());
        }
    }
    app->DoShutdown();
    app.reset();
    return status;
}
