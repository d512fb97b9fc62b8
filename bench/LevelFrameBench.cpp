// A frame of the demo's first level on a headless 1024 x 768 renderer with the
// software device: the drawer's pop-up open, the key on the cursor and the
// scene fading, 500 frames of 20 ms each (tick and draw). Each frame's device
// calls are captured by the recording device and, after the run, replayed on
// the software device alone; the milliseconds per frame and the ratio of the
// game's frame to the replay are printed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "core/FileWatcher.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "graphics/Color.h"
#include "graphics/Renderer.h"
#include "gui/BaseWindow.h"
#include "gui/ColorChangeEffect.h"
#include "platform/graphics/PngFile.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/graphics/VertexFormat.h"
#include "platform/system/Clock.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "quest/ObjectsBox.h"
#include "quest/ObjectsBoxWidget.h"
#include "quest/SceneWidget.h"
#include "script/Lua.h"

namespace {

using namespace vorn;
using bench::Median;
using bench::ThreadMilliseconds;
namespace fs = std::filesystem;
namespace gfx = platform::gfx;

const int kFrames = bench::Size(500, 5);
constexpr double kFrameMs = 20;
using Point = std::pair<int, int>;

// Passes every call to the device in front: the renderer's own, or a recording
// device over it while a frame is captured.
class SwitchDevice : public gfx::Device3D {
public:
    explicit SwitchDevice(gfx::Device3DPtr inner)
        : inner(std::move(inner)), recorder(std::make_shared<gfx::RecordingDevice>(this->inner))
    {
    }
    gfx::Result GetCaps(gfx::DeviceCaps& caps) override { return Front().GetCaps(caps); }
    gfx::Result BeginScene() override { return Front().BeginScene(); }
    gfx::Result EndScene() override { return Front().EndScene(); }
    gfx::Result Clear(uint32_t count, const gfx::Rect* rects, uint32_t flags, uint32_t color, float z,
                      uint32_t stencil) override
    {
        return Front().Clear(count, rects, flags, color, z, stencil);
    }
    gfx::Result SetRenderTarget(const gfx::DeviceSurfacePtr& target, uint32_t flags) override
    {
        return Front().SetRenderTarget(target, flags);
    }
    gfx::Result SetRenderState(uint32_t state, uint32_t value) override { return Front().SetRenderState(state, value); }
    gfx::Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        return Front().SetTextureStageState(stage, type, value);
    }
    gfx::Result SetTexture(uint32_t stage, const gfx::DeviceSurfacePtr& texture) override
    {
        return Front().SetTexture(stage, texture);
    }
    gfx::Result DrawPrimitive(uint32_t primitiveType, uint32_t vertexFormat, const void* vertices,
                              uint32_t vertexCount, uint32_t flags) override
    {
        return Front().DrawPrimitive(primitiveType, vertexFormat, vertices, vertexCount, flags);
    }

    gfx::Device3DPtr inner;
    std::shared_ptr<gfx::RecordingDevice> recorder;
    bool recording = false;

private:
    gfx::Device3D& Front() { return recording ? static_cast<gfx::Device3D&>(*recorder) : *inner; }
};

// The game whose renderer draws through a switch device.
class BenchGame : public tesk::CApp {
public:
    bool CanChangeScreenMode(bool fullScreen, bool bpp32, unsigned width, unsigned height) override
    {
        GetRenderer()->SetDeviceWrapper([this](const gfx::Device3DPtr& inner) {
            device = std::make_shared<SwitchDevice>(inner);
            return device;
        });
        return tesk::CApp::CanChangeScreenMode(fullScreen, bpp32, width, height);
    }
    std::shared_ptr<SwitchDevice> device;
};

