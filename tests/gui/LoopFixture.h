#pragma once
// The real application in its message loop with a 320 x 240 window on a
// 320 x 240 design resolution, an audio manager over the recording library
// and the sound types the window templates name. Input reaches the GUI as
// messages posted to the main window, which the running loop (the main one
// or a modal one) dispatches; a pass script posts them and steers the loop.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/app/Application.h"
#include "gui/GuiRoot.h"
#include "gui/Window.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WinTypes.h"
#include "sound/AudioManager.h"
#include "tests/anim/SoundTypes.h"
#include "tests/core/app/AppTestSupport.h"

namespace vorn::gui::testing {

// Templates of the windows the loop tests make: each with its own sounds.
inline const char* const kLoopTemplates = R"(<GUITemplates>
  <window_template id="main" open_sound="main_open" close_sound="main_close" />
  <window_template id="other" open_sound="other_open" close_sound="other_close" />
  <window_template id="dialog" open_sound="open" close_sound="close" />
  <window_template id="inner" open_sound="inner_open" close_sound="inner_close" />
</GUITemplates>)";

class LoopApp : public test::TestApp {
public:
    // The audio manager of Init gives way to one over the recording library.
    void UseRecordingAudio()
    {
        delete m_AudioManager;
        m_Audio = new platform::audio::RecordingAudio;
        m_AudioManager = new sound::CAudioManager(m_TimeManager.AttachTimer(L"AudioManager", nullptr),
                                                  std::unique_ptr<platform::audio::AudioLibrary>(m_Audio));
    }
    platform::audio::RecordingAudio& AudioRecorder() { return *m_Audio; }

private:
    platform::audio::RecordingAudio* m_Audio = nullptr;  // owned by the audio manager
};

// A widget covering its window that records every event it sees, in both
// passes, with the window's child window at that moment.
struct EventProbe : CWidget {
    EventProbe(float width, float height, std::vector<std::wstring>& log) : CWidget(L"probe", 0, 0x1FF), log(log)
    {
        SetSize(width, height);
    }
    bool Record(const std::wstring& what, bool broadcast)
    {
        log.push_back(what + (broadcast ? L"b" : L"h"));
        return false;
    }
    static std::wstring At(const std::wstring& what, const misc::Vector<int>& pos)
    {
        return what + L"(" + std::to_wstring(pos.X) + L"," + std::to_wstring(pos.Y) + L")";
    }
    bool OnChar(wchar_t c, int, int, bool broadcast) override
    {
        return Record(L"char" + std::to_wstring(c), broadcast);
    }
    bool OnKeyDown(int key, int, int, bool broadcast) override
    {
        return Record(L"keydown" + std::to_wstring(key), broadcast);
    }
    bool OnKeyUp(int key, int, int, bool broadcast) override
    {
        return Record(L"keyup" + std::to_wstring(key), broadcast);
    }
    bool OnMouseMove(const misc::Vector<int>& pos, int, bool broadcast) override
    {
        return Record(At(L"move", pos), broadcast);
    }
    bool OnMouseDown(const misc::Vector<int>& pos, int, int, bool broadcast) override
    {
        return Record(At(L"down", pos), broadcast);
    }
    bool OnMouseUp(const misc::Vector<int>& pos, int, int, bool broadcast) override
    {
        return Record(At(L"up", pos), broadcast);
    }
    bool OnDoubleClick(const misc::Vector<int>& pos, int, bool broadcast) override
    {
        return Record(At(L"double", pos), broadcast);
    }
    bool OnMouseWheel(const misc::Vector<int>&, int delta, int, bool broadcast) override
    {
        return Record(L"wheel" + std::to_wstring(delta), broadcast);
    }
    std::vector<std::wstring>& log;
};

