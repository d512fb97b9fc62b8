/*
 * Shows a vertical list of text lines as label widgets stacked one line height apart over a
 * stretchable background image, with an optional scroll bar at the right. Adding, removing or
 * resizing calls UpdateScroll, which shows the bar only when the lines overflow and narrows the
 * background to make room. The bar's value counts lines, and OnChildAction turns it into a pixel
 * offset that PlaceLine subtracts when it positions a label. Hover and selection are kept as
 * indices and recoloured by UpdateColors. Load replaces the style parts, adds the lines, sizes the
 * list to its preferred size and only then attaches the background and bar.
 */
#include "controls/ListWidget.h"

#include <algorithm>
#include <cmath>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/Renderer.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

// The background stretches with every edge, while the bar keeps to the right edge and spans the
// full height.
constexpr int kAllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
constexpr int kScrollAnchors = CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;

// Indexed by colour role: Load reads key `which` for colour `which`, so the order must follow the
// roles from ListColorTextNormal to ListColorSelection.
const wchar_t* const kColorKeys[] = {L"color_text_normal", L"color_text_selected", L"color_text_over",
                                     L"color_selection"};

}  // namespace

CListWidget::CListWidget(const graphics::CImage& background, CScrollWidget* scroll, const graphics::CFont* font,
                         const std::wstring& id, unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask | BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_Scroll(scroll),
      m_Background(new CImageWidget(background, std::wstring(), 0, 0)),
      m_Font(font)
{
    // Before any line exists, the width is the background plus the bar, and the height is the
    // taller of the two.
    const misc::Vector<float> back = m_Background->GetSize();
    const misc::Vector<float> bar = m_Scroll ? m_Scroll->GetSize() : misc::Vector<float>();
    CWidget::SetSize(back.X + bar.X, std::max(bar.Y, back.Y));
    UpdateScroll();
    m_Background->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_Background->SetAnchors(kAllAnchors);
    m_Background->SetSize(m_Background->GetSize().X, m_Size.Y);
    AddWidget(m_Background);
    if (m_Scroll) {
        m_Scroll->AddFlags(FlagHidden | FlagDisabled);
        m_Scroll->SetValue(0);
        m_Scroll->SetAnchors(kScrollAnchors);
        m_Scroll->SetOffset(m_Size.X - m_Scroll->GetSize().X, 0);
        m_Scroll->SetSize(0, m_Size.Y);
        AddWidget(m_Scroll);
    }
}

float CListWidget::GetLineHeight() const
{
    // Without a font this is 0, which is why callers test HasFont before dividing by it; for
    // example, PixHeight 16 with label insets 2 and 2 gives 20.
    return m_Font.Get() ? float(m_Font.Get()->PixHeight) + m_LabelInsets.Top + m_LabelInsets.Bottom : 0;
}

void CListWidget::PlaceLine(unsigned index) const
{
    CLabelWidget& line = *m_Lines[index];
    const float height = GetLineHeight();
    // Horizontally the list's insets and the label's insets add up; vertically only the label's
    // own insets apply, because the list's top inset goes into the offset instead.
    line.SetInsets(Insets<float>(m_Insets.Left + m_LabelInsets.Left, m_Insets.Right + m_LabelInsets.Right,
                                 m_LabelInsets.Top, m_LabelInsets.Bottom));
    line.SetSize(m_Background->GetSize().X, height);
    // With top inset 4, height 20, index 3 and scroll offset 40, the line sits at 4 + 60 - 40 =
    // 24.
    line.SetOffset(0, m_Insets.Top + height * float(index) - m_ScrollOffset);
}

const LabelWidgetPtr& CListWidget::GetLineWidget(unsigned index) const
{
    // Out-of-range indices get a shared empty pointer, so a reference can still be returned.
    static const LabelWidgetPtr none;
    if (index >= m_Lines.size()) return none;
    // The line is placed first so the caller sees geometry that matches the current scroll.
    if (HasFont()) PlaceLine(index);
    return m_Lines[index];
}

void CListWidget::UpdateScroll()
{
    if (!m_Scroll || !HasFont()) return;
    // For example, height 108 with insets 4 and 4 at line height 20 leaves room for 5 lines.
    const float visible = (m_Size.Y - m_Insets.Top - m_Insets.Bottom) / GetLineHeight();
    if (m_Lines.empty()) {
        m_ScrollOffset = 0;
        m_Scroll->SetValue(0);
        m_Scroll->SetMaxValue(0);
    }
    const float backHeight = m_Background->GetSize().Y;
    // The bar hides only when the room strictly exceeds the line count, so 5 lines in a room for
    // exactly 5 still show it.
    if (visible > float(m_Lines.size())) {
        m_Scroll->AddFlags(FlagHidden | FlagDisabled);
        m_Background->SetSize(m_Size.X, backHeight);
    } else {
        m_Background->SetSize(m_Size.X - m_Scroll->GetSize().X, backHeight);
        m_Scroll->RemFlags(FlagHidden | FlagDisabled);
        m_Scroll->SetMaxValue(float(m_Lines.size()));
        // The page is the number of whole lines that fit, so 5.5 becomes 5.
        m_Scroll->SetPageSize(std::trunc(visible));
    }
}

void CListWidget::ColorLine(int index)
{
    if (index < 0 || index >= int(m_Lines.size())) return;
    int role = ListColorTextNormal;
    // Hover wins over selection when both fall on the same line; indices of -1 or beyond the list
    // are skipped.
    if (index == m_Hovered) role = ListColorTextOver;
    else if (index == m_Selected) role = ListColorTextSelected;
    m_Lines[index]->SetColor(GetListColor(role));
}

void CListWidget::UpdateColors()
{
    // A full pass runs after anything that can shift indices or change colours. Otherwise only
    // four lines need work: the ones last coloured as hovered or selected, which return to normal,
    // and the current ones.
    if (!m_AllColored) {
        for (int i = 0; i < int(m_Lines.size()); ++i) ColorLine(i);
        m_AllColored = true;
    } else {
        ColorLine(m_ColoredHover);
        ColorLine(m_ColoredSelected);
        ColorLine(m_Hovered);
        ColorLine(m_Selected);
    }
    m_ColoredHover = m_Hovered;
    m_ColoredSelected = m_Selected;
}

void CListWidget::ClearHover()
{
    // This recolours the line directly and leaves m_ColoredHover alone, so the next UpdateColors
    // still revisits it.
    if (m_Hovered >= 0 && m_Hovered < int(m_Lines.size()))
        m_Lines[m_Hovered]->SetColor(GetListColor(ListColorTextNormal));
    m_Hovered = -1;
}

int CListWidget::HitLine(const misc::Vector<int>& pos) const
{
    if (!HasFont() || m_Lines.empty()) return -1;
    // X loses the left inset, matching the shift that DoDraw adds to a line's polygon; Y stays as
    // is because PlaceLine's offset already includes the top inset.
    const misc::Vector<float> point(float(pos.X) - m_Insets.Left, float(pos.Y));
    // Lines are stacked one line height apart: only the one under the point
    // and its neighbours can hold it.
    const float candidate = std::floor((point.Y - m_Insets.Top + m_ScrollOffset) / GetLineHeight());
    if (!(candidate >= -1 && candidate <= float(m_Lines.size()))) return -1;
    const int first = std::max(0, int(candidate) - 1);
    const int last = std::min(int(m_Lines.size()) - 1, int(candidate) + 1);
    for (int i = first; i <= last; ++i) {
        PlaceLine(unsigned(i));
        if (m_Lines[i]->GetPoly().IsContains(point)) return i;
    }
    return -1;
}

void CListWidget::AddLine(const std::wstring& text)
{
    // Without a font no line can be measured, so the text is dropped.
    if (!HasFont()) return;
    LabelWidgetPtr line(new CLabelWidget(m_Font.Get(), text, std::wstring(), 0, 0));
    line->SetJustifications(m_JustificationH, m_JustificationV);
    m_Lines.push_back(line);
    m_AllColored = false;
    UpdateScroll();
}

void CListWidget::ClearLines()
{
    // The hover is cleared while its index is still valid, before the labels go away. The
    // selection resets without a "line_selected" notice.
    ClearHover();
    m_Lines.clear();
    m_Selected = -1;
    m_AllColored = false;
    UpdateScroll();
}

void CListWidget::RemoveLine(unsigned index)
{
    if (index >= m_Lines.size()) return;
    const int i = int(index);
    // Every index from the removed one onward shifts, so a hover there no longer names the same
    // line.
    if (m_Hovered >= i) ClearHover();
    m_Lines.erase(m_Lines.begin() + i);
    m_AllColored = false;
    // Removing the selected line clears the selection; removing a line above it moves the index
    // down by one. Both cases report "line_selected".
    if (m_Selected == i) {
        m_Selected = -1;
        UpdateColors();
        OnLineSelected();
    } else if (m_Selected > i) {
        --m_Selected;
        UpdateColors();
        OnLineSelected();
    }
    UpdateScroll();
}

void CListWidget::SetLine(unsigned index, const std::wstring& text)
{
    if (index < m_Lines.size()) m_Lines[index]->SetText(text);
}

std::wstring CListWidget::GetLine(unsigned index) const
{
    return index < m_Lines.size() ? m_Lines[index]->GetText() : std::wstring();
}

unsigned CListWidget::FindLine(const std::wstring& text) const
{
    for (size_t i = 0; i < m_Lines.size(); ++i)
        if (m_Lines[i]->GetText() == text) return unsigned(i);
    // unsigned(-1) means no line has that text; otherwise the first match wins.
    return unsigned(-1);
}

void CListWidget::SelectLine(int index, bool notify)
{
    // -1 clears the selection; any other out-of-range index leaves everything unchanged.
    if (index < -1 || index >= int(m_Lines.size())) return;
    m_Selected = index;
    UpdateColors();
    if (notify) OnLineSelected();
}

float CListWidget::GetScrollWidth() const
{
    return m_Scroll ? m_Scroll->GetSize().X : 0;
}

float CListWidget::CalcHeightToFitLines(unsigned count) const
{
    if (!HasFont()) return 0;
    return m_Insets.Top + m_Insets.Bottom + float(count) * GetLineHeight();
}

void CListWidget::SetListHeight(int lines)
{
    // Zero or negative falls back to 5 lines, the same default Load uses.
    m_ListHeight = lines <= 0 ? 5 : lines;
}

void CListWidget::SetLineJustifications(int horizontal, int vertical)
{
    m_JustificationH = horizontal;
    m_JustificationV = vertical;
    for (const LabelWidgetPtr& line : m_Lines) line->SetJustifications(horizontal, vertical);
}

void CListWidget::SetListColors(int which, const graphics::Color& color)
{
    m_Colors[which] = color;
    // The new colour reaches the lines at the next UpdateColors, which will recolour every line.
    m_AllColored = false;
}

graphics::Color CListWidget::GetListColor(int which) const
{
    return m_Colors[which];
}

void CListWidget::OnLineSelected()
{
    SendToParent(*this, L"line_selected");
}

void CListWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    UpdateScroll();
}