// A recorded call with its vertices written back in their format.
struct Replayed {
    gfx::RecordingDevice::Record record;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Encode(const gfx::RecordingDevice::Record& record)
{
    gfx::VertexLayout layout;
    if (record.vertices.empty() || !gfx::DecodeVertexFormat(record.vertexFormat, layout)) return {};
    std::vector<uint8_t> bytes(size_t(layout.stride) * record.vertices.size());
    for (size_t i = 0; i < record.vertices.size(); ++i) {
        const gfx::VertexData& vertex = record.vertices[i];
        uint8_t* at = bytes.data() + size_t(layout.stride) * i;
        const float position[4] = {vertex.x, vertex.y, vertex.z, vertex.rhw};
        std::memcpy(at, position, sizeof position);
        if (layout.diffuseOffset >= 0) std::memcpy(at + layout.diffuseOffset, &vertex.diffuse, 4);
        if (layout.specularOffset >= 0) std::memcpy(at + layout.specularOffset, &vertex.specular, 4);
        for (uint32_t set = 0; set < layout.texCount; ++set) {
            std::memcpy(at + layout.texOffset + set * 8, &vertex.u[set], 4);
            std::memcpy(at + layout.texOffset + set * 8 + 4, &vertex.v[set], 4);
        }
    }
    return bytes;
}

void Replay(gfx::Device3D& device, const std::vector<Replayed>& calls)
{
    using Call = gfx::RecordingDevice::Call;
    for (const Replayed& call : calls) {
        const gfx::RecordingDevice::Record& r = call.record;
        switch (r.call) {
        case Call::GetCaps: break;
        case Call::BeginScene: device.BeginScene(); break;
        case Call::EndScene: device.EndScene(); break;
        case Call::Clear:
            device.Clear(uint32_t(r.rects.size()), r.rects.empty() ? nullptr : r.rects.data(), r.flags, r.value, 1.0f,
                         0);
            break;
        case Call::SetRenderTarget: device.SetRenderTarget(r.surface, r.flags); break;
        case Call::SetRenderState: device.SetRenderState(r.type, r.value); break;
        case Call::SetTextureStageState: device.SetTextureStageState(r.stage, r.type, r.value); break;
        case Call::SetTexture: device.SetTexture(r.stage, r.surface); break;
        case Call::DrawPrimitive:
            device.DrawPrimitive(r.type, r.vertexFormat, call.bytes.empty() ? nullptr : call.bytes.data(),
                                 r.vertexCount, r.flags);
            break;
        }
    }
}

// The demo without its branding, in a temporary folder that also holds the
// player's files and the single-instance lock (so that a game running
// beside the benchmark does not turn it away); the folder goes at the end.
class Session {
public:
    Session()
    {
        std::string pattern = (fs::temp_directory_path() / "vorn-level-frame-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        m_Folder = pattern;
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            setenv(variable, m_Folder.c_str(), 1);
        const fs::path demo = VORN_SOURCE_DIR "/demo", game = fs::path(m_Folder) / "game";
        fs::create_directories(game);
        for (const fs::directory_entry& entry : fs::directory_iterator(demo))
            if (entry.path().filename() != "branch")
                fs::copy(entry.path(), game / entry.path().filename(), fs::copy_options::recursive);
        m_OldCwd = platform::CurrentFolder();
        platform::SetCurrentFolder(game.string());
    }
    ~Session()
    {
        if (m_Folder.empty()) return;
        platform::SetCurrentFolder(m_OldCwd);
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
    bool Ready() const { return !m_Folder.empty(); }

private:
    std::string m_Folder, m_OldCwd;
};

class Driver {
public:
    explicit Driver(BenchGame& game) : m_Game(game) {}

    void Frame()
    {
        m_Clock.Advance(kFrameMs);
        m_Game.Tick();
        m_Game.Render();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) Frame();
    }
    void Click(Point point)
    {
        Post(platform::WM_MOUSEMOVE, 0, point);
        Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
        Post(platform::WM_LBUTTONUP, 0, point);
        Deliver();
        Frames(3);
    }
    void MoveTo(Point point)
    {
        Post(platform::WM_MOUSEMOVE, 0, point);
        Deliver();
        Frames(1);
    }

    gui::CBaseWindow* LevelWindow() const
    {
        gui::CBaseWindow* menu = m_Game.GetMainWindow().get();
        return menu ? menu->GetChildWindow().get() : nullptr;
    }
    hobe::CSceneWidget* Scene() const
    {
        gui::CBaseWindow* level = LevelWindow();
        return level ? dynamic_cast<hobe::CSceneWidget*>(level->GetWidget(L"scene", true).get()) : nullptr;
    }
    hobe::CObjectsBoxWidget* Box() const
    {
        gui::CBaseWindow* level = LevelWindow();
        return level ? dynamic_cast<hobe::CObjectsBoxWidget*>(level->GetWidget(L"box", true).get()) : nullptr;
    }
    hobe::CSceneWidget* Popup() const
    {
        hobe::CSceneWidget* scene = Scene();
        if (!scene) return nullptr;
        for (const gui::WidgetPtr& child : scene->GetChildWidgets())
            if (auto* popup = dynamic_cast<hobe::CSceneWidget*>(child.get())) return popup;
        return nullptr;
    }
    Point ScenePoint(float x, float y) const
    {
        const misc::Vector<float> at = Scene()->GetAbsPos(true);
        return {int(at.X + x), int(at.Y + y)};
    }
    int BoxCellOf(const std::wstring& id) const
    {
        const hobe::CObjectsBox* box = Box() ? Box()->GetObjectsBox() : nullptr;
        for (size_t i = 0; box && i < box->EnumObjects(); ++i)
            if (box->GetObject(i)->Item->GetId() == id) return int(i);
        return -1;
    }
    Point BoxCell(int cell) const
    {
        const hobe::CObjectsBoxWidget* box = Box();
        const misc::Vector<float> at = box->GetAbsPos(true);
        const float width = box->GetSize().X / 6;
        return {int(at.X + width * cell + width / 2), int(at.Y + box->GetSize().Y / 2)};
    }
    Point MenuCentre(const wchar_t* id) const
    {
        const gui::WidgetPtr widget = m_Game.GetMainWindow()->GetWidget(id, true);
        if (!widget) return {-1, -1};
        const misc::Vector<float> pos = widget->GetAbsPos(true);
        return {int(pos.X + widget->GetSize().X / 2), int(pos.Y + widget->GetSize().Y / 2)};
    }

private:
    void Post(platform::UINT message, platform::WPARAM wParam, Point point)
    {
        platform::PostMessage(m_Game.GetSystemIntegration()->GetWindow(), message, wParam,
                              platform::MAKELPARAM(point.first, point.second));
    }
    void Deliver()
    {
        platform::MSG queued;
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            platform::DispatchMessage(&queued);
        }
    }

