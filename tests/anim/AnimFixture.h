#pragma once
// The process's application for clip tests: a time manager on a manual clock
// stepped by whole frames, an audio manager over the recording library with
// sound types the test adds, XML texts parsed into settings groups, and every
// log record of the process captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "anim/ClipObject.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/LogClient.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/TimeManager.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "sound/AudioManager.h"
#include "tests/anim/SoundTypes.h"

namespace vorn::test {

// The element an object writes under a root element, without the root.
inline std::string SavedXml(const misc::anim::CClipObject& object)
{
    misc::CXmlWriter writer(false);
    {
        misc::CXmlElement root(writer, "r");
        object.Save(root);
    }
    std::string text = writer.GetText();
    const std::string open = "<r >\n", close = "</r>\n";
    if (text.rfind(open, 0) == 0 && text.size() >= open.size() + close.size())
        text = text.substr(open.size(), text.size() - open.size() - close.size());
    return text;
}

class AnimApp : public core::CApplicationBase {
public:
    using Call = platform::audio::RecordingAudio::Call;

    AnimApp() : m_Audio(new platform::audio::RecordingAudio)
    {
        core::SetApplication(this);
        m_AudioManager = new sound::CAudioManager(m_TimeManager.AttachTimer(L"AudioManager", nullptr),
                                                  std::unique_ptr<platform::audio::AudioLibrary>(m_Audio));
    }
    ~AnimApp()
    {
        delete m_AudioManager;
        m_AudioManager = nullptr;
        core::SetApplication(nullptr);
    }

    sound::CAudioManager& Audio() { return *m_AudioManager; }
    platform::audio::RecordingAudio& Recorder() { return *m_Audio; }

private:
    platform::audio::RecordingAudio* m_Audio;  // owned by the audio manager
};

// A clip object kind that only stores what it is given.
class TestClipObject : public misc::anim::CClipObject {
public:
    void Draw(graphics::CRenderer&) override {}
    misc::Vector<float> GetPos() const override { return m_Pos; }
    void SetPoly(const misc::Poly<4>& poly) override { m_Poly = poly; }
    misc::Poly<4> GetPoly() const override { return m_Poly; }
    void ResetPoly() override { m_Poly = misc::Poly<4>(); }
    void SetAngle(float angle) override { m_Angle = angle; }
    float GetAngle() const override { return m_Angle; }
    void SetColor(const graphics::Color& color) override { m_Color = color; }
    graphics::Color GetColor() const override { return m_Color; }
    void SetAdditiveBlend(bool additive) override { m_Additive = additive; }
    bool IsAdditiveBlend() const override { return m_Additive; }
    int GetFlipFlags() const override { return m_Flip; }
    void SetFlipFlags(int flags) override { m_Flip = flags; }
    const char* GetType() const override { return "test"; }
    CClipObject* Clone() const override { return new TestClipObject(*this); }
    void SetPosition(const misc::Vector<float>& pos) override { m_Pos = pos; }

private:
    misc::Vector<float> m_Pos;
    misc::Poly<4> m_Poly;
    float m_Angle = 0;
    graphics::Color m_Color;
    bool m_Additive = false;
    int m_Flip = 0;
};

// Resolves path ids against a list the test fills.
class TestPathHelper : public misc::anim::CClipObject::LoadPathHelper {
public:
    misc::anim::CPathObject* operator()(const std::wstring& id) const override
    {
        for (const auto& [name, path] : paths)
            if (!id.empty() && name == id) return path;
        return nullptr;
    }
    std::vector<std::pair<std::wstring, misc::anim::CPathObject*>> paths;
};

class AnimTest : public ::testing::Test {
protected:
    static constexpr double kFrameMs = 20;

    AnimTest()
    {
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                std::lock_guard<std::mutex> lock(m_LogMutex);
                m_Log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
            });
    }
    ~AnimTest() override { core::CLogClient::Instance().SetObserver(nullptr); }

    // A sound type whose file the recording library accepts.
    void AddSound(const std::string& name) { m_Sounds.Add(app.Audio(), app.Recorder(), name); }

    // The sound types started since the last call, in order (resumes not counted).
    std::vector<std::string> TakeStarted() { return m_Sounds.TakeStarted(app.Recorder()); }

    // Frames of 20 ms: the clock, the timer tree and the audio manager, as the main loop runs them.
    void StepFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            clock.Advance(kFrameMs);
            app.GetTimeManager().Update();
            app.Audio().Update();
        }
    }

    // The first element of an XML text; its tree lives as long as the test.
    core::SettingsGroupPtr Parse(const std::string& xml)
    {
        auto settings = std::make_shared<core::CSettings>();
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml;
        EXPECT_TRUE(settings->ParseXml(text.data(), text.size())) << xml;
        m_Trees.push_back(settings);
        return settings->GetFirstChild() ? settings->GetFirstChild() : core::CSettingsGroup::Empty();
    }

    static std::string Saved(const misc::anim::CClipObject& object) { return SavedXml(object); }

    std::vector<std::wstring> Log() const
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        return m_Log;
    }
    int CountLog(const std::wstring& line) const
    {
        int n = 0;
        for (const std::wstring& l : Log()) n += l == line;
        return n;
    }

    // The time source must run on the manual clock before the application's time manager starts.
    platform::ManualClock clock{1000};
    AnimApp app;

private:
    using Call = platform::audio::RecordingAudio::Call;

    mutable std::mutex m_LogMutex;
    std::vector<std::wstring> m_Log;
    SoundTypes m_Sounds;
    std::vector<std::shared_ptr<core::CSettings>> m_Trees;
};

}  // namespace vorn::test
