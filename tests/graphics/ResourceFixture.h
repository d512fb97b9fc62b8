#pragma once
// A game folder with a headless renderer and a resource manager reached
// through the process's application, as the engine reaches them, and every
// log record of the process captured.
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/LogClient.h"
#include "core/Settings.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "graphics/Surface.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/support/TempFolder.h"

namespace vorn::test {

class ResourceApp : public core::CApplicationBase {
public:
    ResourceApp()
    {
        m_OldCwd = platform::CurrentFolder();
        setenv("XDG_CACHE_HOME", m_Cache.Path().c_str(), 1);
        platform::SetCurrentFolder(m_Game.Path());
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                std::lock_guard<std::mutex> lock(m_LogMutex);
                m_Log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
                if (m_LogHook) m_LogHook(m_Log.back());
            });
        core::SetApplication(this);
        m_ResourceManager = new core::CResourceManager;
        m_Renderer = new graphics::CRenderer(this);
        m_Renderer->InitWindow(false, true, 64, 64);
    }
    ~ResourceApp()
    {
        delete m_Renderer;
        m_Renderer = nullptr;
        delete m_ResourceManager;
        m_ResourceManager = nullptr;
        core::SetApplication(nullptr);
        core::CLogClient::Instance().SetObserver(nullptr);
        platform::SetCurrentFolder(m_OldCwd);
    }

    core::CResourceManager& Resources() { return *m_ResourceManager; }
    graphics::CRenderer& Renderer() { return *m_Renderer; }
    const TempFolder& Game() const { return m_Game; }
    void SetState(int state) { m_State = state; }

    // A picture of one colour, written under the game folder.
    void WritePng(const std::string& name, int width, int height, uint32_t colour) const
    {
        m_Game.Write(name, EncodePngArgb(width, height, std::vector<uint32_t>(size_t(width) * height, colour)));
    }
    // A settings tree from XML text.
    core::SettingsGroupPtr Load(const std::string& xml)
    {
        m_Game.Write("properties/resources.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml);
        auto settings = std::make_shared<core::CSettings>();
        settings->LoadXml(platform::Utf8ToWide(m_Game.File("properties/resources.xml")));
        m_Trees.push_back(settings);
        return settings->GetFirstChild();
    }

    std::vector<std::wstring> Log() const
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        return m_Log;
    }
    int Count(const std::wstring& line) const
    {
        int n = 0;
        for (const std::wstring& l : Log()) n += l == line;
        return n;
    }
    // Called with every line as it is logged, on the thread that logs it;
    // once a new hook is set, the old one is called no more.
    void SetLogHook(std::function<void(const std::wstring& line)> hook)
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        m_LogHook = std::move(hook);
    }
    void ClearLog()
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        m_Log.clear();
    }
    std::wstring Full(const std::string& name) const { return platform::Utf8ToWide(m_Game.File(name)); }

private:
    TempFolder m_Cache, m_Game;
    std::string m_OldCwd;
    mutable std::mutex m_LogMutex;
    std::vector<std::wstring> m_Log;
    std::function<void(const std::wstring&)> m_LogHook;
    std::vector<core::SettingsGroupPtr> m_Trees;
};

// The pixel at (x, y) of a surface's device surface, read back.
inline uint32_t DevicePixel(graphics::CSurface& surface, int x, int y)
{
    std::vector<uint32_t> pixels(size_t(surface.GetWidth()) * surface.GetHeight());
    graphics::ReadPixels(surface.GetDDSurface(), surface.GetPixelFormat(), pixels.data(), surface.GetWidth(),
                         surface.GetHeight());
    return pixels[size_t(y) * surface.GetWidth() + x];
}

}  // namespace vorn::test
