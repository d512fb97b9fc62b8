#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "core/LifeLink.h"
#include "game/Branch.h"
#include "gui/Window.h"

namespace vorn::core {
class CSettingsGroup;
}
namespace vorn::gui {
class CClipWidget;
}

namespace tesk {

// The first window of the game: invisible while the branding runs, then the
// loading screen. It counts what the loader thread has to load, starts that
// thread once, moves the clip "loading_progress" along with the loaded count
// and hands the game to the scripts when loading is done.
class CLoadWindow : public vorn::gui::CWindow {
public:
    // The branding is read from "branch\branch.xml" of the game's start folder.
    CLoadWindow();
    ~CLoadWindow() override;

    // The window built from the first "window" element whose id is "loading"
    // anywhere in the application's settings, with the templates of
    // "GUITemplates"; without that element an empty window of the design size.
    // Null when the element does not load (a number that does not convert):
    // the start-up has failed, with the error's one log line.
    static boost::intrusive_ptr<CLoadWindow> CreateFromSettings();

    // The window's load, then it turns transparent and the branding covers it.
    void Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates) override;
    void DoUpdate() override;

    // The count plus every element named "font", "sound" or "image" below the
    // group; such an element's own children are not looked into.
    static int CountResources(const vorn::core::CSettingsGroup& group, int count);
    // The clip frame for the loaded count: the ratio to the resources to load,
    // clamped to 0..1, of the length; the whole length when nothing is to load.
    static int ProgressTime(unsigned loaded, int toLoad, int length);
    // The end of the clip's play-once objects; -1 without such an object.
    static int ClipLength(const vorn::gui::CClipWidget& clip);

    const BranchPtr& GetBranch() const { return m_Branch; }
    bool IsStarted() const { return m_Started; }
    bool IsLoaderStarted() const { return m_LoaderStarted; }
    vorn::gui::CClipWidget* GetProgressClip() const { return m_ProgressClip.Get(); }
    int GetProgressLength() const { return m_ProgressLength; }
    int GetResourcesToLoad() const { return m_ResourcesToLoad; }

private:
    void StartLoading();

    BranchPtr m_Branch;
    bool m_Started = false;
    // The window's own record that the loader was started: the state word
    // only turns to loading once the thread runs.
    bool m_LoaderStarted = false;
    // A child a script may take away meanwhile: null once it is gone.
    vorn::misc::CLifeLink<vorn::gui::CClipWidget> m_ProgressClip;
    int m_ProgressLength = 0;
    int m_ResourcesToLoad = 0;
};

}  // namespace tesk
