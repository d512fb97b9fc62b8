#pragma once
#include <string>

#include "anim/ClipObject.h"
#include "core/LifeLink.h"
#include "core/Location.h"
#include "core/Poly.h"
#include "core/Rect.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::graphics {
class CAnimatedTexture;
class CFont;
}  // namespace vorn::graphics

namespace vorn::misc::anim {

// A localised text inside a clip: laid out with a bitmap font in the object's
// own bound rectangle, which is mapped onto the key-framed contour, so the
// keys move, stretch, turn and tint the text. An optional back image is drawn
// behind it as a nine-slice box around the bound widened by the insets.
class CTextObject : public CClipObject {
public:
    // The justification bits map onto the layout's alignment flags; the anchor
    // bits choose what stays put when the bound is resized.
    enum TextFlags : int {
        TextFlagJustificationLeft = 1,
        TextFlagJustificationHCenter = 2,
        TextFlagJustificationRight = 4,
        TextFlagJustificationTop = 8,
        TextFlagJustificationVCenter = 16,
        TextFlagJustificationBottom = 32,
        TextFlagAnchorLeft = 64,
        TextFlagAnchorHCenter = 128,
        TextFlagAnchorRight = 256,
        TextFlagAnchorTop = 512,
        TextFlagAnchorVCenter = 1024,
        TextFlagAnchorBottom = 2048,
        TextFlagWordBreak = 4096,
    };

    // Room between the bound rectangle and the edges of the back image.
    struct Insets {
        float Left = 0;
        float Top = 0;
        float Right = 0;
        float Bottom = 0;

        Insets() = default;
        Insets(float left, float top, float right, float bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
        explicit Insets(float all) : Left(all), Top(all), Right(all), Bottom(all) {}
    };

    CTextObject();
    CTextObject(const CTextObject& other) = default;
    CTextObject& operator=(const CTextObject& other) = default;
    ~CTextObject() override;

    static const char* GetClassType() { return "text"; }

    // Expands the string-table references and grows the bound to fit.
    void SetText(const std::wstring& text);
    // The text as drawn, references expanded.
    const std::wstring& GetText() const { return m_Text; }
    // The text as set, references kept.
    const std::wstring& GetInitialText() const { return m_InitialText; }

    // The pointer forms set the pointer only.
    void SetFont(graphics::CFont* font);
    // The resource manager's font of the id; the font changes only when one
    // is found. Returns the font found, null when none.
    graphics::CFont* SetFont(const std::wstring& id);
    graphics::CFont* GetFont() const { return m_Font.Get(); }
    // Empty without a font.
    std::wstring GetFontId() const;
    void SetBackImage(graphics::CAnimatedTexture* image);
    // Stores the id; the image is the resource manager's texture of it (none when unknown).
    void SetBackImage(const std::string& id);
    graphics::CAnimatedTexture* GetBackImage() const { return m_BackImage.Get(); }
    const std::string& GetBackImageId() const { return m_BackImageId; }
    void SetBackColor(const graphics::Color& color) { m_BackColor = color; }
    const graphics::Color& GetBackColor() const { return m_BackColor; }

    // With scale, the contour of the object and of every key is resized by
    // the ratio of the new bound to the old one, keeping the anchored edges.
    void SetBoundRect(const Rect<float>& rect, bool scale);
    const Rect<float>& GetBoundRect() const { return m_Bound; }
    void SetInsets(const Insets& insets) { m_Insets = insets; }
    const Insets& GetInsets() const { return m_Insets; }

    void SetTextFlags(int flags) { m_TextFlags = flags; }
    int GetTextFlags() const { return m_TextFlags; }
    void AddTextFlags(int flags) { m_TextFlags |= flags; }
    void RemTextFlags(int flags) { m_TextFlags &= ~flags; }
    // The flags the text layout takes.
    unsigned GetLayoutFlags() const;

    // Grows the bound to fit the text (never shrinks it) and moves its origin
    // to (0, 0); nothing without a font.
    void UpdateSize();

    // Resizes a location's contour by (sx, sy), keeping the edges the anchor
    // flags name and the position at the same place inside the contour.
    static void Scale(Location& location, const Vector<float>& scale, int flags);

    void Draw(graphics::CRenderer& renderer) override;
    Vector<float> GetPos() const override { return m_Pos; }
    void SetPoly(const Poly<4>& poly) override { m_Poly = poly; }
    Poly<4> GetPoly() const override { return m_Poly; }
    // The contour takes the bound's size, so the text shows at its natural size.
    void ResetPoly() override;
    void SetAngle(float angle) override { m_Angle = angle; }
    float GetAngle() const override { return m_Angle; }
    void SetColor(const graphics::Color& color) override { m_Color = color; }
    graphics::Color GetColor() const override { return m_Color; }
    void SetAdditiveBlend(bool additive) override { m_Additive = additive; }
    bool IsAdditiveBlend() const override { return m_Additive; }
    int GetFlipFlags() const override { return m_FlipFlags; }
    void SetFlipFlags(int flags) override { m_FlipFlags = flags; }
    Location GetLocation() const override { return Location(m_Pos, m_Poly, m_Angle); }
    void Load(const core::CSettingsGroup& group, const LoadPathHelper& helper) override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CTextObject(*this); }
    void SetPosition(const Vector<float>& pos) override { m_Pos = pos; }
    void SaveAttributes(CXmlElement& element) const override;

private:
    // Neither the bound nor the contour is flat, so one maps onto the other.
    bool IsMappable() const;

    Vector<float> m_Pos;
    Poly<4> m_Poly;
    float m_Angle = 0;
    graphics::Color m_Color{255, 255, 255, 255};
    bool m_Additive = false;
    int m_FlipFlags = 0;
    misc::CLifeLink<graphics::CFont> m_Font;  // the resource manager's, null once removed there
    std::wstring m_InitialText;
    std::wstring m_Text;
    int m_TextFlags = TextFlagJustificationHCenter | TextFlagJustificationVCenter | TextFlagAnchorHCenter |
                      TextFlagAnchorVCenter | TextFlagWordBreak;
    Rect<float> m_Bound;
    Insets m_Insets{5};
    misc::CLifeLink<graphics::CAnimatedTexture> m_BackImage;  // the resource manager's, null once removed there
    std::string m_BackImageId;
    graphics::Color m_BackColor{255, 255, 255, 255};
};

}  // namespace vorn::misc::anim