misc::Vector<float> CListWidget::GetPreferredSize() const
{
    float width = 0;
    for (unsigned i = 0; i < m_Lines.size(); ++i) {
        if (HasFont()) PlaceLine(i);
        width = std::max(width, m_Lines[i]->GetPreferredSize().X);
    }
    const misc::Vector<float> bar = m_Scroll ? m_Scroll->GetPreferredSize() : misc::Vector<float>();
    const misc::Vector<int> texture = m_Background->GetImage().GetTextureSize();
    width = std::max(width + bar.X + m_Insets.Left + m_Insets.Right, float(texture.X));
    float height = std::max(float(texture.Y), bar.Y);
    if (HasFont()) height = std::max(height, float(m_ListHeight) * GetLineHeight() + m_Insets.Top + m_Insets.Bottom);
    return misc::Vector<float>(width, height);
}

void CListWidget::OnChildAction(const std::wstring& action, CWidget* sender)
{
    CWidget::OnChildAction(action, sender);
    if (action == L"value_changed" && sender && sender == m_Scroll.get() && HasFont())
        m_ScrollOffset = std::max(0.0f, GetLineHeight() * m_Scroll->GetValue());
}

bool CListWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    const bool taken = CWidget::OnMouseMove(pos, modifiers, broadcast);
    m_Hovered = HitLine(pos);
    UpdateColors();
    // Outside a broadcast, every move counts as handled.
    return broadcast ? taken : true;
}

