#pragma once
// The process's application for widget tests: the recording renderer and
// resource manager of the text tests, an audio manager over the recording
// library with sound types the test adds, a time manager on a manual clock,
// a 10-wide test font "f" and a root widget that records the child actions
// reaching it. Mouse events go to the root in both passes, as the GUI root
// sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/TimeManager.h"
#include "graphics/Font.h"
#include "gui/Cursor.h"
#include "gui/Widget.h"
#include "gui/WidgetFactory.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "sound/AudioManager.h"
#include "tests/anim/SoundTypes.h"
#include "tests/graphics/TextFixture.h"

namespace vorn::test {

class WidgetApp : public TextApp {
public:
    WidgetApp() : TextApp(400, 300), m_Audio(new platform::audio::RecordingAudio)
    {
        m_AudioManager = new sound::CAudioManager(m_TimeManager.AttachTimer(L"AudioManager", nullptr),
                                                  std::unique_ptr<platform::audio::AudioLibrary>(m_Audio));
    }
    ~WidgetApp()
    {
        delete m_AudioManager;
        m_AudioManager = nullptr;
    }

    sound::CAudioManager& Audio() { return *m_AudioManager; }
    platform::audio::RecordingAudio& AudioRecorder() { return *m_Audio; }

private:
    platform::audio::RecordingAudio* m_Audio;  // owned by the audio manager
};

// The bounds of the vertices drawn since the device's records were last
// cleared, moved by half a pixel onto the pixel grid.
struct DrawnBounds {
    explicit DrawnBounds(const platform::gfx::RecordingDevice& device)
    {
        using platform::gfx::RecordingDevice;
        for (const RecordingDevice::Record& draw : device.RecordsOf(RecordingDevice::Call::DrawPrimitive))
            for (const auto& v : draw.vertices) {
                x0 = std::min(x0, v.x + 0.5f);
                y0 = std::min(y0, v.y + 0.5f);
                x1 = std::max(x1, v.x + 0.5f);
                y1 = std::max(y1, v.y + 0.5f);
                ++vertices;
            }
    }

    // "x0,y0 x1,y1", or "nothing".
    std::string Text() const
    {
        if (!vertices) return "nothing";
        char text[80];
        std::snprintf(text, sizeof text, "%.0f,%.0f %.0f,%.0f", x0 + 0.0f, y0 + 0.0f, x1 + 0.0f, y1 + 0.0f);
        return text;
    }

    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    size_t vertices = 0;
};

// What the widget draws in a scene of its own, its draws flushed to the
// recording device.
inline DrawnBounds DrawFlushed(graphics::CRenderer& renderer, platform::gfx::RecordingDevice& device,
                               gui::CBaseWidget& widget)
{
    EXPECT_TRUE(renderer.BeginScene());
    device.ClearRecords();
    widget.Draw(renderer);
    renderer.GetStateCache().Flush();
    const DrawnBounds bounds(device);
    renderer.EndScene();
    return bounds;
}

// A widget made by the factory under its type name and loaded from an XML
// element; null, with a failure, when the name makes another class.
template <class Widget>
boost::intrusive_ptr<Widget> LoadWidget(const wchar_t* type, const std::string& xml)
{
    const gui::WidgetPtr made = gui::WidgetFactory::Instance().Create(type);
    boost::intrusive_ptr<Widget> widget(dynamic_cast<Widget*>(made.get()));
    EXPECT_NE(widget, nullptr);
    if (!widget) return widget;
    core::CSettings settings;
    const std::string text = "<?xml version=\"1.0\"?>" + xml;
    EXPECT_TRUE(settings.ParseXml(text.data(), text.size()));
    widget->Load(*settings.GetFirstChild(), *core::CSettingsGroup::Empty());
    return widget;
}

// The root of a test's widgets: it records the actions its children send.
struct ActionRoot : gui::CWidget {
    ActionRoot() : CWidget(L"root", 0, 0) { SetSize(400, 300); }
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        actions.push_back(sender->GetId() + L":" + action);
    }
    std::vector<std::wstring> actions;
};

class WidgetTest : public ::testing::Test {
protected:
    using Call = platform::audio::RecordingAudio::Call;

    WidgetTest() : root(new ActionRoot)
    {
        app.WritePng("images/glyphs.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
        const std::string body = test::FixedFontBody("abcdefghijklmnopqrstuvwxyzPQ.");
        app.WriteFontFile(body);
        app.LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/>)"
                          R"(<font id="f" file="fonts/font.xml" image="glyphs"/></Resources>)");
        app.ClearLog();
    }
    ~WidgetTest() override
    {
        root->RemoveAllWidgets();
        gui::CCursor::Instance().SetCursor(gui::CCursor::CursorNone);
    }

    const graphics::CFont* Font() { return app.Resources().GetFont(L"f"); }

    // A picture of width x height whose quarters from the left have the
    // colours given, declared in the resources under the id.
    void Strip(const std::string& id, int width, int height, const std::vector<uint32_t>& quarters)
    {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = quarters[size_t(std::min(3, x * 4 / width))];
        app.WritePng("images/" + id + ".png", width, height, pixels);
        app.LoadResources("<Resources><image id=\"" + id + "\" file=\"images/" + id + ".png\"/></Resources>");
    }

    // A sound type whose file the recording library accepts.
    void AddSound(const std::string& name) { m_Sounds.Add(app.Audio(), app.AudioRecorder(), name); }

    // The sound types started since the last call, in order (resumes not counted).
    std::vector<std::string> TakeStarted() { return m_Sounds.TakeStarted(app.AudioRecorder()); }

    // One frame: the clock, the timer tree, the audio manager and the widgets.
    void Frame(double ms)
    {
        clock.Advance(ms);
        app.GetTimeManager().Update();
        app.Audio().Update();
        root->Update();
    }

    // Mouse events at a point of the root, hit pass then broadcast pass.
    void Move(int x, int y)
    {
        gui::CCursor::Instance().MoveTo({x, y});
        for (bool broadcast : {false, true}) root->OnMouseMove({x, y}, 0, broadcast);
    }
    void Down(int x, int y)
    {
        for (bool broadcast : {false, true}) root->OnMouseDown({x, y}, gui::CBaseWidget::LeftButton, 0, broadcast);
    }
    void Up(int x, int y)
    {
        for (bool broadcast : {false, true}) root->OnMouseUp({x, y}, gui::CBaseWidget::LeftButton, 0, broadcast);
    }
    void DoubleClick(int x, int y)
    {
        for (bool broadcast : {false, true}) root->OnDoubleClick({x, y}, 0, broadcast);
    }

    // The first element of an XML text; its tree lives as long as the test.
    core::SettingsGroupPtr Parse(const std::string& xml) { return app.Parse(xml); }

    // The bounding box of what the widget draws in one frame, "x0,y0 x1,y1",
    // or "nothing".
    std::string Drawn(gui::CBaseWidget& widget)
    {
        app.Recorder().ClearRecords();
        EXPECT_TRUE(app.Renderer().BeginScene());
        widget.Draw(app.Renderer());
        app.Renderer().EndScene();
        return DrawnBounds(app.Recorder()).Text();
    }

    std::vector<std::wstring> TakeLog()
    {
        std::vector<std::wstring> log = app.Log();
        app.ClearLog();
        return log;
    }

    // The time source must run on the manual clock before the application's time manager starts.
    platform::ManualClock clock{1000};
    WidgetApp app;
    boost::intrusive_ptr<ActionRoot> root;

private:
    SoundTypes m_Sounds;
};

}  // namespace vorn::test
