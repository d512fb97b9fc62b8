// Game settings files: the text of one read as "game.xml" by the framework's
// start-up (debug level, company, product, versions and window title, which
// may name strings of the string table), the single-instance lock and the
// data folder made from them, then the window opened headless at 64 x 64,
// one frame drawn, and the application shut down. Each input starts an
// application of its own in a game folder whose data home lies inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/StringTable.h"
#include "core/app/Application.h"
#include "core/app/StandaloneApplication.h"
#include "graphics/Renderer.h"
#include "platform/system/Folders.h"
#include "tests/fuzz/support/GameFolder.h"

using vorn::fuzz::WriteText;

namespace {

const char* const kStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<strings><string id="1">Lantern Games</string><string id="2">The Lantern Inn $1</string>
<string id="3">%s %d</string></strings>
)";

class GameXmlApp : public vorn::core::CApplication {
public:
    GameXmlApp() : m_Integration(false, false) { SetSystemIntegration(&m_Integration); }
    ~GameXmlApp() override { DoShutdown(); }

    vorn::core::CStandaloneApplication m_Integration;
};

const std::filesystem::path& Game()
{
    static const std::filesystem::path game = [] {
        const std::filesystem::path folder = vorn::fuzz::PrepareGameFolder();
        WriteText(folder / "properties/strings.xml", kStrings);
        std::filesystem::create_directories(folder / "data");
        // The data folders the company and product name go with the game folder.
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        platform::SetCurrentFolder(folder.string());
        vorn::misc::CStringTable::Instance().SetFileName(L"properties/strings.xml");
        return folder;
    }();
    return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteText(Game() / "game.xml", std::string(reinterpret_cast<const char*>(data), size));
    GameXmlApp app;
    if (!app.Init()) return 0;
    app.GetWindowTitle();
    app.SetSmallestWindow(64, 64);
    if (!app.ChangeScreenMode(false, true, 64, 64)) return 0;
    vorn::graphics::CRenderer* renderer = app.GetRenderer();
    if (renderer && renderer->BeginScene()) renderer->EndScene();
    return 0;
}
