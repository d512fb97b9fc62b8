// Branding files: the text of one read as "branch/branch.xml" by the branding
// screen, which then runs its splashes to the end on a manual clock, draws
// on a headless 64 x 64 renderer and has every logo pressed; links go to a
// recording hook, never to a program. The game folder holds the pictures a
// branding file may name ("splash", "logo").
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/Branch.h"
#include "graphics/Renderer.h"
#include "platform/window/OpenUrl.h"
#include "tests/fuzz/support/GameFolder.h"
#include "tests/fuzz/support/GameFuzzApp.h"

using vorn::fuzz::WritePicture;
using vorn::fuzz::WriteText;

namespace {

constexpr unsigned kScreen = 64;

const char* const kResources = R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources>
  <image id="splash" file="images/splash.png"/>
  <image id="logo" file="images/logo.png"/>
</Resources>
)";

class BranchFuzzApp : public vorn::fuzz::GameFuzzApp {
public:
    explicit BranchFuzzApp(const std::string& game) : GameFuzzApp(game) { OpenScreen(kScreen); }
};

// Made once and kept for the whole run.
BranchFuzzApp& App()
{
    static BranchFuzzApp* const app = [] {
        const std::filesystem::path game = vorn::fuzz::PrepareGameFolder();
        WriteText(game / "properties/resources.xml", kResources);
        WritePicture(game / "images/splash.png", 40, 30, 0xFF4060A0);
        WritePicture(game / "images/logo.png", 16, 8, 0xFFA06040, true);
        platform::SetOpenUrlHook([](const std::string&) {});
        return new BranchFuzzApp(game.string());
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BranchFuzzApp& app = App();
    WriteText("branch/branch.xml", std::string(reinterpret_cast<const char*>(data), size));
    const tesk::BranchPtr branch(new tesk::CBranch(std::wstring(), L"branch/branch.xml", L"loading"));
    // Long splashes are cut short: the clock jumps a minute per frame after the first ones.
    for (int frame = 0; frame < 64 && !branch->IsDone(); ++frame) {
        app.Step(frame < 8 ? 50 : 60000);
        branch->Update();
    }
    if (app.Renderer().BeginScene()) {
        branch->Draw(app.Renderer());
        app.Renderer().EndScene();
    }
    for (const vorn::gui::WidgetPtr& logo : branch->GetLogos()) branch->OnChildAction(L"pressed", logo.get());
    for (const vorn::gui::WidgetPtr& child : branch->GetChildWidgets())
        branch->OnChildAction(L"pressed", child.get());
    return 0;
}
