#pragma once
#include <memory>
#include <string>

#include "core/Rect.h"
#include "core/Vector.h"
#include "graphics/Color.h"
#include "graphics/Font.h"

namespace vorn::graphics {

class CRenderer;
class CStateStack;

// Lays out wide text in a box with a bitmap font and runs one walk over the
// laid-out lines and characters per task: drawing (with line backgrounds,
// selection and underline), measuring, finding a character's place and the
// character under a point. Small walk modules receive the lines and
// characters and do the work. One instance, reused by every call on the main
// thread (not re-entrant).
class CTextRender {
public:
    enum Flags : unsigned {
        TextRenderPlain = 0x001,  // left, top, no word wrap
        TextRenderWordWrap = 0x008,
        TextRenderLeft = 0x020,
        TextRenderHCenter = 0x040,
        TextRenderRight = 0x080,
        TextRenderTop = 0x100,
        TextRenderVCenter = 0x200,
        TextRenderBottom = 0x400,
        TextRenderUnderline = 0x800,
    };

    // The layout of one walk.
    struct Params {
        const CFont* Font = nullptr;
        const wchar_t* Text = nullptr;
        unsigned Length = 0;
        misc::Rect<int> Box;
        unsigned Flags = 0;
        Color TextColor;
        Color BackgroundColor;
        Color SelectedTextColor;
        Color SelectionColor;
        int SelectionStart = -1;
        int SelectionEnd = -1;
        float LineHeight = 0;  // PixHeight plus the top and bottom padding, set by the walk
    };

    // One character handed to the modules; x and y are relative to the box
    // origin, x with the kerning already added.
    struct CharInfo {
        wchar_t Char = 0;
        int Index = 0;
        int X = 0;
        int Y = 0;
        const CFont::Glyph* Glyph = nullptr;
    };

    // A receiver of the walk. Every operation returns whether the walk goes
    // on; the defaults do nothing.
    class WalkModule {
    public:
        virtual ~WalkModule() = default;
        virtual bool Begin(Params& params);
        virtual bool BeginLine(Params& params, int line, int y);
        virtual bool StartLine(Params& params, int line, int y, int x, int width);
        virtual bool Char(Params& params, const CharInfo& info);
        virtual bool End(Params& params);
    };
    class WalkModuleNormalRender;
    class WalkModuleSelectionRender;
    class WalkModuleUnderlineRender;
    class WalkModuleTextSizeCalculator;
    class WalkModuleCharPosCalculator;
    class WalkModuleHitTester;

    // One line from a position: its width, the characters it consumes and
    // whether it ended at a line end (LineEnded) or at the end of the text.
    enum BreakResult { LineEnded = 1, TextEnded = 2 };
    struct Line {
        int Width = 0;
        unsigned Count = 0;
        BreakResult Result = TextEnded;
    };

    CTextRender();
    ~CTextRender();
    CTextRender(const CTextRender&) = delete;
    CTextRender& operator=(const CTextRender&) = delete;

    // A length of 0 means the whole zero-terminated text.
    bool RenderText(CRenderer& renderer, CStateStack& states, const CFont* font, const wchar_t* text,
                    const misc::Rect<int>& box, unsigned flags, unsigned length, const Color& textColor,
                    const Color& backgroundColor, const Color& selectedTextColor, const Color& selectionColor,
                    int selectionStart, int selectionEnd);
    // The natural size of the text: no wrapping, no alignment.
    bool MeasureText(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags,
                     unsigned length, misc::Vector<int>& size);
    // The box of the character at an index: (x, y, advance, PixHeight).
    bool GetCharPos(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags, unsigned length,
                    int index, misc::Rect<int>& rect);
    // The character under a point relative to the box origin (exactly, or the
    // nearest one on the point's line); index -1 when none.
    bool HitTest(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags, unsigned length,
                 const misc::Vector<int>& point, bool exact, int& index, bool& leftHalf, bool& upperHalf);

    // Validates and normalises the alignment bits; false (logged) when two
    // horizontal or two vertical alignments are asked for.
    static bool CheckFlags(unsigned& flags);
    static Line BreakLine(const Params& params, unsigned from, unsigned to);
    // The white space a word-wrapped line breaks at: the same set whatever
    // the process's locale.
    static bool IsWhiteSpace(wchar_t c);

private:
    bool Validate(const CFont* font, const wchar_t* text, unsigned& flags);
    void Fill(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags, unsigned length);
    void Walk();

    Params m_Params;
    std::unique_ptr<WalkModuleNormalRender> m_NormalRender;
    std::unique_ptr<WalkModuleSelectionRender> m_SelectionRender;
    std::unique_ptr<WalkModuleUnderlineRender> m_UnderlineRender;
    std::unique_ptr<WalkModuleTextSizeCalculator> m_SizeCalculator;
    std::unique_ptr<WalkModuleCharPosCalculator> m_CharPosCalculator;
    std::unique_ptr<WalkModuleHitTester> m_HitTester;
    WalkModule* m_Active[3] = {};
    size_t m_ActiveCount = 0;
};

}  // namespace vorn::graphics
