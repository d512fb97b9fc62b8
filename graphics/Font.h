#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/LifeLink.h"
#include "core/LifeToken.h"
#include "core/Rect.h"
#include "graphics/Color.h"

namespace vorn::core {
class CSettingsGroup;
class CResourceManager;
}  // namespace vorn::core

namespace vorn::graphics {

class CAnimatedTexture;
class CSurface;

// A bitmap font: glyph rectangles cut out of one picture of the resources,
// described by a font property file. A value: copies copy the glyphs, and
// every copy holds one counted reference of its own on each surface its
// glyphs draw from, so collecting unused surfaces never frees one a live
// font still draws with. Those who hold a font of the resources by pointer
// watch its life token.
class CFont : public misc::CLifeToken {
public:
    struct Glyph {
        int Width = 0;         // advance of the character
        misc::Rect<int> Rect;  // place in the font picture
        float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
        std::map<wchar_t, int> Kerning;  // previous character -> amount added
        CSurface* Surface = nullptr;
        misc::Rect<float> SurfaceRect;  // place on the surface
    };
    using GlyphsT = std::map<wchar_t, Glyph>;

    struct Padding {
        int Left = 0;
        int Right = 0;
        int Top = 0;
        int Bottom = 0;
    };

    CFont() = default;
    CFont(const CFont& other);
    CFont& operator=(const CFont& other);
    ~CFont();

    // Loads the font a "font" element describes ("id", "color", "file",
    // "image"); the image must already be loaded in the resources. False,
    // with a log line, when the property file or the texture is missing or a
    // glyph lies outside the picture. An integer value of the property file
    // that is not a whole number raises the settings conversion error
    // (core::BadCast, "bad cast") for the caller to catch.
    bool Load(const core::CSettingsGroup& element, core::CResourceManager& resources);

    // Binds every glyph to the surface tile of the texture's first frame that
    // holds it, then sets the fixed blank and line-feed glyphs.
    bool BindGlyphs();

    // The advance of a text: glyph widths, symbol gaps and the kerning of
    // every character but the last; characters without a glyph count 0.
    int GetStringWidth(const std::wstring& text) const;

    const std::wstring& GetName() const { return m_Name; }
    void SetName(const std::wstring& name) { m_Name = name; }
    const GlyphsT& GetGlyphs() const { return m_Glyphs; }
    // Null when the font has no glyph for the character.
    const Glyph* GetGlyph(wchar_t c) const;
    int GetSymbolGap() const { return m_SymbolGap; }
    int GetBaselineOffset() const { return m_BaselineOffset; }
    const Padding& GetPadding() const { return m_Padding; }
    const Color& GetColor() const { return m_Color; }
    void SetColor(const Color& color) { m_Color = color; }
    // The distinct surfaces the font holds a reference on.
    const std::vector<CSurface*>& GetSurfaces() const { return m_Surfaces; }

    int PixHeight = 0;                          // line height without the top and bottom padding
    int SpaceWidth = 0;                         // advance of the blank
    int LineSpacing = 0;                        // extra space between lines
    misc::CLifeLink<CAnimatedTexture> Texture;  // the glyph picture, owned by the resources

private:
    void HoldSurface(CSurface* surface);
    void ReleaseSurfaces();
    // Refills the direct table after every change of the glyphs.
    void IndexGlyphs();

    std::wstring m_Name;
    GlyphsT m_Glyphs;
    // Text is mostly Latin-1: those glyphs are found without a map search.
    std::array<const Glyph*, 256> m_Latin1{};
    int m_SymbolGap = 0;
    int m_BaselineOffset = 0;
    Padding m_Padding;
    Color m_Color;
    std::vector<CSurface*> m_Surfaces;
};

}  // namespace vorn::graphics