bool CListWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    if (CWidget::OnMouseDown(pos, button, modifiers, broadcast)) return true;
    // Clicks in the visible bar's column, right of the background, are left unhandled.
    if (m_Scroll && !m_Scroll->HasFlags(FlagHidden) && float(pos.X) >= m_Background->GetSize().X) return false;
    const int hit = HitLine(pos);
    // A miss still consumes the click.
    if (hit < 0) {
        UpdateColors();
        return true;
    }
    // Hitting the already selected line selects it again and reports it again.
    PlayControlSound(m_SelectSound);
    m_Selected = hit;
    UpdateColors();
    OnLineSelected();
    return true;
}

bool CListWidget::OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    const bool inside = pos.X >= 0 && float(pos.X) < m_Size.X && pos.Y >= 0 && float(pos.Y) < m_Size.Y;
    // A broadcast wheel over the list itself is declined here.
    if (broadcast && inside) return false;
    if (CWidget::OnMouseWheel(pos, delta, modifiers, broadcast)) return true;
    return m_Scroll ? m_Scroll->OnMouseWheel(pos, delta, modifiers, broadcast) : false;
}

void CListWidget::DoDraw(graphics::CRenderer& renderer)
{
    CWidget::DoDraw(renderer);
    const float bar = m_Scroll && !m_Scroll->HasFlags(FlagHidden) ? m_Scroll->GetPreferredSize().X : 0;
    const float left = m_Insets.Left, top = m_Insets.Top, right = m_Size.X - m_Insets.Right - bar,
                bottom = m_Size.Y - m_Insets.Bottom;
    // The clip covers the inner area and excludes a visible bar. It is set even when nothing
    // follows, and this draw never resets it.
    renderer.SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(left, top, right - left, bottom - top)));
    if (!HasFont() || m_Lines.empty()) return;
    if (m_Selected >= 0) {
        PlaceLine(unsigned(m_Selected));
        // The selection fill is drawn before the lines so the text lies on top of it.
        renderer.RenderFilledPoly4(m_Lines[m_Selected]->GetPoly() + misc::Vector<float>(left, 0),
                                   GetListColor(ListColorSelection));
    }
    // Lines wholly outside the clip would draw nothing.
    const float height = GetLineHeight();
    const float first = std::floor((m_ScrollOffset - 1) / height);
    // One pixel of slack at each end keeps partly visible lines. For example, scroll 40, height 20
    // and inner height 100 give first 1 and last 8, and end 9 is then capped to the line count.
    const float last = std::ceil((m_ScrollOffset + bottom - top + 1) / height);
    // NaN (a line height or scroll value gone wrong) draws nothing.
    const size_t begin = !(first > 0) ? 0 : size_t(std::min(first, float(m_Lines.size())));
    const size_t end = !(last > 0) ? 0 : size_t(std::min(last + 1, float(m_Lines.size())));
    for (size_t i = begin; i < end; ++i) {
        PlaceLine(unsigned(i));
        m_Lines[i]->Draw(renderer);
    }
}