// A window with native key handlers: a key nothing inside the window used
// runs the handler registered for it. It counts the windows alive.
struct KeyWindow : CWindow {
    explicit KeyWindow(int& alive) : alive(alive) { ++alive; }
    ~KeyWindow() override { --alive; }
    bool OnKeyDown(int key, int modifiers, int keyData, bool broadcast) override
    {
        if (CWindow::OnKeyDown(key, modifiers, keyData, broadcast)) return true;
        const auto handler = onKey.find(key);
        if (handler == onKey.end()) return false;
        handler->second();
        return true;
    }
    int& alive;
    std::map<int, std::function<void()>> onKey;
    std::vector<std::wstring> events;  // what its probe saw
};
using KeyWindowPtr = boost::intrusive_ptr<KeyWindow>;

class LoopFixture : public test::AppFixture, public ::testing::Test {
public:
    LoopFixture() : AppFixture(test::GameXml("product=\"GuiLoop\"")) {}

    void SetUp() override
    {
        ASSERT_TRUE(app.Init());
        app.SetFrameRate(0);
        app.GetRenderer()->SetSourceResolution(320, 240);
        ASSERT_TRUE(app.ChangeScreenMode(false, true, 320, 240));
        window = app.m_Integration.GetWindow();
        ASSERT_NE(window, nullptr);
        app.UseRecordingAudio();
        for (const char* sound :
             {"open", "close", "inner_open", "inner_close", "main_open", "main_close", "other_open", "other_close"})
            sounds.Add(*app.GetAudioManager(), app.AudioRecorder(), sound);
        templates = Parse(kLoopTemplates);
        app.onUpdate = [this](int pass) {
            const auto step = script.find(pass);
            if (step != script.end()) step->second();
            if (pass >= lastPass) app.m_Integration.RequestQuit();
        };
    }

    core::SettingsGroupPtr Parse(const std::string& xml)
    {
        auto settings = std::make_shared<core::CSettings>();
        const std::string text = "<?xml version=\"1.0\"?>" + xml;
        EXPECT_TRUE(settings->ParseXml(text.data(), text.size()));
        m_Trees.push_back(settings);
        return settings->GetFirstChild();
    }

    // A window of the template, 100 x 80 at (x, y) unless it is a main
    // window, which covers the screen; a probe covers it.
    KeyWindowPtr MakeWindow(const std::string& id, const std::string& windowTemplate, float x = 0, float y = 0,
                            float width = 320, float height = 240)
    {
        KeyWindowPtr w(new KeyWindow(alive));
        w->Load(*Parse("<window id=\"" + id + "\" window_template=\"" + windowTemplate + "\" />"), *templates);
        w->SetSize(width, height);
        w->SetOffset(x, y);
        w->AddWidget(new EventProbe(width, height, w->events));
        return w;
    }
    KeyWindowPtr MakeDialog(const std::string& id, const std::string& windowTemplate = "dialog")
    {
        return MakeWindow(id, windowTemplate, 100, 100, 100, 80);
    }

    // The main window, taken over by the first update of the loop.
    void SetMain(const BaseWindowPtr& main) { app.SetMainWindow(main); }

    void Post(platform::UINT message, platform::WPARAM wParam = 0, platform::LPARAM lParam = 0)
    {
        ASSERT_TRUE(platform::PostMessage(window, message, wParam, lParam));
    }
    void Key(int key) { Post(platform::WM_KEYDOWN, static_cast<platform::WPARAM>(key)); }
    static platform::LPARAM Point(int x, int y)
    {
        return static_cast<platform::LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
    }
    void Click(int x, int y)
    {
        Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, Point(x, y));
        Post(platform::WM_LBUTTONUP, 0, Point(x, y));
    }

    // The sound types started since the last call, in order.
    std::vector<std::string> TakeSounds() { return sounds.TakeStarted(app.AudioRecorder()); }

    int alive = 0;      // outlives the application, which may hold the last windows
    int lastPass = 60;  // the loop is told to quit here at the latest
    test::SoundTypes sounds;
    LoopApp app;
    platform::HWND window = nullptr;
    core::SettingsGroupPtr templates;
    // What the loop does at the update of a pass (passes of modal loops count too).
    std::map<int, std::function<void()>> script;

private:
    std::vector<std::shared_ptr<core::CSettings>> m_Trees;
};

}  // namespace vorn::gui::testing
