/*
 * Shows a game's branding as a widget that covers its parent: a row of splash images that fade in
 * and out one after another, then the logos. The constructor switches to the branding folder,
 * loads that file's resources, and reads the Branch element whose id matches into splashes, loose
 * logos and laid-out logo groups. DoUpdate walks the splash queue through NextSplash by elapsed
 * time and, once the queue is empty, adds the loose logos and stops. Logos with a usable link
 * become buttons whose presses OnChildAction turns into opening the link.
 */
#include "game/Branch.h"

#include <algorithm>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/CheckedNumber.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "core/SystemServices.h"
#include "core/TimeManager.h"
#include "graphics/Image.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "gui/ButtonWidget.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "platform/window/OpenUrl.h"

namespace tesk {

using namespace vorn;

namespace {

// A number attribute that does not convert (what is wrong with it); the
// element it stands on is skipped.
struct BadNumber {
    // The BadCast description, used in the log line.
    std::wstring what;
};

void ReadInt(const core::CSettingsGroup& element, const wchar_t* attribute, int& value)
{
    try {
        // A BadCast from the settings becomes BadNumber, so callers skip only the element that
        // holds the bad number.
        element.GetInt(attribute, value);
    } catch (const core::BadCast& e) {
        throw BadNumber{core::BadCast::Describe(e)};
    }
}

void ReportBadNumber(const BadNumber& bad)
{
    core::GetCoreLog().LogFormat(core::CLogClient::Error, L"Branding: %s; the element is skipped", bad.what);
}

float Now()
{
    // Without an application the clock reads 0, so splash timing does not advance.
    const core::CApplicationBase* application = core::GetApplication();
    return application ? application->GetTimeManager().GetTime() : 0.0f;
}

misc::Vector<float> WidgetSize(const gui::CWidget& widget)
{
    const misc::Vector<float>& size = widget.GetSize();
    // An explicit size counts once either axis is positive; otherwise the preferred size is used,
    // e.g. for a logo not yet sized.
    return size.X > 0 || size.Y > 0 ? size : widget.GetPreferredSize();
}

// Makes the folder current for its lifetime and restores the one before.
class FolderSwitch {
public:
    explicit FolderSwitch(const std::wstring& folder) : m_Previous(platform::CurrentFolder())
    {
        // An empty folder keeps the current one and is not a failure.
        if (folder.empty()) return;
        m_Switched = platform::SetCurrentFolder(platform::WideToUtf8(folder));
        m_Failed = !m_Switched;
    }
    ~FolderSwitch()
    {
        // Only a successful switch is undone, so a failed one never changes the current folder.
        if (m_Switched) platform::SetCurrentFolder(m_Previous);
    }
    FolderSwitch(const FolderSwitch&) = delete;
    FolderSwitch& operator=(const FolderSwitch&) = delete;
    bool Failed() const { return m_Failed; }

private:
    std::string m_Previous;
    bool m_Switched = false;
    bool m_Failed = false;
};

}  // namespace

CBranch::CBranch(const std::wstring& folder, const std::wstring& fileName, const std::wstring& brandingId)
    : CWidget(L"branch", 0, 0), m_SplashImage(new gui::CImageWidget(std::wstring(), std::wstring(), 0, 0))
{
    {
        // Scoped so that the previous folder returns before the splash widget is added and the
        // first splash chosen.
        const FolderSwitch current(folder);
        if (current.Failed()) {
            core::GetCoreLog().LogFormat(core::CLogClient::Warning, L"Branding: no folder \"%s\"", folder.c_str());
        } else if (misc::CheckExistPath(fileName)) {
            // A game without branding has no such file: that is no error.
            core::CSettings file;
            file.LoadXml(fileName);
            core::CApplicationBase* application = core::GetApplication();
            core::CResourceManager* resources = application ? application->GetResourceManager() : nullptr;
            // The file's resources are loaded only when an application with a resource manager
            // exists.
            if (const core::SettingsGroupPtr group = file.GetChildRef(L"Resources", true); group && resources)
                resources->LoadResources(group);
            if (const core::SettingsGroupPtr branch = file.GetChildByAttributeRef(L"Branch", L"id", brandingId, true))
                LoadBranding(*branch);
        }
    }
    AddWidget(m_SplashImage);
    NextSplash();
}

CBranch::~CBranch() = default;

void CBranch::LoadBranding(const core::CSettingsGroup& branch)
{
    // A BadNumber skips only the child it came from; later children still load.
    for (const core::SettingsGroupPtr& child : branch.GetChildrenSnapshot()) {
        const std::wstring& name = child->GetId();
        try {
            if (name == L"LogosGroup") {
                LoadLogosGroup(*child);
            } else if (name == L"Logo") {
                m_Logos.push_back(LoadLogo(*child));
            } else if (name == L"Splash") {
                LoadSplash(*child);
            }
        } catch (const BadNumber& bad) {
            ReportBadNumber(bad);
        }
    }
}

gui::WidgetPtr CBranch::LoadLogo(const core::CSettingsGroup& element)
{
    const std::wstring image = element.GetValueCopy(L"image");
    // A missing x or y leaves -1, a missing layer 0.
    int x = -1, y = -1, layer = 0;
    ReadInt(element, L"x", x);
    ReadInt(element, L"y", y);
    ReadInt(element, L"layer", layer);
    const std::wstring url = element.GetValueCopy(L"url");
    // A link that is not openable is logged and the logo becomes a plain image.
    const bool linked = !url.empty() && platform::IsOpenableUrl(url);
    if (!url.empty() && !linked)
        core::GetCoreLog().LogFormat(core::CLogClient::Warning,
                                     L"Branding: the link \"%s\" is no web or mail address and is ignored",
                                     url.c_str());
    gui::WidgetPtr logo;
    if (linked) {
        logo = new gui::CButtonWidget(graphics::CImage(image), nullptr, std::wstring(), 0, 0);
        // Keyed by widget pointer so OnChildAction can find the link of the pressed button.
        m_Links[logo.get()] = url;
    } else {
        logo = new gui::CImageWidget(image, std::wstring(), 0, 0);
    }
    logo->SetLayer(static_cast<unsigned>(layer));
    logo->SetOffset(static_cast<float>(x), static_cast<float>(y));
    return logo;
}

void CBranch::LoadLogosGroup(const core::CSettingsGroup& element)
{
    enum class Align { Top, Centre, Bottom };
    // A bad x, y or dx escapes to LoadBranding before any logo is added, so the whole group is
    // skipped.
    int x = -1, y = -1, dx = -1;
    ReadInt(element, L"x", x);
    ReadInt(element, L"y", y);
    ReadInt(element, L"dx", dx);
    const std::wstring alignText = element.GetValueCopy(L"align");
    const Align align = alignText == L"center" ? Align::Centre : alignText == L"bottom" ? Align::Bottom : Align::Top;
    const bool leftwards = element.GetValueCopy(L"direction") == L"left";

    bool first = true;
    float rowHeight = 0, sum = 0;
    // Walks the siblings after the first Logo and ignores other elements among them.
    for (core::SettingsGroupPtr logoElement = element.GetChildRef(L"Logo", true); logoElement;
         logoElement = logoElement->GetNextSiblingRef()) {
        if (logoElement->GetId() != L"Logo") continue;
        gui::WidgetPtr logo;
        try {
            // A bad number in one logo skips only that logo; the layout continues as if it were
            // absent.
            logo = LoadLogo(*logoElement);
        } catch (const BadNumber& bad) {
            ReportBadNumber(bad);
            continue;
        }
        const misc::Vector<float> size = WidgetSize(*logo);
        float left = static_cast<float>(x), top = static_cast<float>(y);
        // The first logo sits at (x, y) whatever the direction, and its height is the row height
        // the others align to.
        if (first) {
            rowHeight = size.Y;
            if (!leftwards) sum += size.X;
            first = false;
        } else {
            if (leftwards) {
                sum += size.X;
                // Leftwards, with widths 100, 50, 80: the second ends at x-dx (left x-dx-50), the
                // third at x-dx-50 (left x-dx-130); the first's width never enters the sum.
                left = static_cast<float>(x) - static_cast<float>(dx) - sum;
            } else {
                // Rightwards, with widths 100, 50, 80, x=10 and dx=5: the first at 10, the second
                // at 10+5+100=115, the third at 10+5+150=165.
                left = static_cast<float>(x) + static_cast<float>(dx) + sum;
                sum += size.X;
            }
            if (align == Align::Centre) top += (rowHeight - size.Y) / 2;
            if (align == Align::Bottom) top += rowHeight - size.Y;
        }
        logo->SetOffset(left, top);
        // Group logos are added at once and show during the splashes, unlike loose logos kept in
        // m_Logos.
        AddWidget(logo);
    }
}

void CBranch::LoadSplash(const core::CSettingsGroup& element)
{
    // If a number fails, the throw comes before the push, so the splash is dropped.
    Splash splash;
    splash.image = element.GetValueCopy(L"image");
    ReadInt(element, L"time", splash.time);
    ReadInt(element, L"show_time", splash.showTime);
    m_Splashes.push_back(splash);
}

void CBranch::NextSplash()
{
    // Splashes whose image has no texture are dropped until one loads or the queue is empty; each
    // starts fully transparent.
    while (!m_Splashes.empty()) {
        m_SplashImage->SetImage(m_Splashes.front().image);
        m_SplashImage->SetColor(graphics::Color(255, 255, 255, 0));
        if (m_SplashImage->GetImage().GetTexture()) break;
        m_Splashes.pop_front();
    }
    if (m_Splashes.empty()) return;
    const misc::Vector<int> size = m_SplashImage->GetImage().GetTextureSize();
    m_SplashImage->SetSize(static_cast<float>(size.X), static_cast<float>(size.Y));
    // Centred in the renderer's source resolution, or 1024x768 when there is no renderer.
    float width = 1024, height = 768;
    if (core::CApplicationBase* application = core::GetApplication(); application && application->GetRenderer()) {
        const auto resolution = application->GetRenderer()->GetSourceResolution();
        width = static_cast<float>(resolution.first);
        height = static_cast<float>(resolution.second);
    }
    m_SplashImage->SetOffset((width - size.X) / 2, (height - size.Y) / 2);
    m_SplashStart = Now();
}

void CBranch::DoUpdate()
{
    CWidget::DoUpdate();
    if (m_Done) return;
    // Runs once: the loose logos are added, the splash widget turns invisible and m_Done stops
    // further updates.
    if (m_Splashes.empty()) {
        for (const gui::WidgetPtr& logo : m_Logos) AddWidget(logo);
        m_SplashImage->SetColor(graphics::Color(0, 0, 0, 0));
        m_Done = true;
        return;
    }
    // The first splash starts with the branding, before start-up has ended:
    // a first update that comes late (a loaded machine) passes on no more
    // than any late update of the time manager, so the splash is still seen.
    if (!m_Stepped) {
        m_Stepped = true;
        // Moves the start forward so the first update sees at most the time manager's largest
        // frame step as elapsed.
        const float late = Now() - m_SplashStart - static_cast<float>(core::CTimeManager::kMaxFrameDeltaMs);
        if (late > 0) m_SplashStart += late;
    }
    const float d = Now() - m_SplashStart;
    const float time = static_cast<float>(m_Splashes.front().time);
    const float showTime = static_cast<float>(m_Splashes.front().showTime);
    // At the splash's time the next one starts from a fresh start time.
    if (d >= time) {
        m_Splashes.pop_front();
        NextSplash();
        return;
    }
    int alpha = 255;
    if (d < showTime) {
        // With time=3000 and showTime=500: at d=250 alpha is 127, between 500 and 2500 it is 255,
        // at d=2750 it is 255-127.5, truncated to 127.
        alpha = std::min(255, misc::TruncateToInt(255 * d / showTime));
    } else if (time - showTime < d) {
        alpha = std::clamp(misc::TruncateToInt(255 - 255 * (d - (time - showTime)) / showTime), 0, 255);
    }
    m_SplashImage->SetColor(graphics::Color(255, 255, 255, static_cast<uint8_t>(alpha)));
}

void CBranch::DoDraw(graphics::CRenderer& renderer)
{
    if (!m_Done) renderer.SetColor(graphics::Color(255, 255, 255, 255));
    CWidget::DoDraw(renderer);
}

void CBranch::SetParent(gui::CBaseWidget* parent)
{
    CWidget::SetParent(parent);
    // Sizing follows the parent both when attached and on every parent resize.
    CoverParent();
}

void CBranch::OnParentResized(float oldWidth, float oldHeight)
{
    CWidget::OnParentResized(oldWidth, oldHeight);
    CoverParent();
}

void CBranch::CoverParent()
{
    const gui::CBaseWidget* parent = GetParentWidget();
    if (!parent) return;
    SetOffset(0, 0);
    SetSize(parent->GetSize().X, parent->GetSize().Y);
}

void CBranch::OnChildAction(const std::wstring& action, gui::CWidget* sender)
{
    // Only presses count; a sender with no link entry does nothing.
    if (!sender || action != L"pressed") return;
    const auto link = m_Links.find(sender);
    if (link != m_Links.end()) platform::OpenUrl(link->second);
}

}  // namespace tesk
