/*
 * Drives the game application. The constructor sets process-wide hooks and the GUI root, and Init
 * reads game.xml, takes the single-instance lock, makes the data folder and creates the resource,
 * renderer and audio managers; these stay null when Init stops early, and most uses check them.
 * Tick, Render and WindowProc are the per-pass and per-message entry points. A loader thread runs
 * DoLoad and shares the atomic m_State with the main thread, whose values (loading, loading
 * paused, loaded, shutting down) start, pause and stop loading. Errors from start-up, the loops
 * and a lost display set the exit code, and DoShutdown and the destructor join the loader before
 * any manager it uses is deleted.
 */
#include "core/app/Application.h"

#include "core/BadCast.h"
#include "core/CheckedNumber.h"
#include "core/FramePacer.h"
#include "core/LogClient.h"
#include "core/StringTable.h"
#include "core/SystemServices.h"
#include "core/Timer.h"
#include "core/app/FrameworkPieces.h"
#include "core/app/SystemIntegration.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "gui/BaseWindow.h"
#include "gui/Cursor.h"
#include "gui/GuiRoot.h"
#include "gui/WidgetFactory.h"
#include "gui/WidgetLoadPath.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/Clock.h"
#include "platform/system/Folders.h"
#include "platform/system/Format.h"
#include "platform/system/Path.h"
#include "platform/system/Random.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/Text.h"
#include "platform/system/Threads.h"
#include "platform/window/DisplayLoss.h"
#include "platform/window/DisplayModes.h"
#include "platform/window/Input.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "sound/AudioManager.h"

