#pragma once
// Clips on the process's application: the clip test application adds to the
// animation one a game folder as the current folder (clip files, images), a
// resource manager and a headless renderer whose device calls are recorded.
// The library is unloaded around every test, so each reads its own folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "anim/ClipLibrary.h"
#include "core/ApplicationInstance.h"
#include "core/LogClient.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngFile.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/system/Clock.h"
#include "platform/system/Folders.h"
#include "tests/anim/AnimFixture.h"
#include "tests/graphics/GameFolder.h"
#include "tests/graphics/TextFixture.h"
#include "tests/support/TempFolder.h"

namespace vorn::test {

class ClipApp : public AnimApp {
public:
    ClipApp(unsigned width, unsigned height)
    {
        m_ResourceManager = new core::CResourceManager;
        m_Renderer = NewRecordingRenderer(this, width, height, m_Recorder);
    }
    ~ClipApp()
    {
        delete m_Renderer;
        m_Renderer = nullptr;
        delete m_ResourceManager;
        m_ResourceManager = nullptr;
    }

    graphics::CRenderer& Renderer() { return *m_Renderer; }
    platform::gfx::RecordingDevice& Device() { return *m_Recorder; }
    const TempFolder& Game() const { return m_Folder.Game(); }

    void WriteFile(const std::string& name, const std::string& text) const { m_Folder.Game().Write(name, text); }
    // "clips/" + key + ".xml" holding the text after an XML declaration.
    void WriteClip(const std::string& key, const std::string& xml) const
    {
        WriteFile("clips/" + key + ".xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml);
    }
    // A picture of one colour registered as the image id.
    void AddImage(const std::string& id, uint32_t width, uint32_t height, uint32_t argb)
    {
        platform::gfx::Image image;
        image.width = width;
        image.height = height;
        image.pixels.assign(size_t(width) * height, argb);
        ASSERT_TRUE(platform::gfx::WritePng(m_Folder.Game().File(id + ".png"), image, true));
        core::CSettings settings;
        const std::string xml =
            "<?xml version=\"1.0\"?>\n<Resources><image id=\"" + id + "\" file=\"" + id + ".png\"/></Resources>";
        ASSERT_TRUE(settings.ParseXml(xml.data(), xml.size()));
        m_ResourceManager->LoadResources(settings.GetFirstChild());
        ASSERT_NE(m_ResourceManager->GetTexture(platform::Utf8ToWide(id)), nullptr) << id;
    }

private:
    GameFolder m_Folder;
    std::shared_ptr<platform::gfx::RecordingDevice> m_Recorder;
};

class ClipTest : public ::testing::Test {
protected:
    ClipTest()
    {
        misc::anim::CClipLibrary::Instance().Unload();
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                if (level < core::CLogClient::Warning) return;
                std::lock_guard<std::mutex> lock(m_LogMutex);
                m_Log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
            });
    }
    ~ClipTest() override
    {
        misc::anim::CClipLibrary::Instance().Unload();
        core::SetLoadHiddenClipElements(true);
        core::CLogClient::Instance().SetObserver(nullptr);
    }

    misc::anim::CClipLibrary& Library() { return misc::anim::CClipLibrary::Instance(); }

    std::vector<std::wstring> Log() const
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        return m_Log;
    }
    // The captured lines of a channel ("misc/20: ...").
    std::vector<std::wstring> LogOf(const std::wstring& channel) const
    {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : Log())
            if (line.rfind(channel + L"/", 0) == 0) lines.push_back(line);
        return lines;
    }
    void ClearLog()
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        m_Log.clear();
    }

    // A settings tree as "name(a=1,b=2)[child][child]".
    static std::wstring Describe(const core::CSettingsGroup& g)
    {
        std::wstring out = g.GetId() + L"(";
        for (unsigned i = 0; i < g.EnumAttributes(); ++i)
            out += (i ? L"," : L"") + g.GetAttribute(i) + L"=" + g.GetValue(g.GetAttribute(i));
        out += L")";
        for (const core::SettingsGroupPtr& c : g.GetChildren()) out += L"[" + Describe(*c) + L"]";
        return out;
    }

    // The time source runs on the manual clock before the application's time manager starts.
    platform::ManualClock clock{1000};
    ClipApp app{320, 240};

private:
    mutable std::mutex m_LogMutex;
    std::vector<std::wstring> m_Log;
};

}  // namespace vorn::test
