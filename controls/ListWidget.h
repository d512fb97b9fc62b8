#pragma once
#include <boost/intrusive_ptr.hpp>
#include <map>
#include <string>
#include <vector>

#include "controls/ScrollWidget.h"
#include "core/LifeLink.h"
#include "graphics/Color.h"
#include "gui/ImageWidget.h"
#include "gui/Insets.h"
#include "gui/LabelWidget.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CFont;
class CImage;
}  // namespace vorn::graphics

namespace vorn::gui {

// A vertical list of one-line texts in one font over a background, with an
// optional vertical scroll bar counted in lines, a hovered line, at most one
// selected line on a selection band, a sound on selection and the action
// "line_selected" to its parent. The line labels are not children: the list
// places, colours and draws them itself, and places a line only when it is
// drawn, hit or measured.
class CListWidget : public CWidget {
public:
    enum ListColors {
        ListColorTextNormal = 0,
        ListColorTextSelected = 1,
        ListColorTextOver = 2,
        ListColorSelection = 3,
    };

    CListWidget(const graphics::CImage& background, CScrollWidget* scroll, const graphics::CFont* font,
                const std::wstring& id, unsigned layer, int broadcastMask);

    void SetSize(float width, float height) override;
    misc::Vector<float> GetPreferredSize() const override;
    // Passes every action on; the own scroll bar's "value_changed" scrolls.
    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // On the broadcast pass only for points outside the list: the hit pass
    // offered the others already.
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    // Style from the "list_template", lines and selection from the element.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoDraw(graphics::CRenderer& renderer) override;

    // Sends "line_selected" to the parent.
    virtual void OnLineSelected();

    void AddLine(const std::wstring& text);
    void ClearLines();
    void RemoveLine(unsigned index);
    void SetLine(unsigned index, const std::wstring& text);
    std::wstring GetLine(unsigned index) const;
    // All bits set when no line has the text.
    unsigned FindLine(const std::wstring& text) const;
    unsigned EnumLines() const { return static_cast<unsigned>(m_Lines.size()); }
    void SelectLine(int index, bool notify);
    int GetSelectedLine() const { return m_Selected; }
    int GetHoveredLine() const { return m_Hovered; }
    float GetScrollWidth() const;
    float CalcHeightToFitLines(unsigned count) const;
    void SetListHeight(int lines);
    int GetListHeight() const { return m_ListHeight; }
    void SetLineJustifications(int horizontal, int vertical);
    void SetListColors(int which, const graphics::Color& color);
    // A colour never set reads as opaque white.
    graphics::Color GetListColor(int which) const;

    // The line's label, placed; null out of range.
    const LabelWidgetPtr& GetLineWidget(unsigned index) const;
    const ScrollWidgetPtr& GetScroll() const { return m_Scroll; }
    const ImageWidgetPtr& GetBackground() const { return m_Background; }
    const graphics::CFont* GetFont() const { return m_Font.Get(); }
    float GetScrollOffset() const { return m_ScrollOffset; }
    // The font's line height plus the label insets' top and bottom.
    float GetLineHeight() const;

private:
    // A font whose line height is not positive counts as none.
    bool HasFont() const { return m_Font.Get() && GetLineHeight() > 0; }
    void PlaceLine(unsigned index) const;
    void UpdateScroll();
    void UpdateColors();
    void ColorLine(int index);
    void ClearHover();
    int HitLine(const misc::Vector<int>& pos) const;
    void AttachBackground();
    void AttachScroll();

    ScrollWidgetPtr m_Scroll;
    ImageWidgetPtr m_Background;
    misc::CLifeLink<const graphics::CFont> m_Font;
    std::vector<LabelWidgetPtr> m_Lines;
    mutable std::map<int, graphics::Color> m_Colors;
    int m_ListHeight = 5;
    int m_JustificationH = 0;
    int m_JustificationV = 0;
    int m_Selected = -1;
    int m_Hovered = -1;
    float m_ScrollOffset = 0;
    std::wstring m_SelectSound;
    Insets<float> m_LabelInsets;
    // Lines keep the colours of the last colour update; when no line was
    // added, removed or recoloured since, only the lines whose role changed
    // need a new colour.
    bool m_AllColored = false;
    int m_ColoredHover = -1;
    int m_ColoredSelected = -1;
};

using ListWidgetPtr = boost::intrusive_ptr<CListWidget>;

}  // namespace vorn::gui
