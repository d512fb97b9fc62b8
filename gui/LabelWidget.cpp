/*
 * Implements the text label: it holds text, font, justification flags, word wrap, underline and a
 * font scale, measures its preferred size with a shared layout object and draws the text with the
 * renderer. The content box, the widget rectangle minus its insets, is the one area all of
 * measuring and drawing use. DoUpdate turns the font scale into the widget's matrix, and DoDraw
 * shrinks the box by the same scale so the text fills it after scaling. Load reads the font from a
 * template, the text keys from the element, runs the common load and then grows the size to fit
 * the text before applying a font scale.
 */
#include "gui/LabelWidget.h"

#include <algorithm>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "graphics/TextRender.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

using graphics::CTextRender;

// Measuring needs no device: labels measure with a layout instance of their
// own, also before the renderer exists, and never inside a drawing walk.
CTextRender& MeasuringLayout()
{
    // Created on first use and never deleted.
    static CTextRender* layout = new CTextRender;
    return *layout;
}

unsigned HorizontalFlag(int justification)
{
    static const unsigned flags[] = {CTextRender::TextRenderLeft, CTextRender::TextRenderHCenter,
                                     CTextRender::TextRenderRight};
    // Indexes -1, 0 and 1 to left or top, center and right or bottom: 1 gives the right flag. Any
    // other value gives no flag in that direction.
    return justification >= -1 && justification <= 1 ? flags[justification + 1] : 0;
}

unsigned VerticalFlag(int justification)
{
    static const unsigned flags[] = {CTextRender::TextRenderTop, CTextRender::TextRenderVCenter,
                                     CTextRender::TextRenderBottom};
    return justification >= -1 && justification <= 1 ? flags[justification + 1] : 0;
}

// The "justification" key: words anywhere in the value, the first match per
// direction in the order given.
unsigned ParseJustification(const std::wstring& value)
{
    const auto has = [&value](const wchar_t* word) { return value.find(word) != std::wstring::npos; };
    unsigned flags = 0;
    // The word "center" counts in both directions: "center top" gives horizontal center and top,
    // while "center" alone centers both ways.
    if (has(L"left")) flags |= CTextRender::TextRenderLeft;
    else if (has(L"right")) flags |= CTextRender::TextRenderRight;
    else if (has(L"center")) flags |= CTextRender::TextRenderHCenter;
    if (has(L"top")) flags |= CTextRender::TextRenderTop;
    else if (has(L"bottom")) flags |= CTextRender::TextRenderBottom;
    else if (has(L"center")) flags |= CTextRender::TextRenderVCenter;
    return flags;
}

}  // namespace

CLabelWidget::CLabelWidget() : CWidget(std::wstring(), 0, 0) {}

CLabelWidget::CLabelWidget(const graphics::CFont* font, const std::wstring& text, const std::wstring& id,
                           unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask), m_Text(text), m_Font(font)
{
}

CLabelWidget::~CLabelWidget() = default;

void CLabelWidget::SetText(const std::wstring& text)
{
    m_Text = text;
}

void CLabelWidget::SetFont(const graphics::CFont* font)
{
    m_Font = font;
}

void CLabelWidget::SetFontScale(float scale)
{
    // Written so that NaN takes the lower bound.
    m_FontScale = scale > 0.1f ? std::min(scale, 100.0f) : 0.1f;
}

void CLabelWidget::SetJustifications(int horizontal, int vertical)
{
    m_Justification = HorizontalFlag(horizontal) | VerticalFlag(vertical);
}

void CLabelWidget::ResizeToFitText(bool exact)
{
    misc::Vector<float> size = GetPreferredSize();
    if (!exact) {
        // Without exact the label only grows: preferred 80 by 20 over a size of 100 by 16 gives
        // 100 by 20.
        size.X = std::max(size.X, m_Size.X);
        size.Y = std::max(size.Y, m_Size.Y);
    }
    SetSize(size.X, size.Y);
}

misc::Rect<int> CLabelWidget::GetContentBox() const
{
    // Each part is truncated toward zero: a width of 100 with insets 10.5 and 4 gives a left of 10
    // and a width of 85.
    return misc::Rect<int>(misc::TruncateToInt(m_Insets.Left), misc::TruncateToInt(m_Insets.Top),
                           misc::TruncateToInt(m_Size.X - m_Insets.Left - m_Insets.Right),
                           misc::TruncateToInt(m_Size.Y - m_Insets.Top - m_Insets.Bottom));
}

