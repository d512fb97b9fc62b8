#pragma once
#include <boost/intrusive_ptr.hpp>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "gui/ImageWidget.h"
#include "gui/Widget.h"

namespace vorn::core {
class CSettingsGroup;
}

namespace tesk {

// The branding screen read from a file of the game folder: full-screen
// splashes that fade in and out one after another, rows of logos shown at
// once, and free logos shown when the last splash has ended. A logo with a
// link opens it when pressed. The widget covers its parent.
class CBranch : public vorn::gui::CWidget {
public:
    struct Splash {
        std::wstring image;
        int time = 1000;
        int showTime = 200;
    };

    // The file is read relative to the folder (the current folder when it is
    // empty); the current folder is the same afterwards on every path.
    CBranch(const std::wstring& folder, const std::wstring& fileName, const std::wstring& brandingId);
    ~CBranch() override;

    void OnChildAction(const std::wstring& action, vorn::gui::CWidget* sender) override;
    void DoDraw(vorn::graphics::CRenderer& renderer) override;
    void DoUpdate() override;
    void SetParent(vorn::gui::CBaseWidget* parent) override;
    void OnParentResized(float oldWidth, float oldHeight) override;

    bool IsDone() const { return m_Done; }
    // Takes the parent's size at (0, 0); nothing without a parent.
    void CoverParent();

    vorn::gui::WidgetPtr LoadLogo(const vorn::core::CSettingsGroup& element);
    void LoadLogosGroup(const vorn::core::CSettingsGroup& element);
    void LoadSplash(const vorn::core::CSettingsGroup& element);
    void NextSplash();

    const std::deque<Splash>& GetSplashes() const { return m_Splashes; }
    const std::vector<vorn::gui::WidgetPtr>& GetLogos() const { return m_Logos; }
    const std::map<vorn::gui::CWidget*, std::wstring>& GetLinks() const { return m_Links; }
    const vorn::gui::ImageWidgetPtr& GetSplashImage() const { return m_SplashImage; }

private:
    void LoadBranding(const vorn::core::CSettingsGroup& branch);

    std::map<vorn::gui::CWidget*, std::wstring> m_Links;
    std::vector<vorn::gui::WidgetPtr> m_Logos;
    std::deque<Splash> m_Splashes;
    vorn::gui::ImageWidgetPtr m_SplashImage;
    float m_SplashStart = 0;
    bool m_Stepped = false;
    bool m_Done = false;
};

using BranchPtr = boost::intrusive_ptr<CBranch>;

}  // namespace tesk
