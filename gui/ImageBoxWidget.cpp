/*
 * Shows one picture drawn as a box image over the whole widget and keeps the picture's rectangle
 * at the widget's origin and size. Every size change passes through SetSize, which resizes the
 * picture with it. The mouse handlers return true to take the event, and a press is also reported
 * to the parent. Load reads the insets from a template and the picture and stretch word from the
 * element, settles the size, and leaves the common keys to CWidget::Load at its end.
 */
#include "gui/ImageBoxWidget.h"

#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {

CImageBoxWidget::CImageBoxWidget(const std::wstring& imageId, const std::wstring& id, unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask), m_Image(imageId)
{
    // The starting size is the picture's own rectangle; the picture is then moved to 0, 0 so it
    // lines up with the widget's corner.
    m_Image.SetFlags(graphics::CImage::FlagBoxImage);
    const misc::Rect<float>& rect = m_Image.GetRect();
    CBaseWidget::SetSize(rect.Width, rect.Height);
    m_Image.SetRect(misc::Rect<float>(0, 0, rect.Width, rect.Height));
}

CImageBoxWidget::~CImageBoxWidget() = default;

void CImageBoxWidget::SetSize(float width, float height)
{
    CBaseWidget::SetSize(width, height);
    m_Image.SetRect(misc::Rect<float>(0, 0, width, height));
}

bool CImageBoxWidget::OnMouseMove(const misc::Vector<int>&, int, bool)
{
    return true;
}

bool CImageBoxWidget::OnMouseDown(const misc::Vector<int>&, int, int, bool)
{
    // A widget with no parent still takes the press; it is only not reported.
    if (CBaseWidget* parent = GetParentWidget()) parent->OnChildAction(L"on_mouse_down", this);
    return true;
}

bool CImageBoxWidget::OnMouseWheel(const misc::Vector<int>&, int, int, bool)
{
    return true;
}

void CImageBoxWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    // A refused element leaves the widget exactly as it was.
    if (path.IsRefused()) return;
    const core::SettingsGroupPtr tmpl = GetTemplate(element, templates, L"imagebox_template");
    const core::SettingsGroupPtr insets = tmpl->GetChild(L"insets");
    Insets<float> in;
    try {
        in = ReadInsets(*insets);
    } catch (const core::BadCast& e) {
        // A non-number in the insets is rethrown with the insets element and this widget named.
        CWidgetLoadPath::RethrowBadCast(e, *insets, *this);
    }
    SetInsets(in);

    m_Image.SetTexture(element.GetValue(L"frame_image"), true);
    // The box flag is set again after the new texture.
    m_Image.SetFlags(graphics::CImage::FlagBoxImage);

    static const wchar_t* const modes[] = {L"no", L"fit", L"width", L"height", L"fill"};
    const std::wstring& stretch = element.GetValue(L"stretch");
    // The loop index is the enum value, so the word's place in modes must follow StretchModes:
    // "width" is index 2, StretchWidth. An empty or unknown word matches none and keeps the
    // current mode.
    for (int mode = StretchNo; mode <= StretchFill; ++mode) {
        if (stretch != modes[mode]) continue;
        m_StretchMode = mode;
        m_Image.SetRect(misc::Rect<float>(0, 0, m_Size.X, m_Size.Y));
        break;
    }

    const misc::Rect<float>& rect = m_Image.GetRect();
    // A dimension still 0 takes the picture's: with a size of 0 by 40 over a picture 64 wide, the
    // widget becomes 64 by 40.
    SetSize(m_Size.X == 0 ? rect.Width : m_Size.X, m_Size.Y == 0 ? rect.Height : m_Size.Y);
    CWidget::Load(element, templates);
}

void CImageBoxWidget::DoDraw(graphics::CRenderer& renderer)
{
    // The base draws first, so the picture lies over what it draws.
    CBaseWidget::DoDraw(renderer);
    m_Image.Draw(renderer);
}

}  // namespace vorn::gui
