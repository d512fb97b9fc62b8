/*
 * Runs start-up through one window. The constructor puts the branding on top, and
 * CreateFromSettings loads the layout. Each DoUpdate waits, while the app is still initializing,
 * for the branding to finish, and then StartLoading counts the resources, resets the manager's
 * counter and starts the loader thread. During loading, the progress clip's time follows the
 * loaded count; when the app reports that loading is done, the game is started once.
 */
#include "game/LoadWindow.h"

#include <algorithm>

#include "anim/ClipObject.h"
#include "core/ApplicationInstance.h"
#include "core/SettingsGroup.h"
#include "game/App.h"
#include "graphics/ResourceManager.h"
#include "gui/ClipWidget.h"

namespace tesk {

using namespace vorn;

CLoadWindow::CLoadWindow()
{
    CApp* app = CApp::Current();
    m_Branch = new CBranch(app ? app->GetStartFolder() : std::wstring(), L"branch\\branch.xml", L"loading");
    m_Branch->SetLayer(gui::CWidget::LayerAlwaysOnTop);
    AddWidget(m_Branch);
}

CLoadWindow::~CLoadWindow() = default;

boost::intrusive_ptr<CLoadWindow> CLoadWindow::CreateFromSettings()
{
    boost::intrusive_ptr<CLoadWindow> window(new CLoadWindow);
    core::CApplicationBase* application = core::GetApplication();
    // Without an application the bare window is returned, with no layout.
    if (!application) return window;
    const core::CSettings& settings = application->GetSettings();
    const core::SettingsGroupPtr element = settings.GetChildByAttributeRef(L"window", L"id", L"loading", true);
    if (element) {
        // A window loaded only in part cannot stand for the loading screen.
        try {
            window->Load(*element, *settings.GetChild(L"GUITemplates"));
        } catch (...) {
            // Any exception during Load marks the start-up as failed, and the caller gets null.
            core::CApplication::Instance()->FailStartUp();
            return nullptr;
        }
    } else {
        application->GetLog().LogString(core::CLogClient::Warning, L"No window \"loading\": loading shows nothing");
        // The window takes 1024x768, the design size, and the branding is stretched over it.
        window->SetSize(1024, 768);
        window->m_Branch->CoverParent();
    }
    return window;
}

void CLoadWindow::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    CWindow::Load(element, templates);
    // Stays transparent until StartLoading sets it to white, so only the branding shows.
    SetColor(graphics::Color(0, 0, 0, 0));
    // Loading sizes the window after the branding joined it.
    m_Branch->CoverParent();
}

int CLoadWindow::CountResources(const core::CSettingsGroup& group, int count)
{
    for (const core::SettingsGroupPtr& child : group.GetChildren()) {
        const std::wstring& name = child->GetId();
        // A resource element is counted but not searched; any other element is searched
        // recursively, so a group with two "image" elements and a nested "sound" gives count + 3.
        if (name == L"font" || name == L"sound" || name == L"image") {
            ++count;
        } else {
            count = CountResources(*child, count);
        }
    }
    return count;
}

int CLoadWindow::ProgressTime(unsigned loaded, int toLoad, int length)
{
    if (length <= 0) return 0;
    // The loader loads the group "load" once more, so the count may pass the total.
    if (toLoad <= 0) return length;
    // For example, 30 of 120 loaded on a clip 2000 long gives 0.25 × 2000 = 500; 150 of 120 clamps
    // to 2000.
    const double ratio = std::clamp(static_cast<double>(loaded) / toLoad, 0.0, 1.0);
    return static_cast<int>(ratio * length);
}

int CLoadWindow::ClipLength(const gui::CClipWidget& clip)
{
    int length = -1;
    for (const misc::anim::CClipObject* object : clip.GetClip().GetObjects()) {
        if (object->GetAnimationType() != misc::anim::CClipObject::AnimationTypeOnce) continue;
        const auto& keys = object->GetKeyStateList();
        // Each object ends at the time of its last key, and the latest end across the objects is
        // kept.
        if (!keys.empty()) length = std::max(length, keys.back().Time);
    }
    return length;
}

void CLoadWindow::StartLoading()
{
    CApp* app = CApp::Current();
    core::CResourceManager* resources = app->GetResourceManager();
    const int count = CountResources(app->GetSettings(), 0);
    // Resources loaded before this point come off the total, and the counter restarts at 0 so that
    // it counts only what the thread loads.
    m_ResourcesToLoad = count - static_cast<int>(resources ? resources->GetLoadedCount() : 0);
    if (resources) resources->SetLoadedCount(0);
    // Set before the thread starts, so DoUpdate cannot start it a second time.
    m_LoaderStarted = true;
    app->StartLoadThread();
    SetColor(graphics::Color(255, 255, 255, 255));
    for (const gui::WidgetPtr& child : GetChildWidgets()) {
        auto* clip = dynamic_cast<gui::CClipWidget*>(child.get());
        if (!clip) continue;
        // Every clip restarts from time 0; the progress clip is stopped again at once so that only
        // DoUpdate moves it.
        clip->GetClip().SetTime(0);
        clip->GetClip().Stop();
        clip->GetClip().Play();
        if (clip->GetId() == L"loading_progress") {
            m_ProgressClip = clip;
            m_ProgressLength = ClipLength(*clip);
            clip->GetClip().Stop();
        }
    }
}

void CLoadWindow::DoUpdate()
{
    CWindow::DoUpdate();
    CApp* app = CApp::Current();
    if (!app) return;
    // Loading starts once, when the branding is done or absent and the app is still initializing.
    if ((!m_Branch || m_Branch->IsDone()) && !m_LoaderStarted && app->GetState() == core::AppStateInitializing)
        StartLoading();
    // A progress clip without a play-once object has length -1 and is left alone.
    if (gui::CClipWidget* clip = m_ProgressClip.Get(); clip && m_ProgressLength >= 0) {
        const core::CResourceManager* resources = app->GetResourceManager();
        const unsigned loaded = resources ? resources->GetLoadedCount() : 0;
        clip->GetClip().SetTime(ProgressTime(loaded, m_ResourcesToLoad, m_ProgressLength));
    }
    // m_Started limits StartGame to a single call.
    if (!m_Started && app->GetState() == core::AppStateLoaded) {
        m_Started = true;
        app->StartGame();
    }
}

}  // namespace tesk
