#pragma once
// What every part of the program reaches of the one application object: its
// settings, timers, managers, debug level and state word. The class has no
// virtual operations, so code below the application (renderer, GUI) can use
// it without linking the application itself.
#include <string>

#include "core/ApplicationState.h"
#include "core/Settings.h"
#include "core/SubSystemLogClient.h"
#include "core/TimeManager.h"

class CGuiRoot;

namespace vorn::graphics {
class CRenderer;
}
namespace vorn::sound {
class CAudioManager;
}

namespace vorn::core {

class CResourceManager;
class CSystemIntegration;

enum DebugLevel { DebugNone = 0, DebugCheats = 1, DebugLight = 2, DebugHeavy = 3 };

class CApplicationBase {
public:
    CApplicationBase(const CApplicationBase&) = delete;
    CApplicationBase& operator=(const CApplicationBase&) = delete;

    CSystemIntegration* GetSystemIntegration() const { return m_SystemIntegration; }
    bool IsShutDown() const { return m_ShutDown; }
    const std::wstring& GetAppDataFolder() const { return m_DataFolder; }
    CSettings& GetSettings() { return m_Settings; }
    const CSettings& GetSettings() const { return m_Settings; }
    CTimeManager& GetTimeManager() { return m_TimeManager; }
    const CTimeManager& GetTimeManager() const { return m_TimeManager; }
    graphics::CRenderer* GetRenderer() { return m_Renderer; }
    const graphics::CRenderer* GetRenderer() const { return m_Renderer; }
    CResourceManager* GetResourceManager() { return m_ResourceManager; }
    const CResourceManager* GetResourceManager() const { return m_ResourceManager; }
    sound::CAudioManager* GetAudioManager() { return m_AudioManager; }
    const sound::CAudioManager* GetAudioManager() const { return m_AudioManager; }
    CGuiRoot& GetGuiRoot() { return *m_GuiRoot; }
    // Only the application proper makes a GUI root; other hosts (tools, tests) have none.
    bool HasGuiRoot() const { return m_GuiRoot != nullptr; }
    unsigned GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(unsigned level) { m_DebugLevel = level; }
    CSubSystemLogClient& GetLog() const { return GetCoreLog(); }
    StateWord& GetStateWord() { return m_State; }
    int GetState() const { return m_State.load(); }

protected:
    CApplicationBase() = default;
    ~CApplicationBase() = default;

    StateWord m_State{AppStateInitializing};
    CSettings m_Settings;
    CSystemIntegration* m_SystemIntegration = nullptr;
    unsigned m_DebugLevel = DebugNone;
    bool m_ShutDown = false;
    std::wstring m_DataFolder;
    CTimeManager m_TimeManager;
    // Owned by the application, which makes and deletes them.
    CGuiRoot* m_GuiRoot = nullptr;
    CResourceManager* m_ResourceManager = nullptr;
    graphics::CRenderer* m_Renderer = nullptr;
    sound::CAudioManager* m_AudioManager = nullptr;
};

}  // namespace vorn::core
