// Window effect files: the text of one read as "properties/effects.xml" into
// the application's settings, whose "gui_effect" elements the game's window
// effects read, then a dialog shown, shadowed and hidden over its parent as
// the game does, and a window without parent shown and hidden, each updated
// and drawn on a headless 64 x 64 renderer over frames of a manual clock
// that reach past long effects.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/Settings.h"
#include "game/WindowHideEffect.h"
#include "game/WindowShadowEffect.h"
#include "game/WindowShowEffect.h"
#include "graphics/Renderer.h"
#include "gui/Window.h"
#include "tests/fuzz/support/GameFolder.h"
#include "tests/fuzz/support/GameFuzzApp.h"

using vorn::fuzz::WriteText;

namespace {

constexpr unsigned kScreen = 64;

class EffectsFuzzApp : public vorn::fuzz::GameFuzzApp {
public:
    explicit EffectsFuzzApp(const std::string& game) : GameFuzzApp(game) { OpenScreen(kScreen); }

    // The settings hold this input's effects only.
    bool ReadEffects(const uint8_t* data, size_t size)
    {
        for (const vorn::core::SettingsGroupPtr& child : m_Settings.GetChildrenSnapshot()) m_Settings.RemoveChild(*child);
        return m_Settings.ParseXml(reinterpret_cast<const char*>(data), size);
    }
};

EffectsFuzzApp& App()
{
    static EffectsFuzzApp* const app = [] {
        const std::filesystem::path game = vorn::fuzz::PrepareGameFolder();
        WriteText(game / "properties/resources.xml", "<?xml version=\"1.0\"?>\n<Resources/>\n");
        return new EffectsFuzzApp(game.string());
    }();
    return *app;
}

// Frames of the clock's step, each updating and drawing the window.
void Frames(vorn::gui::CWindow& window, int count, double ms)
{
    EffectsFuzzApp& app = App();
    for (int i = 0; i < count; ++i) {
        app.Step(ms);
        window.Update();
        vorn::graphics::CRenderer& renderer = app.Renderer();
        if (!renderer.BeginScene()) continue;
        window.Draw(renderer);
        renderer.EndScene();
    }
}

void Run()
{
    const boost::intrusive_ptr<vorn::gui::CWindow> parent(new vorn::gui::CWindow);
    const boost::intrusive_ptr<vorn::gui::CWindow> dialog(new vorn::gui::CWindow);
    parent->SetSize(kScreen, kScreen);
    dialog->SetOffset(10, 12);
    dialog->SetSize(40, 30);
    parent->AddChildWindow(dialog);
    dialog->AddEffect(new tesk::CWindowShowEffect);
    dialog->AddEffect(new tesk::CWindowShadowEffect(L"shadow_window_effect"));
    Frames(*parent, 4, 40);
    Frames(*parent, 3, 60000);
    dialog->AddEffect(new tesk::CWindowHideEffect);
    parent->RemoveChildWindow();
    Frames(*parent, 4, 40);
    Frames(*parent, 3, 60000);
    // Shown again after its hide.
    parent->AddChildWindow(dialog);
    dialog->AddEffect(new tesk::CWindowShowEffect);
    Frames(*parent, 2, 40);
    parent->RemoveChildWindow();

    const boost::intrusive_ptr<vorn::gui::CWindow> alone(new vorn::gui::CWindow);
    alone->SetSize(20, 20);
    alone->AddEffect(new tesk::CWindowShowEffect);
    Frames(*alone, 2, 40);
    alone->AddEffect(new tesk::CWindowHideEffect);
    Frames(*alone, 2, 60000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!App().ReadEffects(data, size)) return 0;
    Run();
    return 0;
}
