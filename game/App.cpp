#include "game/App.h"

#include <atomic>
#include <cstdio>
#include <cwchar>

#include "core/FramePacer.h"
#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/StringTable.h"
#include "core/SubSystemLogClient.h"
#include "core/SystemServices.h"
#include "core/Timer.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "game/GameEffects.h"
#include "game/GameLuaRegistration.h"
#include "game/GameOptions.h"
#include "game/ProfileManager.h"
#include "game/RecordTable.h"
#include "game/SaveFileReader.h"
#include "graphics/ParticleDescriptions.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "gui/Cursor.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "platform/window/DisplayLoss.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Signals.h"
#include "platform/window/Window.h"
#include "quest/EffectsList.h"
#include "quest/LuaThreadManager.h"
#include "quest/QuestLuaRegistration.h"
#include "quest/QuestWidgetCreators.h"
#include "script/FindLuaFunction.h"
#include "script/Lua.h"

namespace tesk {

using namespace vorn;

namespace {

const char kOnClose[] = "quest.OnClose";

// Read by the signal thread too.
std::atomic<CApp*> g_Current{nullptr};

int FindOnClose(lua_State* L)
{
    if (!quillet::FindLuaFunction(L, kOnClose)) lua_pushnil(L);
    return 1;
}

}  // namespace

CApp::CApp()
{
    RegisterGameEffects();
    g_Current = this;
}

CApp* CApp::Current()
{
    return g_Current;
}

CApp::~CApp()
{
    std::fflush(stdout);
    std::fflush(stderr);
    m_Watcher.ClearWatches(true);
    m_Lua.reset();
    // The drawn cursors' pictures belong to this application's resources.
    gui::CCursor::Instance().EnableCustomCursors(false);
    if (m_FpsTimer) m_FpsTimer->Destroy();
    m_FpsTimer = nullptr;
    // The scene fades run on timers of this application: they end with it.
    hobe::CEffectsList::Instance().Clear();
    if (m_MainTimer) m_MainTimer->Destroy();
    m_MainTimer = nullptr;
    // Shut down while the integration, a member of this class, still exists.
    DoShutdown();
    if (g_Current == this) g_Current = nullptr;
}

bool CApp::Init()
{
    misc::CStringTable::Instance().SetFileName(L"properties/strings.xml");
    core::SetLoadHiddenClipElements(false);
    m_Integration = std::make_unique<core::CStandaloneApplication>(false, false);
    SetSystemIntegration(m_Integration.get());
    SetFrameRate(50);
    if (!CApplication::Init()) return false;
    hobe::RegisterQuestWidgetCreators();

    if (GetDebugLevel() >= core::DebugLight) {
        std::freopen("tesk_stdout.txt", "wt", stdout);
        std::freopen("tesk_stderr.txt", "wt", stderr);
    }
    if (m_MainTimer) m_MainTimer->Destroy();
    m_MainTimer = GetTimeManager().AttachTimer(L"main", nullptr);

    core::CSettings& settings = GetSettings();
    settings.LoadXml(L"properties/constants.xml");
    settings.LoadXml(L"properties/effects.xml");
    settings.LoadXml(L"properties/guitemplates.xml");
    m_Watcher.WatchFile(L"properties/guitemplates.xml", false);
    settings.LoadXml(L"properties/gui.xml");
    m_Watcher.WatchFile(L"properties/gui.xml", false);
    settings.LoadXml(L"properties/sounds.xml");

    lua::CLua::SetMessageBoxHook([](const std::string& text, const std::string& caption) {
        platform::MessageBox(nullptr, misc::ToWide(text, misc::kSystemCodePage),
                             misc::ToWide(caption, misc::kSystemCodePage), platform::MB_OK);
    });
    m_Lua.reset();
    m_Lua.reset(new lua::CLua(L"main", true));
    lua::RegisterFrameworkForLua(*m_Lua);
    RegisterGameForLua(*m_Lua);
    hobe::RegisterQuestEngineForLua(*m_Lua);

    // Without a data folder there is no saves folder: nothing is read or written.
    const std::wstring saves =
        GetAppDataFolder().empty() ? std::wstring() : misc::AppendPath(GetAppDataFolder(), L"saves");
    if (!saves.empty() && !misc::CheckExistPath(saves)) {
        platform::MakeFolders(platform::NativePath(saves), 0700);
        misc::SetNamedFullAccess(saves, false);
    }
    RemoveLeftoverTemporaries(saves);
    // The debug editor saves what it edits beside the saves, never into the game folder.
    const std::wstring editor =
        saves.empty() || GetDebugLevel() == core::DebugNone ? std::wstring() : misc::AppendPath(GetAppDataFolder(), L"editor");
    if (!editor.empty() && !misc::CheckExistPath(editor)) platform::MakeFolders(platform::NativePath(editor), 0700);
    if (GetRenderer()) GetRenderer()->SetSourceResolution(1024, 768);
    // Choosing the current profile selects and applies its options; the
    // screen mode and the volumes are applied once more for a game without one.
    CProfileManager::Instance().SetSavesFolder(saves);
    CGameOptions::Instance().SetSavesFolder(saves);
    CGameOptions::Instance().Load();
    CProfileManager::Instance().Load();
    CGameOptions::Instance().ApplyOptionsChanges();
    // A game without its window does not start, nor one whose display never
    // answered; one whose display went on the way ends as a lost display
    // does, with its close hook, from the loop.
    if (!m_Integration->GetWindow() &&
        (!platform::IsDisplayLost() ||
         platform::GetDisplayLossCause() == platform::DisplayLossCause::NeverAnswered))
        return FailInit(L"The game's window could not be made: " +
                        platform::Utf8ToWide(platform::WindowSystemFailure()));
    CGameOptions::Instance().ApplyMusicChanges();
    CRecordTable::Instance().SetSavesFolder(saves);
    CRecordTable::Instance().Load();

    m_Lua->LoadScript(L"scripts/main.lua");
    m_Lua->CallLuaFunction("Init");

    // Only the exact value "true" switches the overlay on.
    const core::SettingsGroupPtr options = settings.GetChild(L"settings");
    m_ShowFps = options && options->IsValue(L"show_fps") && options->GetValueCopy(L"show_fps") == L"true";

    settings.LoadXml(L"properties/fonts.xml");
    settings.LoadXml(L"properties/resources.xml");
    graphics::LoadParticles(settings, false);
    // The group "load" comes now, before any window shows; the loader thread
    // loads the rest while the loading window is up.
    if (core::CResourceManager* resources = GetResourceManager())
        resources->LoadResources(settings.GetChild(L"Resources")->GetChildByAttribute(L"group", L"id", L"load", true));
    if (GetDebugLevel() >= core::DebugLight && GetResourceManager()) GetResourceManager()->CacheImages();
    return true;
}

void CApp::StartGame()
{
    // The drawn cursors' pictures come with the loader, so they take over now.
    gui::CCursor::Instance().EnableCustomCursors(true);
    gui::CCursor::Instance().LoadCursors();
    if (m_Lua) m_Lua->CallLuaFunction("Run");
    // What Run opened draws at the loop's next pass, not a paced frame later.
    core::FramePacer::Instance().Wake();
}

platform::LRESULT CApp::WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                   platform::LPARAM lParam)
{
    // The scripts may refuse to close: the request is then consumed.
    if (message == platform::WM_CLOSE) {
        if (ScriptsRefuseClose()) return 0;
        m_CloseHookRan = true;
    }
    return CApplication::WindowProc(window, message, wParam, lParam);
}

