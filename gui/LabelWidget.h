#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "core/LifeLink.h"
#include "core/LocalString.h"
#include "core/Rect.h"
#include "graphics/Color.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CFont;
}

namespace vorn::gui {

// One localised text in one bitmap font, laid out inside the widget's
// rectangle less its insets. The font belongs to the resource manager; a
// label without a font draws nothing and measures (0, 0).
class CLabelWidget : public CWidget {
public:
    // Arguments of SetJustifications (also the Lua constants).
    enum Justifications {
        JustifyLeft = -1,
        JustifyCenterH = 0,
        JustifyRight = 1,
        JustifyTop = -1,
        JustifyCenterV = 0,
        JustifyBottom = 1,
    };

    CLabelWidget();
    CLabelWidget(const graphics::CFont* font, const std::wstring& text, const std::wstring& id, unsigned layer,
                 int broadcastMask);
    ~CLabelWidget() override;

    // The text's size at scale 1 plus the insets; with word break the width
    // is the current content width.
    misc::Vector<float> GetPreferredSize() const override;
    // Style ("font", "label_underline") from the "label_template", content
    // ("text", "multi_string_flag", "justification", "label_font_scale")
    // from the element; the label grows to its text but never shrinks.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoDraw(graphics::CRenderer& renderer) override;
    // Replaces the matrix by the uniform scale of the font scale.
    void DoUpdate() override;

    // The source text may hold string-table references; GetText gives the
    // expansion, which is what is drawn.
    void SetText(const std::wstring& text);
    std::wstring GetText() const { return m_Text.c_str(); }

    const graphics::CFont* GetFont() const { return m_Font.Get(); }
    void SetFont(const graphics::CFont* font);

    bool GetWordBreak() const { return m_WordBreak; }
    void SetWordBreak(bool wordBreak) { m_WordBreak = wordBreak; }
    bool GetUnderline() const { return m_Underline; }
    void SetUnderline(bool underline) { m_Underline = underline; }

    float GetFontScale() const { return m_FontScale; }
    // Clamped to [0.1, 100].
    void SetFontScale(float scale);

    // Horizontal and vertical: -1, 0, 1 (Justifications); any other value
    // sets no flag in that direction.
    void SetJustifications(int horizontal, int vertical);
    // The text layout's alignment flags (CTextRender::Flags).
    unsigned GetJustificationFlags() const { return m_Justification; }

    const graphics::Color& GetBkColor() const { return m_BkColor; }
    void SetBkColor(const graphics::Color& color) { m_BkColor = color; }

    // Sets the size to the preferred size; unless exact, only ever grows.
    void ResizeToFitText(bool exact);

    // The rectangle less the insets, truncated to integers.
    misc::Rect<int> GetContentBox() const;

private:
    misc::CLocalString m_Text;
    misc::CLifeLink<const graphics::CFont> m_Font;
    graphics::Color m_BkColor{0, 0, 0, 0};
    unsigned m_Justification = 0;
    float m_FontScale = 1.0f;
    bool m_WordBreak = false;
    bool m_Underline = false;
};

using LabelWidgetPtr = boost::intrusive_ptr<CLabelWidget>;

}  // namespace vorn::gui
