// Particle descriptions: any bytes read as a particle file, each of its first
// "particle" elements loaded into a particle system as the clips and scenes
// load one, then run as a game runs it: moved, updated over frames of a
// manual clock, drawn on a headless 64 x 64 renderer, given a new emission,
// advanced, copied, reset and asked whether it is dead. The resources hold
// the animated picture the descriptions may name ("particle", four frames).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/BadCast.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "graphics/ParticleSystem.h"
#include "graphics/Renderer.h"
#include "tests/fuzz/support/GameFolder.h"
#include "tests/fuzz/support/GameFuzzApp.h"

using namespace vorn;
using graphics::CParticleSystem;

namespace {

constexpr unsigned kScreen = 64;
constexpr double kFrameMs = 20;
constexpr size_t kMaxSystems = 4;

const char* const kResources = R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources><image id="particle" file="images/particle.png" cols="2" rows="2" frame_delay="50"/></Resources>
)";

class ParticleFuzzApp : public fuzz::GameFuzzApp {
public:
    explicit ParticleFuzzApp(const std::string& game) : GameFuzzApp(game) { OpenScreen(kScreen); }
};

ParticleFuzzApp& App()
{
    static ParticleFuzzApp* const app = [] {
        const std::filesystem::path game = fuzz::PrepareGameFolder();
        fuzz::WriteText(game / "properties/resources.xml", kResources);
        fuzz::WritePicture(game / "images/particle.png", 8, 8, 0x80FFFFFF);
        return new ParticleFuzzApp(game.string());
    }();
    return *app;
}

void Frames(CParticleSystem& system, int count)
{
    graphics::CRenderer& renderer = App().Renderer();
    for (int i = 0; i < count; ++i) {
        App().Step(kFrameMs);
        system.SetLocation(float(kScreen / 2 + i * 3), float(kScreen / 2 - i));
        system.Update();
        if (!renderer.BeginScene()) continue;
        system.Render(&renderer);
        renderer.EndScene();
    }
}

void Run(const core::CSettingsGroup& description)
{
    CParticleSystem system;
    try {
        system.Load(description);
    } catch (const core::BadCast&) {
        return;
    }
    Frames(system, 4);
    system.SetEmission(system.GetEmission() * 2 + 1);
    system.Advance(200, 20);
    Frames(system, 2);
    {
        CParticleSystem copy(system);
        Frames(copy, 2);
        CParticleSystem assigned;
        assigned = copy;
        Frames(assigned, 1);
    }
    system.Reset();
    system.DropOldPos();
    Frames(system, 1);
    system.IsDead();
}

void Collect(const core::CSettingsGroup& group, std::vector<const core::CSettingsGroup*>& found)
{
    for (const core::SettingsGroupPtr& child : group.GetChildren()) {
        if (found.size() == kMaxSystems) return;
        if (child->GetId() == L"particle") found.push_back(child.get());
        else Collect(*child, found);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    App();
    core::CSettings settings;
    settings.ParseXml(reinterpret_cast<const char*>(data), size);
    std::vector<const core::CSettingsGroup*> descriptions;
    Collect(settings, descriptions);
    for (const core::CSettingsGroup* description : descriptions) Run(*description);
    return 0;
}