void CApp::OnDisplayLost()
{
    const std::wstring display = platform::Utf8ToWide(platform::LostDisplayName());
    if (platform::GetDisplayLossCause() == platform::DisplayLossCause::WindowNeverMapped) {
        core::GetCoreLog().LogFormat(core::CLogClient::Warning,
                                     L"The window system did not show the game's window on the display %s within %u ms "
                                     L"(asked for again every %u ms): the scripts' close hook runs, then the game ends",
                                     display, platform::kMapGiveUpMs, platform::kMapAskAgainMs);
    } else if (platform::GetDisplayLossCause() == platform::DisplayLossCause::StoppedAnswering) {
        core::GetCoreLog().LogFormat(core::CLogClient::Warning,
                                     L"The display %s stopped answering while a close request waited: its connection "
                                     L"is given up, the scripts' close hook runs, then the game ends",
                                     display);
    } else {
        core::GetCoreLog().LogFormat(core::CLogClient::Warning,
                                     L"The connection to the display %s was lost: the scripts' close hook runs, then the game ends",
                                     display);
    }
    ScriptsRefuseClose();
    m_CloseHookRan = true;
}

void CApp::EndUnanswered(bool parked)
{
    const wchar_t* const line =
        parked ? L"Close request unanswered for %u ms while a message box waits: the scripts' close hook runs, then the game ends"
        : m_InCloseHook ? L"Close request unanswered for %u ms while the scripts' close hook runs: the game ends before the hook returns"
        : m_CloseHookRan ? L"Close request unanswered for %u ms after the scripts' close hook ran: the game ends"
                         : L"Close request unanswered for %u ms: the game ends without its close hook";
    core::GetCoreLog().LogFormat(core::CLogClient::Warning, line, platform::kCloseAnswerMs);
    // The game ends whatever the scripts answer.
    if (parked) ScriptsRefuseClose();
}