void CListWidget::AttachBackground()
{
    m_Background->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_Background->SetAnchors(kAllAnchors);
    // The background leaves room on the right for the bar's width.
    m_Background->SetSize(m_Size.X - GetScrollWidth(), m_Size.Y);
    AddWidget(m_Background);
}

void CListWidget::AttachScroll()
{
    if (!m_Scroll) return;
    m_Scroll->SetValue(0);
    m_Scroll->SetAnchors(kScrollAnchors);
    // The bar starts where the background ends.
    m_Scroll->SetOffset(m_Background->GetSize().X, 0);
    m_Scroll->SetSize(0, m_Size.Y);
    AddWidget(m_Scroll);
}

void CListWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"list_template");
    try {
        style->GetString(L"sound_on_select", m_SelectSound);
        SetInsets(ReadInsets(*style, L"insets", *this));
        // Missing label insets keep the current ones.
        m_LabelInsets = ReadInsets(*style, L"label_insets", *this, m_LabelInsets);
        for (int which = ListColorTextNormal; which <= ListColorSelection; ++which) {
            // A colour key that is absent leaves that role fully transparent.
            graphics::Color color(0, 0, 0, 0);
            style->GetColor(kColorKeys[which], color);
            m_Colors[which] = color;
        }
        m_AllColored = false;
        m_Font = FindControlFont(style->GetValue(L"font"));

        int listHeight = 0;
        element.GetInt(L"list_height", listHeight);
        // Values below 1, or no value at all, mean 5 lines.
        m_ListHeight = listHeight < 1 ? 5 : listHeight;

        if (!style->GetValue(L"scroll_template").empty()) {
            // The old bar leaves the children now, and its replacement joins them only in
            // AttachScroll.
            if (m_Scroll) RemoveWidget(m_Scroll.get());
            m_Scroll = new CScrollWidget(graphics::CImage(), graphics::CImage(), graphics::CImage(), graphics::CImage(),
                                         true, std::wstring(), 0, 0);
            m_Scroll->Load(*style, templates);
            m_Scroll->AddFlags(FlagHidden | FlagDisabled);
            // Since the value counts lines, a button step of 1 moves one line.
            m_Scroll->SetWheelFactor(1);
            if (m_Font.Get()) m_Scroll->SetButtonStep(1);
        }

        const core::SettingsGroupPtr strings = element.GetChild(L"strings");
        for (const core::SettingsGroupPtr& line : strings->GetChildren())
            if (line->GetId() == L"string") AddLine(line->GetValue(L"text"));

        RemoveWidget(m_Background.get());
        // The old background is purged before its replacement is built.
        RemoveDeadChildren();
        m_Background = new CImageWidget(style->GetValue(L"background"), std::wstring(), 0, 0);
        const misc::Vector<float> preferred = GetPreferredSize();
        // Sizing happens before attaching, so the background and bar take sizes from the final
        // list size.
        SetSize(preferred.X, preferred.Y);
        AttachBackground();
        AttachScroll();
        // The parts attached, the bar's visibility and the background's width
        // follow the lines again.
        UpdateScroll();

        const std::wstring& justification = style->GetValue(L"justification");
        int horizontal = m_JustificationH, vertical = m_JustificationV;
        // These are substring searches: "left" wins over "right", and "center" applies to an axis
        // only when that axis names no side. A bare "center" therefore centres both axes.
        if (justification.find(L"left") != std::wstring::npos) horizontal = CLabelWidget::JustifyLeft;
        else if (justification.find(L"right") != std::wstring::npos) horizontal = CLabelWidget::JustifyRight;
        else if (justification.find(L"center") != std::wstring::npos) horizontal = CLabelWidget::JustifyCenterH;
        if (justification.find(L"top") != std::wstring::npos) vertical = CLabelWidget::JustifyTop;
        else if (justification.find(L"bottom") != std::wstring::npos) vertical = CLabelWidget::JustifyBottom;
        else if (justification.find(L"center") != std::wstring::npos) vertical = CLabelWidget::JustifyCenterV;
        SetLineJustifications(horizontal, vertical);

        int selected = 0;
        // The default 0 selects the first line; in an empty list the index is out of range and
        // nothing is selected.
        element.GetInt(L"selected", selected);
        SelectLine(selected, true);
    } catch (const core::BadCast& e) {
        // Bad values are rethrown with this element's context attached.
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
