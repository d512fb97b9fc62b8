#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/LogClient.h"
#include "core/app/Application.h"
#include "core/app/StandaloneApplication.h"
#include "graphics/Renderer.h"
#include "platform/system/Folders.h"
#include "platform/window/Window.h"
#include "tests/support/TempFolder.h"

namespace vorn::test {

// A game folder of its own (current folder, runtime and data folders) for
// one test, with every log record of the process captured. The desktop's
// work area is that of a 1920 x 1080 screen, so that the demo's windows fit
// it (the dummy display is 1024 x 768).
class AppFixture {
public:
    static constexpr platform::LONG kDesktopWidth = 1920;
    static constexpr platform::LONG kDesktopHeight = 1080;

    explicit AppFixture(const std::string& gameXml)
    {
        m_OldCwd = platform::CurrentFolder();
        setenv("XDG_RUNTIME_DIR", m_Runtime.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", m_Data.Path().c_str(), 1);
        setenv("XDG_CACHE_HOME", m_Cache.Path().c_str(), 1);
        if (!gameXml.empty()) m_Game.Write("game.xml", gameXml);
        platform::SetCurrentFolder(m_Game.Path());
        platform::SetWorkAreaHook([](platform::RECT& work) {
            work = platform::RECT{0, 0, kDesktopWidth, kDesktopHeight};
            return true;
        });
        // The loader thread logs too.
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                std::lock_guard<std::mutex> lock(m_LogMutex);
                m_Log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
            });
    }
    ~AppFixture()
    {
        platform::SetWorkAreaHook(nullptr);
        core::CLogClient::Instance().SetObserver(nullptr);
        platform::SetCurrentFolder(m_OldCwd);
    }
    bool Logged(const std::wstring& line) const
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        for (const std::wstring& l : m_Log)
            if (l == line) return true;
        return false;
    }
    int Count(const std::wstring& line) const
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        int n = 0;
        for (const std::wstring& l : m_Log) n += l == line;
        return n;
    }
    // Lines holding the text anywhere.
    int CountContaining(const std::wstring& part) const
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        int n = 0;
        for (const std::wstring& l : m_Log) n += l.find(part) != std::wstring::npos;
        return n;
    }
    const TempFolder& Game() const { return m_Game; }
    std::vector<std::wstring> m_Log;

private:
    mutable std::mutex m_LogMutex;
    TempFolder m_Runtime, m_Data, m_Cache, m_Game;
    std::string m_OldCwd;
};

// An application whose per-pass work the test can watch and steer, in
// windows of any size.
class TestApp : public core::CApplication {
public:
    TestApp() : m_Integration(false, false)
    {
        SetSystemIntegration(&m_Integration);
        SetSmallestWindow(1, 1);
    }
    ~TestApp() override { DoShutdown(); }

    void DoUpdate() override
    {
        ++updates;
        CApplication::DoUpdate();
        if (onUpdate) onUpdate(updates);
    }
    void DoRender(graphics::CRenderer& renderer) override
    {
        ++renders;
        CApplication::DoRender(renderer);
    }
    void DoLoad() override
    {
        ++loads;
        if (onLoad) onLoad();
        CApplication::DoLoad();
    }
    platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override
    {
        messages.push_back(message);
        return CApplication::WindowProc(window, message, wParam, lParam);
    }

    core::CStandaloneApplication m_Integration;
    int updates = 0;
    int renders = 0;
    std::vector<platform::UINT> messages;
    std::function<void(int)> onUpdate;
    std::atomic<int> loads{0};
    std::function<void()> onLoad;  // runs on the thread of the load
};

inline std::string GameXml(const std::string& settingsAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings " + settingsAttributes + "/>\n";
}

}  // namespace vorn::test