bool CApp::ScriptsRefuseClose()
{
    // Only a real false refuses. A missing function, an error or any other
    // answer is reported and lets the window close, so that a broken script
    // cannot keep the player from leaving the game.
    if (!m_Lua) return false;
    // A close asked for while the hook runs (from a dialog it waits in) is
    // the hook's to answer: it never runs inside itself.
    if (m_InCloseHook) return true;
    lua_State* L = m_Lua->GetLuaState();
    const int top = lua_gettop(L);
    // Found in a protected call, as a push may run out of memory; the lookup
    // runs protected too: a metamethod on the path may raise an error. What
    // the call leaves is the hook, or nothing.
    const bool called = m_Lua->PushProtected("CallLuaFunction", "calling", kOnClose, [&](lua_State* L) {
        lua_pushcfunction(L, &FindOnClose);
        if (lua_pcall(L, 0, 1, 0) != 0) {
            m_Lua->ReportLuaError();
            return;
        }
        if (!lua_isnil(L, -1)) return;
        lua_pop(L, 1);
        m_Lua->Error("CallLuaFunction: error - can't find function %s.", kOnClose);
    });
    if (!called || lua_gettop(L) == top) return false;
    m_InCloseHook = true;
    const int status = lua_pcall(L, 0, 1, 0);
    m_InCloseHook = false;
    if (status != 0) {
        m_Lua->ReportLuaError();
        return false;
    }
    const bool answered = lua_isboolean(L, -1);
    const bool refused = answered && !lua_toboolean(L, -1);
    lua_settop(L, top);
    if (!answered) m_Lua->Error("CallLuaFunction: return value can't be converted to desired type.");
    return refused;
}

void CApp::ReloadChangedProperties()
{
    if (!m_Watcher.IsFilesChanged()) return;
    for (const std::wstring& file : m_Watcher.GetChangedFiles()) {
        core::CSettings fresh;
        fresh.LoadXml(file);
        const std::wstring top = fresh.GetFirstChild()->GetId();
        if (const core::SettingsGroupPtr old = GetSettings().GetChildRef(top)) GetSettings().RemoveChild(*old);
        GetSettings().LoadXml(file);
    }
    m_Watcher.ResetChanges();
}

void CApp::DoUpdate()
{
    if (m_Lua) m_Lua->CheckFileChanges();
    hobe::CLuaThreadManager::Instance().ManageThreads();
    hobe::CEffectsList::Instance().Update();
    ReloadChangedProperties();
    CApplication::DoUpdate();
}

void CApp::DoRender(graphics::CRenderer& renderer)
{
    CApplication::DoRender(renderer);
    DrawFrameRate(renderer);
}

void CApp::DrawFrameRate(graphics::CRenderer& renderer)
{
    core::CResourceManager* resources = GetResourceManager();
    if (!m_FpsFontLookedUp) {
        m_FpsFontLookedUp = true;
        m_FpsFont = resources ? resources->GetFont(L"white_font_16") : nullptr;
    }
    if (GetDebugLevel() == core::DebugNone || !m_ShowFps) return;
    // The font comes with the loader; until then nothing is drawn or counted.
    if (!m_FpsFont.Get()) {
        m_FpsFont = resources ? resources->GetFont(L"white_font_16") : nullptr;
        return;
    }
    ++m_FpsFrames;
    if (!m_FpsTimer) {
        m_FpsTimer = GetTimeManager().AttachTimer(std::wstring(), nullptr);
        m_FpsWindowStart = m_FpsTimer->GetTime();
    }
    const float now = m_FpsTimer->GetTime();
    if (now - m_FpsWindowStart > 1000.0f) {
        m_FpsShown = m_FpsFrames;
        m_FpsWindowStart = now;
        m_FpsFrames = 0;
    }
    wchar_t digits[16];
    std::swprintf(digits, sizeof(digits) / sizeof(digits[0]), L"%u", m_FpsShown);
    renderer.RenderString(m_FpsFont.Get(), digits, 0, 0, 2, 2, 0, graphics::Color(255, 255, 255, 255),
                          graphics::Color(0, 0, 0, 0));
}

}  // namespace tesk