namespace vorn::core {
namespace {

// How long each Tick sleeps while the window is minimized or unfocused.
constexpr uint32_t kInactiveSleepMs = 50;
// How long a Tick waits to join a loader that has ended.
constexpr uint32_t kLoaderJoinMs = 20;

// A whole decimal number from the settings, as the typed getters read it; a
// negative one is logged and reads as 0. False with the reason when it is not
// a 32-bit number.
bool ReadUnsigned(const CSettingsGroup& group, const wchar_t* name, unsigned& out, std::wstring& error)
{
    // An absent value leaves out as it was and counts as read. Only bad_lexical_cast is caught;
    // any other exception goes on to the caller.
    if (!group.IsValue(name)) return true;
    int32_t value = 0;
    try {
        group.GetInt(name, value);
        group.GetBoundedInt(name, value, 0, INT32_MAX);
    } catch (const boost::bad_lexical_cast& e) {
        error = L"game.xml: " + BadCast::Describe(e);
        return false;
    }
    out = static_cast<unsigned>(value);
    return true;
}

// The company and product come from game.xml and name folders below the
// user's data home: a name that could lead elsewhere makes no data folder.
bool DataFolderNamesArePlain(const std::wstring& company, const std::wstring& product)
{
    // An empty name passes. The first name that is not plain is logged and ends the check with
    // false, and the other name is not looked at.
    for (const std::wstring* name : {&company, &product}) {
        if (name->empty() || misc::IsPlainName(*name)) continue;
        GetCoreLog().LogString(CLogClient::Warning, L"no data folder: the company or product \"" + *name +
                                                        L"\" in game.xml is not a plain name");
        return false;
    }
    return true;
}

// The error being handled (called in a catch block) as a line, and whether
// that line is logged already: a widget load logs its conversion errors
// where they arise.
struct HandledError {
    std::wstring text;
    bool logged;
};

// This rethrows the exception being handled, so it must run inside a catch block; with none
// active, throw; calls std::terminate. bad_lexical_cast is caught before std::exception, from
// which it derives through std::bad_cast.
HandledError DescribeHandledError()
{
    try {
        throw;
    } catch (const boost::bad_lexical_cast& e) {
        const std::wstring line = gui::CWidgetLoadPath::LoggedLine(e);
        // An empty line means the widget load did not log this error, so the caller logs the
        // described text.
        if (!line.empty()) return {line, true};
        return {BadCast::Describe(e) + L" (bad cast)", false};
    } catch (const std::exception& e) {
        return {platform::Utf8ToWide(e.what()), false};
    } catch (...) {
        return {L"an error of no known kind", false};
    }
}

}  // namespace

CApplication::CApplication()
{
    m_GuiRoot = new CGuiRoot;
    // An error the X server sends fails its call; the game goes on and says so.
    platform::SetDisplayErrorReport(
        [](const std::string& line) { GetCoreLog().LogString(CLogClient::Warning, line); });
    platform::PinToLowestProcessor();
    platform::Srand(platform::TickCount());
    // Registers this object as the global application. The destructor clears that only if it still
    // points here, so an application registered later stays.
    SetApplication(this);
}

CApplication::~CApplication()
{
    // Teardown runs in this order: shutdown, which joins the loader, then the loader join again
    // and the single-instance lock, then the audio manager, renderer, resource manager and GUI
    // root.
    DoShutdown();
    m_Loader.Join();
    m_Instance.Release();
    delete m_AudioManager;
    m_AudioManager = nullptr;
    delete m_Renderer;
    m_Renderer = nullptr;
    delete m_ResourceManager;
    m_ResourceManager = nullptr;
    delete m_GuiRoot;
    m_GuiRoot = nullptr;
    if (GetApplication() == static_cast<CApplicationBase*>(this)) SetApplication(nullptr);
    platform::SetDisplayErrorReport(nullptr);
    // After the derived application's teardown (the scripts' finalizers run
    // when it deletes its Lua state) and the managers': a way out the bound
    // cuts short before here never says it.
    GetCoreLog().LogString(CLogClient::Info, L"Shutdown complete");
}

// Records the reason as the init error, replacing any earlier one, and logs it. It returns false
// so that a caller can end with return FailInit(...).
bool CApplication::FailInit(const std::wstring& reason)
{
    m_InitError = reason;
    GetCoreLog().LogString(CLogClient::Error, reason);
    return false;
}

// Call this only inside a catch block. An error a widget load has already logged is kept as the
// init error without a second log line.
void CApplication::FailStartUp()
{
    const HandledError error = DescribeHandledError();
    if (error.logged) {
        m_InitError = error.text;
        return;
    }
    FailInit(L"An error ended the start-up: " + error.text);
}

void CApplication::EndForLoopError(const wchar_t* pass)
{
    const HandledError error = DescribeHandledError();
    // With pass L"a frame", an unlogged error X reads "X left a frame outside the scripts; the
    // game ends". Only the first loop error is kept; later ones are still logged.
    const std::wstring line =
        error.logged ? error.text
                     : platform::FormatWide(L"%s left %s outside the scripts; the game ends", error.text, pass);
    if (!error.logged) GetCoreLog().LogString(CLogClient::Error, line);
    if (m_LoopError.empty()) m_LoopError = line;
    // As a close does, without asking the scripts.
    EndLoopsForShutdown();
}

void CApplication::EndLoopsForShutdown()
{
    // Asks the system integration to quit and starts the shutdown bound with the exit code as it
    // stands at that moment.
    if (m_SystemIntegration) m_SystemIntegration->RequestQuit();
    platform::ShutdownBound::Begin(GetExitCode());
}

void CApplication::OnDisplayLost() {}

void CApplication::AnswerDisplayLoss()
{
    // m_DisplayLossAnswered lets this act at most once, and the OnDisplayLost hook runs before the
    // loops are ended.
    if (m_DisplayLossAnswered || !platform::IsDisplayLost()) return;
    m_DisplayLossAnswered = true;
    OnDisplayLost();
    EndLoopsForShutdown();
}

int CApplication::GetExitCode() const
{
    // Any init error, loop error or lost display makes the exit code 1.
    return m_InitError.empty() && m_LoopError.empty() && !platform::IsDisplayLost() ? 0 : 1;
}

bool CApplication::ReadSettings()
{
    // The debug level is read first. The product goes to the log before the version is read, so a
    // bad version is reported under the game's name. Company, product and title pass through the
    // string table.
    m_Settings.LoadXml(L"game.xml");
    const SettingsGroupPtr settings = m_Settings.GetChild(L"settings");
    std::wstring error;
    if (!ReadUnsigned(*settings, L"debug", m_DebugLevel, error)) return FailInit(error);
    const misc::CStringTable& strings = misc::CStringTable::Instance();
    m_Company = strings.FormatByStringsID(settings->GetValue(L"company"));
    m_Product = strings.FormatByStringsID(settings->GetValue(L"product"));
    // The log names the game from here on.
    CLogClient::Instance().SetProjectName(m_Product);
    if (!ReadUnsigned(*settings, L"version", m_Version, error)) return FailInit(error);
    settings->GetString(L"full_version", m_FullVersion);
    m_WindowTitle = strings.FormatByStringsID(settings->GetValue(L"window_title"));
    return true;
}

bool CApplication::Init()
{
    RegisterFrameworkWidgetCreators();
    if (!ReadSettings()) return false;

    // Without a product there is no notify message and no single-instance lock. A failed Acquire
    // ends Init with false without setting an init error.
    if (!m_Product.empty()) {
        const std::wstring notify = m_Product + L"Notify";
        m_NotifyMessage = platform::RegisterWindowMessage(notify.c_str());
        if (!m_Instance.Acquire(m_Product, notify)) return false;
    }

    // The default title is the product, a space, and either full_version or the version split at
    // hundreds: "Game" with version 123 gives "Game 1.23", and with 105 gives "Game 1.5".
    if (m_WindowTitle.empty()) {
        m_WindowTitle = m_Product + L" ";
        m_WindowTitle += m_FullVersion.empty()
                             ? std::to_wstring(m_Version / 100) + L"." + std::to_wstring(m_Version % 100)
                             : m_FullVersion;
    }

    // A data folder is made only when the OS major version is 6 or more and both names are plain.
    // An empty path from AppendPath is taken as one too long. A missing folder is made with mode
    // 0700, and its company folder is given full access.
    if (misc::GetOSVersion().first >= 6 && DataFolderNamesArePlain(m_Company, m_Product)) {
        const std::wstring common = platform::Utf8ToWide(platform::DataHomeFolder());
        const std::wstring companyFolder = misc::AppendPath(common, m_Company);
        m_DataFolder = companyFolder.empty() ? std::wstring() : misc::AppendPath(companyFolder, m_Product);
        if (m_DataFolder.empty()) {
            GetCoreLog().LogString(CLogClient::Warning, L"no data folder: its path is too long");
        } else if (!misc::CheckExistPath(m_DataFolder)) {
            platform::MakeFolders(platform::NativePath(m_DataFolder), 0700);
            misc::SetNamedFullAccess(companyFolder, true);
        }
    }

    GetCoreLog().LogString(CLogClient::Info, L"Initing...");
    // The system integration must be set before Init. The managers are created only after it
    // initialises, so a failed Init leaves them null.
    if (!m_SystemIntegration || !m_SystemIntegration->Init())
        return FailInit(L"An error occurs while m_SystemIntegration->Init()");
    m_ResourceManager = new CResourceManager;
    m_Renderer = new graphics::CRenderer(this);
    m_AudioManager = new sound::CAudioManager(m_TimeManager.AttachTimer(L"AudioManager", nullptr),
                                              platform::audio::LoadAudioLibrary());
    GetCoreLog().LogString(CLogClient::Info, L"Init finished...");
    return true;
}

void CApplication::SetFrameRate(unsigned fps)
{
    FramePacer::Instance().SetFrameRate(fps);
}

void CApplication::Run()
{
    // The first frame draws at once, not a paced frame after start-up.
    FramePacer::Instance().Wake();
    if (m_SystemIntegration) m_SystemIntegration->Run();
}

void CApplication::SetMainWindow(const gui::BaseWindowPtr& window)
{
    m_GuiRoot->SetRootWidget(window);
}

gui::BaseWindowPtr CApplication::GetMainWindow() const
{
    return m_GuiRoot ? m_GuiRoot->GetRootWidget() : nullptr;
}

gui::BaseWindowPtr CApplication::GetTopWindow() const
{
    // Follows child windows down to the last one; with no main window the result is null.
    gui::BaseWindowPtr window = GetMainWindow();
    while (window && window->GetChildWindow()) window = window->GetChildWindow();
    return window;
}

bool CApplication::CanChangeScreenMode(bool, bool, unsigned, unsigned)
{
    return true;
}

void CApplication::OnActivate(bool) {}

bool CApplication::ChangeScreenMode(bool fullScreen, bool bpp32, unsigned width, unsigned height)
{
    // The old mode serves both to tell whether anything changed and as the mode to go back to when
    // the new one cannot be set.
    if (!m_Renderer) return false;
    const bool oldFull = m_Renderer->IsFullscreen(), old32 = m_Renderer->Is32BPP();
    const unsigned oldWidth = m_Renderer->GetWidth(), oldHeight = m_Renderer->GetHeight();

    ScreenMode mode{fullScreen, bpp32, width, height};
    bool validate = fullScreen;
    // A zero side asks for the desktop's current size in 32-bit full screen, always checked
    // against the offered modes. If the desktop cannot be read, 0 x 0 matches no offered mode and
    // the last offered one is taken.
    if (width == 0 || height == 0) {
        platform::DEVMODE desktop;
        if (platform::EnumDisplaySettingsEx(nullptr, platform::ENUM_CURRENT_SETTINGS, &desktop, 0)) {
            mode.width = desktop.dmPelsWidth;
            mode.height = desktop.dmPelsHeight;
        }
        mode.bpp32 = true;
        mode.fullScreen = true;
        validate = true;
    }
    // A window is checked by WindowRefusal and never adjusted. A full-screen request goes to
    // ValidateScreenMode, which may change its depth or size, but the warnings log the requested
    // sizes.
    if (!validate) {
        const std::wstring refusal = WindowRefusal(width, height);
        if (!refusal.empty()) {
            GetCoreLog().LogFormat(CLogClient::Warning, L"ChangeScreenMode: a window of %u x %u refused: %s", width,
                                   height, refusal.c_str());
            return false;
        }
    } else {
        std::vector<ScreenMode> modes;
        for (const graphics::CRenderer::Resolution& r : m_Renderer->GetAvailableResolutions())
            modes.push_back({true, r.Bpp32, static_cast<unsigned>(r.Width), static_cast<unsigned>(r.Height)});
        if (!ValidateScreenMode(modes, mode)) {
            GetCoreLog().LogFormat(CLogClient::Warning,
                                   L"ChangeScreenMode: full screen at %u x %u refused: the display offers no mode",
                                   width, height);
            return false;
        }
    }
    fullScreen = mode.fullScreen;
    bpp32 = mode.bpp32;
    width = mode.width;
    height = mode.height;

    // Time is paused for the whole change. The result is true only when the renderer ends in a
    // mode that differs from the old one, so setting the same mode again returns false.
    m_TimeManager.Pause(true);
    GetCoreLog().LogString(CLogClient::Trace, L"Changing screen mode...");
    bool changed = false;
    if (CanChangeScreenMode(fullScreen, bpp32, width, height) && m_SystemIntegration) {
        if (m_SystemIntegration->SetWindowMode(fullScreen, bpp32, width, height) &&
            m_Renderer->InitWindow(fullScreen, bpp32, width, height)) {
            GetCoreLog().LogString(CLogClient::Trace, L"Screen mode changed.");
            changed = m_Renderer->IsFullscreen() != oldFull || m_Renderer->GetWidth() != oldWidth ||
                      m_Renderer->GetHeight() != oldHeight || m_Renderer->Is32BPP() != old32;
        } else {
            // An old side of 0 means no mode was set before, so there is nothing to go back to.
            GetCoreLog().LogFormat(CLogClient::Warning, L"ChangeScreenMode: %s %u x %u could not be set%s",
                                   fullScreen ? L"full screen at" : L"a window of", width, height,
                                   oldWidth && oldHeight ? L"; the previous mode stays" : L"");
            // The window and the device go back to the mode they had.
            if (oldWidth && oldHeight && m_SystemIntegration->SetWindowMode(oldFull, old32, oldWidth, oldHeight))
                m_Renderer->InitWindow(oldFull, old32, oldWidth, oldHeight);
        }
        // The GUI gets the renderer's area after every attempt, whether the new mode, the restored
        // one or neither took.
        m_GuiRoot->SetScreenArea(m_Renderer->GetActiveRect(), m_Renderer->GetScale());
    }
    m_TimeManager.Pause(false);
    // The change counts as leaving the minimized state, and activity is recomputed from the focus.
    m_Minimized = false;
    UpdateActivity();
    return changed;
}

// An empty result means the window is accepted. Each side must first be a whole number from 1 to
// kMaxCoordinate, then reach the smallest window, then fit the work area; the first check that
// fails gives the text, so a width of 0 is described through DescribeNumberFault.
std::wstring CApplication::WindowRefusal(unsigned width, unsigned height) const
{
    // Any side the checked conversion takes keeps the frame sums within int.
    const int largest = static_cast<int>(misc::kMaxCoordinate);
    for (const auto& [name, side] : {std::make_pair(L"width", width), std::make_pair(L"height", height)}) {
        const misc::Checked<int> checked = misc::CheckWhole<int>(side, 1, largest);
        if (!checked.IsExact())
            return platform::FormatWide(L"the %s %s", name,
                                        misc::DescribeNumberFault(checked.Fault, 1, largest).c_str());
    }
    if (width < m_SmallestWidth || height < m_SmallestHeight)
        return platform::FormatWide(L"smaller than the smallest window, %u x %u", m_SmallestWidth, m_SmallestHeight);
    if (m_SystemIntegration && !m_SystemIntegration->WindowFits(width, height))
        return L"larger than the desktop's work area";
    return std::wstring();
}

bool CApplication::WindowFitsDesktop(unsigned width, unsigned height) const
{
    return WindowRefusal(width, height).empty();
}

void CApplication::SetSmallestWindow(unsigned width, unsigned height)
{
    m_SmallestWidth = width;
    m_SmallestHeight = height;
}

// Refuses only when nothing is offered. An exact size and depth match keeps mode as it is. A size
// offered only at the other depth flips bpp32: 1024 x 768 at 32 bits, with only 16 bits offered,
// becomes 16 bits. Otherwise the last offered mode replaces the request.
bool CApplication::ValidateScreenMode(const std::vector<ScreenMode>& modes, ScreenMode& mode)
{
    // With no mode to fall back on, the request is refused.
    if (modes.empty()) return false;
    bool sizeKnown = false;
    for (const ScreenMode& offered : modes) {
        if (offered.width != mode.width || offered.height != mode.height) continue;
        if (offered.bpp32 == mode.bpp32) return true;
        sizeKnown = true;
    }
    if (sizeKnown) {
        mode.bpp32 = !mode.bpp32;
        return true;
    }
    mode.width = modes.back().width;
    mode.height = modes.back().height;
    mode.bpp32 = modes.back().bpp32;
    mode.fullScreen = true;
    return true;
}

void CApplication::DoShutdown()
{
    // Runs once, because m_ShutDown is set last, after the loader has been joined.
    if (m_ShutDown) return;
    platform::ShutdownBound::Begin(GetExitCode());
    // The state is set before anything is released, so the loader sees it and stops.
    m_State = AppStateShuttingDown;
    GetCoreLog().LogString(CLogClient::Info, L"Shutting down...");
    if (m_GuiRoot) m_GuiRoot->Release();
    if (m_Renderer) m_Renderer->ReleaseDDraw(false);
    if (m_SystemIntegration) m_SystemIntegration->RequestQuit();
    platform::ClipCursor(nullptr);
    if (m_SystemIntegration) m_SystemIntegration->DestroyMainWindow();
    FramePacer::Instance().SetFrameRate(0);
    // The loader stops at its next group once it sees the state; it must be
    // gone before any manager it uses is.
    m_Loader.Join();
    m_ShutDown = true;
}

void CApplication::DoUpdate()
{
    m_TimeManager.Update();
    m_GuiRoot->Update();
    if (m_AudioManager) m_AudioManager->Update();
}

void CApplication::DoRender(graphics::CRenderer& renderer)
{
    m_GuiRoot->Draw(renderer);
}

void CApplication::DoLoad()
{
    // Each group handed to the callback is loaded through the resource manager; while that is
    // null, the group is skipped.
    LoadTopResourceGroups(m_State, m_Settings, [this](const SettingsGroupPtr& group) {
        if (m_ResourceManager) m_ResourceManager->LoadResource(group);
    });
}

void CApplication::Load()
{
    LoaderThreadProc(m_State, [this] { DoLoad(); });
}

void CApplication::StartLoadThread()
{
    // A load that has ended may not have been joined by a pass of the loop yet.
    const int state = m_State.load();
    // A loader that has ended is joined first so that a new load can start. One still running
    // makes this call refuse to start a second.
    if (m_Loader.IsKnown() && (state == AppStateLoaded || state == AppStateShuttingDown)) m_Loader.Join();
    if (m_Loader.IsKnown()) {
        GetCoreLog().LogString(CLogClient::Warning, L"StartLoadThread: a load is still running, no second one started");
        return;
    }
    // The state says a load runs from the moment it is started, before the
    // thread has begun, so that the ended state of an earlier load is not
    // taken for this one's.
    for (int s = m_State.load(); s != AppStateShuttingDown && !m_State.compare_exchange_weak(s, AppStateLoading);) {}
    // The main loop takes the loaded state at once, not at its next paced frame.
    m_Loader.Start(
        m_State, [this] { DoLoad(); }, [] { FramePacer::Instance().Wake(); });
}

void CApplication::UpdateActivity()
{
    // Active means focused and not minimized. Nothing happens when that has not changed.
    const bool active = m_Focused && !m_Minimized;
    if (active == m_Active) return;
    m_Active = active;
    // Going inactive while loading leaves time running; every other change pauses or resumes it.
    if (!(m_State.load() == AppStateLoading && !active)) m_TimeManager.Pause(!active);
    if (m_Renderer) m_Renderer->SetFocusLost(!active);
    if (active) {
        // Only a load paused by going inactive resumes. Going inactive pauses a running load in
        // full screen only; in a window the load goes on.
        ChangeState(m_State, AppStateLoadingPaused, AppStateLoading);
        // m_SoundPaused is shared with the WM_SIZE handling, so sound is paused and resumed at
        // most once each, whichever path comes first.
        if (m_SoundPaused && m_AudioManager) {
            m_AudioManager->PauseAll(false);
            m_SoundPaused = false;
        }
        OnActivate(true);
        return;
    }
    if (m_Renderer && m_Renderer->IsFullscreen()) ChangeState(m_State, AppStateLoading, AppStateLoadingPaused);
    m_GuiRoot->ReleaseCapture();
    platform::ClipCursor(nullptr);
    if (!m_SoundPaused && m_AudioManager) {
        m_AudioManager->PauseAll(true);
        m_SoundPaused = true;
    }
    OnActivate(false);
}

void CApplication::Tick()
{
    // Also where no window is left to be told (one lost while it was made).
    AnswerDisplayLoss();
    // While inactive, each pass sleeps and then returns unless a load is running or paused; in
    // those states the pass goes on.
    if (m_Minimized || !m_Focused) {
        platform::SleepMs(kInactiveSleepMs);
        const int state = m_State.load();
        if (state != AppStateLoading && state != AppStateLoadingPaused) return;
    }
    const int state = m_State.load();
    // An ended loader is joined for at most kLoaderJoinMs, so the pass is not held up.
    if (m_Loader.IsKnown() && (state == AppStateLoaded || state == AppStateShuttingDown))
        m_Loader.TryJoin(kLoaderJoinMs);
    FramePacer& pacer = FramePacer::Instance();
    if (pacer.IsPacing()) pacer.WaitForFrame();
    try {
        DoUpdate();

        // The cursor is updated only while it lies inside the window's client area; any failed
        // call skips the update.
        const platform::HWND window = m_SystemIntegration ? m_SystemIntegration->GetWindow() : nullptr;
        platform::POINT cursor;
        platform::RECT client;
        if (window && platform::GetCursorPos(&cursor) && platform::ScreenToClient(window, &cursor) &&
            platform::GetClientRect(window, &client) && platform::PtInRect(&client, cursor))
            gui::CCursor::Instance().Update();
    } catch (...) {
        EndForLoopError(L"an update");
    }

    // A quit request is answered after the update, even one that threw.
    if (m_QuitRequested) EndLoopsForShutdown();
}

void CApplication::Render()
{
    // Nothing is drawn after shutdown, while minimized, or before the renderer exists.
    if (m_ShutDown || m_Minimized || !m_Renderer) return;
    if (!m_Renderer->BeginScene()) {
        // A frame that waits for a lost device is told once by the renderer.
        if (!m_Renderer->IsWaitingForDevice()) GetCoreLog().LogString(CLogClient::Warning, L"BeginScene failed!");
        return;
    }
    // A throw while drawing is caught here, so the scene still ends below.
    try {
        DoRender(*m_Renderer);
        gui::CCursor::Instance().Draw(*m_Renderer);
        DrawLetterbox();
    } catch (...) {
        EndForLoopError(L"a frame");
    }
    // The scene holds the renderer's lock until it ends.
    m_Renderer->EndScene();
}

void CApplication::DrawLetterbox()
{
    const misc::Rect<float> area = m_Renderer->GetActiveRect();
    const auto source = m_Renderer->GetSourceResolution();
    // Bars cover the space outside the source area on one axis only. With a source of 800 x 600
    // and area.X of 100, black fills x from -100 to 0 and from 800 to 900.
    const float w = static_cast<float>(source.first), h = static_cast<float>(source.second);
    const graphics::Color black(0, 0, 0, 255);
    if (area.X > 0) {
        m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(-area.X, 0, area.X, h)), black);
        m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(w, 0, area.X, h)), black);
    } else if (area.Y > 0) {
        m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(0, -area.Y, w, area.Y)), black);
        m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(0, h, w, area.Y)), black);
    }
}