    BenchGame& m_Game;
    // Set before the game starts, so every timer runs on it.
    platform::ManualClock m_Clock{1000};
};

bool Fail(const char* why)
{
    std::fprintf(stderr, "LevelFrameBench: %s\n", why);
    return false;
}

// Through the loading to the menu, then Play with a new player: the drawer
// opened from the desk, its key taken into the box and from there onto the
// cursor, the mouse over the scene and the scene fading out slowly.
bool ReachTheFrame(BenchGame& game, Driver& driver)
{
    game.SetStartFolder(platform::Utf8ToWide(platform::CurrentFolder()));
    if (!game.Init()) return Fail("the game did not initialise");
    game.SetFrameRate(0);
    const gui::BaseWindowPtr loading = tesk::CLoadWindow::CreateFromSettings();
    game.SetMainWindow(loading);
    const auto loaded = [&] { return game.GetMainWindow() && game.GetMainWindow()->GetId() != loading->GetId(); };
    for (int pass = 0; pass < 5000 && !loaded(); ++pass) {
        driver.Frame();
        platform::SleepMs(1);
    }
    if (!loaded()) return Fail("the menu never came");
    // The menu's buttons grow in.
    driver.Frames(100);
    lua::CLua* main = lua::CLua::GetLua(L"main");
    if (!main || !main->Run(std::string("assert(Profiles.NewPlayer('Tester'))"))) return Fail("no new player");
    driver.Click(driver.MenuCentre(L"play"));
    if (!driver.Scene() || !driver.Box()) return Fail("Play started no level");
    // The scene fades in.
    driver.Frames(25);
    driver.Click(driver.ScenePoint(100, 232));
    hobe::CSceneWidget* popup = driver.Popup();
    if (!popup) return Fail("the desk opened no drawer");
    const misc::Vector<float> drawer = popup->GetAbsPos(true);
    driver.Click({int(drawer.X + popup->GetInsets().Left + 120), int(drawer.Y + popup->GetInsets().Top + 60)});
    const int key = driver.BoxCellOf(L"key");
    if (key < 0) return Fail("the key is not in the box");
    driver.Click(driver.BoxCell(key));
    if (!driver.Popup()) return Fail("the drawer closed");
    driver.MoveTo(driver.ScenePoint(330, 120));
    // Longer than the run, so the fade goes on through every frame.
    driver.Scene()->AddEffect(
        new gui::CColorChangeEffect(graphics::Color(255, 255, 255, 64), float(kFrames * kFrameMs * 2), 0, nullptr));
    driver.Frames(10);
    return true;
}

}  // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Both sides are timed in this thread's processor time: the device draws
    // on it alone.
    setenv("VORN_DRAW_THREADS", "1", 1);
    // The demo's 1024 x 768 window and its frame need a desktop larger than the dummy display.
    platform::SetWorkAreaHook([](platform::RECT& work) {
        work = platform::RECT{0, 0, 1920, 1080};
        return true;
    });
    misc::SetFileWatchingDisabled(true);
    Session session;
    if (!session.Ready()) return Fail("no temporary folder"), 1;
    BenchGame game;
    Driver driver(game);
    if (!ReachTheFrame(game, driver)) return 1;
    SwitchDevice& device = *game.device;

    // Interleaved, so that a busy machine weighs on both alike: each game
    // frame, then the same frame captured and its calls replayed.
    std::vector<double> frames, replays;
    size_t draws = 0;
    bench::Calibration calibration;
    calibration.Measure();
    for (int frame = 0; frame < kFrames; ++frame) {
        const double start = ThreadMilliseconds();
        driver.Frame();
        frames.push_back(ThreadMilliseconds() - start);
        // Nothing moved since the tick: drawn again, it is the same frame.
        device.recorder->ClearRecords();
        device.recording = true;
        game.Render();
        device.recording = false;
        std::vector<Replayed> calls;
        draws = 0;
        for (const gfx::RecordingDevice::Record& record : device.recorder->Records()) {
            calls.push_back({record, Encode(record)});
            draws += record.call == gfx::RecordingDevice::Call::DrawPrimitive;
        }
        const gfx::Image drawn = frame == 0 ? bench::Capture(*game.GetRenderer()) : gfx::Image();
        const double replayStart = ThreadMilliseconds();
        Replay(*device.inner, calls);
        replays.push_back(ThreadMilliseconds() - replayStart);
        // The floor counts only if it draws the frame's pixels.
        if (frame == 0) {
            const size_t differing = bench::DifferingPixels(drawn, bench::Capture(*game.GetRenderer()), 0);
            if (!bench::Check(differing == 0, "LevelFrameBench: the replayed frame differs in " +
                                                  std::to_string(differing) + " pixels"))
                return bench::ExitCode();
        }
        // Set to a file name, the first and the last frame are kept there to be looked at.
        if (const char* keep = std::getenv("VORN_KEEP_BENCH_FRAME"); keep && (frame == 0 || frame == kFrames - 1)) {
            game.Render();
            gfx::Image image;
            if (gfx::CaptureSurface(*game.GetRenderer()->GetBackSurface(), image) == gfx::DD_OK)
                gfx::WritePng(keep + std::to_string(frame) + ".png", image, false);
        }
    }

    calibration.Measure();
    const double frame = Median(frames), replay = Median(replays);
    std::printf("level 1, drawer open, key on the cursor, scene fading; %d frames at 1024 x 768, software device, "
                "thread time, medians; %zu primitives a frame\n",
                kFrames, draws);
    calibration.Print();
    calibration.PrintLimit("game frame (tick + draw)", frame, 10.0, "ms");
    bench::PrintRatio("game frame / replay", frame, replay, 1.5);
    misc::SetFileWatchingDisabled(false);
    return bench::ExitCode();
}