misc::Vector<float> CLabelWidget::GetPreferredSize() const
{
    // With no font the result is 0 by 0, without the insets.
    if (!m_Font.Get()) return misc::Vector<float>();
    const misc::Rect<int> box = GetContentBox();
    const std::wstring text = GetText();
    float width = 0, height = 0;
    if (m_WordBreak) {
        // Wrapped text keeps the content box's width; its height runs from the box top to the
        // bottom of the last character's rectangle.
        width = float(box.Width);
        misc::Rect<int> last;
        // Empty text, or a failed position lookup, leaves the text height at 0, so only the insets
        // count.
        if (!text.empty() && MeasuringLayout().GetCharPos(m_Font.Get(), text.c_str(), box,
                                                          m_Justification | CTextRender::TextRenderWordWrap, 0,
                                                          int(text.size()) - 1, last))
            height = float(double(last.Y) + last.Height - box.Y);
    } else {
        misc::Vector<int> size;
        // A failed measure leaves width and height at 0.
        if (MeasuringLayout().MeasureText(m_Font.Get(), text.c_str(), box, m_Justification, 0, size)) {
            width = float(size.X);
            height = float(size.Y);
        }
    }
    return misc::Vector<float>(m_Insets.Left + width + m_Insets.Right, m_Insets.Top + height + m_Insets.Bottom);
}

void CLabelWidget::DoDraw(graphics::CRenderer& renderer)
{
    CWidget::DoDraw(renderer);
    if (!m_Font.Get()) return;
    // The matrix already scales by the font scale: the box is laid out at scale 1.
    misc::Rect<int> box = GetContentBox();
    // A box 200 wide at scale 2 is laid out 100 wide and comes out 200 wide under the matrix.
    box.Width = misc::TruncateToInt(box.Width / m_FontScale);
    box.Height = misc::TruncateToInt(box.Height / m_FontScale);
    unsigned flags = m_Justification;
    if (m_WordBreak) flags |= CTextRender::TextRenderWordWrap;
    if (m_Underline) flags |= CTextRender::TextRenderUnderline;
    // The text is drawn in opaque white over m_BkColor.
    renderer.RenderText(m_Font.Get(), m_Text.c_str(), box, flags, 0, graphics::Color(255, 255, 255, 255), m_BkColor,
                        graphics::Color(), graphics::Color(), -1, -1);
}

void CLabelWidget::DoUpdate()
{
    // The matrix is rebuilt on every update, so a new scale shows from the next update on.
    m_Matrix = misc::MatrixScale(m_FontScale, m_FontScale);
}

void CLabelWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"label_template");

    const std::wstring& fontId = style->GetValue(L"font");
    core::CApplicationBase* app = core::GetApplication();
    // Without an application or resource manager the font is null, as for an unknown id.
    core::CResourceManager* resources = app ? app->GetResourceManager() : nullptr;
    m_Font = resources ? resources->GetFont(fontId) : nullptr;
    // An empty font id gives no warning; the label then shows no text.
    if (!m_Font.Get() && !fontId.empty())
        core::GetGuiLog().LogFormat(core::CLogClient::Warning, L"Label \"%s\": unknown font \"%s\"; it shows nothing",
                                    element.GetValue(L"id").c_str(), fontId.c_str());
    if (style->IsValue(L"label_underline")) m_Underline = style->GetValue(L"label_underline") == L"true";

    m_Text = element.GetValue(L"text");
    if (element.IsValue(L"multi_string_flag")) m_WordBreak = element.GetValue(L"multi_string_flag") == L"true";
    m_Justification = ParseJustification(element.GetValue(L"justification"));

    // The common keys load after the text keys and before the size check, so a size they set is
    // only ever grown to fit the text.
    CWidget::Load(element, templates);

    const misc::Vector<float> preferred = GetPreferredSize();
    // The preferred size is taken at the scale the label has before this load's font scale.
    SetSize(std::max(m_Size.X, preferred.X), std::max(m_Size.Y, preferred.Y));

    try {
        float scale = 0;
        element.GetFloat(L"label_font_scale", scale);
        // A missing key leaves scale at 0, and any value up to 0.001 is ignored, so the current
        // scale stays; larger values are clamped by SetFontScale.
        if (scale > 0.001f) SetFontScale(scale);
    } catch (const core::BadCast& e) {
        // A non-number scale is rethrown with the element and this label named.
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
}

}  // namespace vorn::gui