platform::LRESULT CApplication::WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                           platform::LPARAM lParam)
try {
    using namespace platform;
    // After shutdown, for any other window, or with no system integration, messages get only the
    // default handling.
    if (m_ShutDown || !window || !m_SystemIntegration || window != m_SystemIntegration->GetWindow())
        return DefWindowProc(window, message, wParam, lParam);

    // m_NotifyMessage is 0 without a product, so nothing matches then. After the window is brought
    // forward, the message still goes through the switch and on to the GUI and the integration.
    if (m_NotifyMessage != 0 && message == m_NotifyMessage) {
        // A second instance started: bring this one to the front.
        WINDOWPLACEMENT placement;
        if (GetWindowPlacement(window, &placement) && placement.showCmd == SW_SHOWMINIMIZED)
            ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    }

    switch (message) {
        case WM_SIZE: {
            const bool minimized = wParam == SIZE_MINIMIZED;
            if (minimized != m_Minimized) {
                m_Minimized = minimized;
                if (minimized && !m_SoundPaused && m_AudioManager) {
                    m_AudioManager->PauseAll(true);
                    m_SoundPaused = true;
                } else if (!minimized && m_SoundPaused && m_AudioManager) {
                    m_AudioManager->PauseAll(false);
                    m_SoundPaused = false;
                }
            }
            // Any size message recomputes activity, even when the minimized state did not change.
            UpdateActivity();
            break;
        }
        // Painting draws a frame between BeginPaint and EndPaint, and the message is not passed
        // on.
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            Render();
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ENDSESSION:
            // An ending session answers a display loss if there is one, so the exit code can show
            // it, then ends the loops as a close does.
            AnswerDisplayLoss();
            EndLoopsForShutdown();
            return 0;
        // Close and quit end the loops and return 0 without passing the message on.
        case WM_CLOSE:
        case WM_QUIT:
            EndLoopsForShutdown();
            return 0;
        // A nonzero answer tells the system the background is erased, so it is not painted over.
        case WM_ERASEBKGND: return 1;
        case WM_ACTIVATEAPP:
            m_Focused = wParam != 0;
            UpdateActivity();
            break;
        default: break;
    }
    // The GUI sees messages only while active. Every message that gets this far takes its result
    // from the integration's handler.
    if (!m_Minimized && m_Focused) m_GuiRoot->HandleMessage(window, message, wParam, lParam);
    return m_SystemIntegration->WindowProc(window, message, wParam, lParam);
} catch (...) {
    // Any throw while handling a message ends the loops as a loop error, and the answer is 0.
    EndForLoopError(L"a window message");
    return 0;
}

}  // namespace vorn::core
