/*
 * Lays out text for four public tasks, and each runs the same steps. Validate normalises the
 * flags, Fill resets the shared Params and clamps the length, the task puts up to three walk
 * modules into m_Active, and Walk drives them. Walk and its vertical line count both use
 * BreakLine, so widths, kerning and wrapping match between measuring a line and walking it. Every
 * call overwrites m_Params and m_Active, so a task must read its module's results before the next
 * call.
 */
#include "graphics/TextRender.h"

#include <cstdint>

#include "core/CheckedNumber.h"
#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "graphics/WalkModuleCharPosCalculator.h"
#include "graphics/WalkModuleHitTester.h"
#include "graphics/WalkModuleNormalRender.h"
#include "graphics/WalkModuleSelectionRender.h"
#include "graphics/WalkModuleTextSizeCalculator.h"
#include "graphics/WalkModuleUnderlineRender.h"

namespace vorn::graphics {

namespace {

constexpr unsigned kHorizontalBits =
    CTextRender::TextRenderLeft | CTextRender::TextRenderHCenter | CTextRender::TextRenderRight;
constexpr unsigned kVerticalBits =
    CTextRender::TextRenderTop | CTextRender::TextRenderVCenter | CTextRender::TextRenderBottom;
// Two wrapping modes other than word wrap: accepted, with no effect of their own.
constexpr unsigned kOtherWrapModes = 0x002 | 0x004;

// Counts set bits by clearing the lowest one each round. For example, 0x0C0 (HCenter and Right)
// gives 2, which CheckFlags rejects.
unsigned BitCount(unsigned bits)
{
    unsigned n = 0;
    for (; bits; bits &= bits - 1) ++n;
    return n;
}

}  // namespace

// The default hooks accept everything, so a module overrides only the steps it needs.
bool CTextRender::WalkModule::Begin(Params&)
{
    return true;
}
bool CTextRender::WalkModule::BeginLine(Params&, int, int)
{
    return true;
}
bool CTextRender::WalkModule::StartLine(Params&, int, int, int, int)
{
    return true;
}
bool CTextRender::WalkModule::Char(Params&, const CharInfo&)
{
    return true;
}
bool CTextRender::WalkModule::End(Params&)
{
    return true;
}

CTextRender::CTextRender()
    : m_NormalRender(std::make_unique<WalkModuleNormalRender>()),
      m_SelectionRender(std::make_unique<WalkModuleSelectionRender>()),
      m_UnderlineRender(std::make_unique<WalkModuleUnderlineRender>()),
      m_SizeCalculator(std::make_unique<WalkModuleTextSizeCalculator>()),
      m_CharPosCalculator(std::make_unique<WalkModuleCharPosCalculator>()),
      m_HitTester(std::make_unique<WalkModuleHitTester>())
{
}

CTextRender::~CTextRender() = default;

bool CTextRender::IsWhiteSpace(wchar_t c)
{
    // A fixed list of code points: tab through carriage return, space, and a set of Unicode spaces
    // and separators. 0x2007 is left out of the 0x2000 to 0x200A run.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

bool CTextRender::CheckFlags(unsigned& flags)
{
    // Plain discards any alignment the caller asked for, so the defaults below always give left
    // and top.
    if (flags & TextRenderPlain) flags &= ~(kHorizontalBits | kVerticalBits);
    const unsigned horizontal = BitCount(flags & kHorizontalBits);
    if (horizontal > 1) {
        core::GetGraphicsLog().LogString(core::CLogClient::Warning, L"Invalid horizontal text alignment");
        return false;
    }
    // With no horizontal bit the text goes left. After both checks, flags 0 becomes 0x120 (Left
    // and Top).
    if (horizontal == 0) flags |= TextRenderLeft;
    const unsigned vertical = BitCount(flags & kVerticalBits);
    if (vertical > 1) {
        core::GetGraphicsLog().LogString(core::CLogClient::Warning, L"Invalid vertical text alignment");
        return false;
    }
    if (vertical == 0) flags |= TextRenderTop;
    return true;
}

bool CTextRender::Validate(const CFont* font, const wchar_t* text, unsigned& flags)
{
    // The text is checked before the font, so a call missing both logs only the string error.
    if (!text) {
        core::GetGraphicsLog().LogString(core::CLogClient::Error, L"CTextRender::RenderText - invalid string pointer");
        return false;
    }
    if (!font) {
        core::GetGraphicsLog().LogString(core::CLogClient::Error, L"CTextRender - text without a font");
        return false;
    }
    // CheckFlags may already have added default alignment bits to flags even when a later check
    // here fails.
    if (!CheckFlags(flags)) return false;
    if ((flags & TextRenderWordWrap) && (flags & kOtherWrapModes)) {
        core::GetGraphicsLog().LogString(core::CLogClient::Warning, L"Invalid text wrapping flags");
        return false;
    }
    // Runs after the conflict check, so Plain with word wrap passes and just loses the wrap. The
    // 0x002 mode it gets has no effect of its own.
    if (flags & TextRenderPlain) flags = (flags & ~TextRenderWordWrap) | 0x002;
    return true;
}

void CTextRender::Fill(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags,
                       unsigned length)
{
    // Resets every field, so colours, selection and LineHeight from an earlier call never carry
    // into this one. Callers set extra fields only after Fill.
    m_Params = Params();
    m_Params.Font = font;
    m_Params.Text = text;
    // A length past the terminator stops at it: nothing is read beyond the text.
    unsigned actual = 0;
    while ((length == 0 || actual < length) && text[actual] != 0) ++actual;
    // Example: for the text "ab", a length of 0 or 5 gives 2, and a length of 1 gives 1.
    m_Params.Length = actual;
    m_Params.Box = box;
    m_Params.Flags = flags;
}

CTextRender::Line CTextRender::BreakLine(const Params& params, unsigned from, unsigned to)
{
    const CFont& font = *params.Font;
    const wchar_t* text = params.Text;
    // Wide: a long text of wide glyphs passes the int range.
    int64_t sum = 0;
    wchar_t previous = 0;
    for (unsigned i = from; i < to; ++i) {
        const wchar_t c = text[i];
        // A line end is counted in Count but not in the width, because the line stops before its
        // glyph is added.
        if (c == L'\n') return Line{misc::SaturateToInt(sum), i - from + 1, LineEnded};
        // A character without a glyph adds no width but still becomes the kerning predecessor of
        // the next one. Walk treats it the same way, so both widths agree.
        if (const CFont::Glyph* glyph = font.GetGlyph(c)) {
            const auto kerning = glyph->Kerning.find(previous);
            if (kerning != glyph->Kerning.end()) sum += kerning->second;
            sum += int64_t(font.GetSymbolGap()) + glyph->Width;
        }
        previous = c;
        // Wrapping starts once the running width reaches the box width, after the character that
        // got it there has been added.
        if ((params.Flags & TextRenderWordWrap) && sum >= params.Box.Width) {
            unsigned at = i;
            // Searches back from the overflowing character for white space and never tests the
            // line's first character, so each line keeps at least one character and the walk
            // always moves on. Example: glyphs 10 wide, no gap or kerning, box width 50, text "ab
            // cdef". The sum hits 50 at 'd' (index 4), the search finds the space at 2, and the
            // line is "ab" with width 20 and Count 3. The next line starts at 'c'.
            for (unsigned j = i; j > from; --j) {
                if (IsWhiteSpace(text[j])) {
                    at = j;
                    break;
                }
            }
            // Measures the kept part again with wrapping off, so the recursion goes only one level
            // deep and the width covers only the characters kept.
            Params plain = params;
            plain.Flags &= ~TextRenderWordWrap;
            // A break at white space leaves it out of the line but consumes it.
            if (IsWhiteSpace(text[at])) return Line{BreakLine(plain, from, at).Width, at - from + 1, LineEnded};
            // With no white space the break falls after the overflowing character itself, so that
            // line is at least as wide as the box.
            return Line{BreakLine(plain, from, at + 1).Width, at - from + 1, LineEnded};
        }
    }
    return Line{misc::SaturateToInt(sum), to - from, TextEnded};
}

void CTextRender::Walk()
{
    Params& p = m_Params;
    const CFont& font = *p.Font;
    // LineHeight is for the modules. The line advance below uses PixHeight plus LineSpacing
    // instead, without padding.
    p.LineHeight = float(font.PixHeight + font.GetPadding().Top + font.GetPadding().Bottom);
    bool going = true;
    // Modules run in m_Active order for every hook. The first false skips the remaining modules of
    // that hook and ends the walk.
    for (size_t m = 0; going && m < m_ActiveCount; ++m) going = m_Active[m]->Begin(p);

    // Positions are summed wide and handed on saturated: the font's metrics
    // and the text's length come from outside.
    const int64_t lineStep = int64_t(font.PixHeight) + font.LineSpacing;
    int64_t y = 0;
    if (going && (p.Flags & (TextRenderVCenter | TextRenderBottom))) {
        // Starts at one and adds one per line end, so an empty text counts one line and a text
        // ending in a line end counts the empty line after it. Example: box height 100, lineStep
        // 20, two lines give a total of 40, so the offset is 30 when centred or 60 at the bottom.
        int64_t lines = 1;
        for (unsigned at = 0; at < p.Length;) {
            const Line line = BreakLine(p, at, p.Length);
            lines += line.Result == LineEnded;
            at += line.Count;
        }
        const int64_t total = lines * lineStep;
        const int64_t offset = (p.Flags & TextRenderVCenter) ? (p.Box.Height - total) / 2 : p.Box.Height - total;
        // Text taller than the box is pinned to the top rather than pushed above it.
        y = offset > 0 ? offset : 0;
    }

    for (unsigned start = 0, index = 0; going && start < p.Length; ++index) {
        const int lineY = misc::SaturateToInt(y);
        for (size_t m = 0; going && m < m_ActiveCount; ++m) going = m_Active[m]->BeginLine(p, int(index), lineY);
        if (!going) break;
        // The same BreakLine call as in the count above, so the counted lines and the walked lines
        // agree.
        const Line line = BreakLine(p, start, p.Length);
        int64_t x = 0;
        if (p.Flags & TextRenderHCenter) x = (int64_t(p.Box.Width) - line.Width) / 2;
        else if (p.Flags & TextRenderRight) x = int64_t(p.Box.Width) - line.Width;
        // A line wider than the box starts at the left edge instead of at a negative x.
        if (x < 0) x = 0;
        for (size_t m = 0; going && m < m_ActiveCount; ++m)
            going = m_Active[m]->StartLine(p, int(index), lineY, misc::SaturateToInt(x), line.Width);

        wchar_t previous = 0;
        // Count includes a consumed line end or wrap white space, so those characters reach the
        // modules too. The wrap white space lies past the width that StartLine reported.
        for (unsigned i = start; going && i < start + line.Count; ++i) {
            const wchar_t c = p.Text[i];
            const CFont::Glyph* glyph = font.GetGlyph(c);
            // If the font has a glyph for a line end, it is handed to the modules without kerning
            // and without advancing x.
            if (glyph && c != L'\n') {
                const auto kerning = glyph->Kerning.find(previous);
                if (kerning != glyph->Kerning.end()) x += kerning->second;
            }
            if (glyph) {
                const CharInfo info{c, int(i), misc::SaturateToInt(x), lineY, glyph};
                for (size_t m = 0; going && m < m_ActiveCount; ++m) going = m_Active[m]->Char(p, info);
                if (c != L'\n') x += int64_t(font.GetSymbolGap()) + glyph->Width;
            }
            previous = c;
        }
        y += lineStep;
        start += line.Count;
    }
    // End runs on every module, even after a stop or a failing Begin, and its results are ignored.
    for (size_t m = 0; m < m_ActiveCount; ++m) m_Active[m]->End(p);
}

bool CTextRender::RenderText(CRenderer& renderer, CStateStack& states, const CFont* font, const wchar_t* text,
                             const misc::Rect<int>& box, unsigned flags, unsigned length, const Color& textColor,
                             const Color& backgroundColor, const Color& selectedTextColor, const Color& selectionColor,
                             int selectionStart, int selectionEnd)
{
    if (!Validate(font, text, flags)) return false;
    Fill(font, text, box, flags, length);
    // Colours and selection are set after Fill, which would otherwise reset them.
    m_Params.TextColor = textColor;
    m_Params.BackgroundColor = backgroundColor;
    m_Params.SelectedTextColor = selectedTextColor;
    m_Params.SelectionColor = selectionColor;
    m_Params.SelectionStart = selectionStart;
    m_Params.SelectionEnd = selectionEnd;

    // The order in m_Active is the drawing order: selection, then text, then underline. There are
    // at most three, matching the array size.
    m_ActiveCount = 0;
    // A selection colour that packs to zero turns selection drawing off.
    if (selectionColor.Pack() != 0) {
        m_SelectionRender->Attach(renderer);
        m_Active[m_ActiveCount++] = m_SelectionRender.get();
    }
    m_NormalRender->Attach(renderer, states);
    m_Active[m_ActiveCount++] = m_NormalRender.get();
    if (m_Params.Flags & TextRenderUnderline) {
        m_UnderlineRender->Attach(renderer);
        m_Active[m_ActiveCount++] = m_UnderlineRender.get();
    }
    Walk();
    return true;
}

bool CTextRender::MeasureText(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags,
                              unsigned length, misc::Vector<int>& size)
{
    // Cleared first so that a failed validation reports a zero size.
    size = misc::Vector<int>();
    // Forcing Plain drops wrapping and alignment, so the box does not shape the measured size.
    flags |= TextRenderPlain;
    if (!Validate(font, text, flags)) return false;
    Fill(font, text, box, flags, length);
    m_SizeCalculator->Size = misc::Vector<int>();
    m_Active[0] = m_SizeCalculator.get();
    m_ActiveCount = 1;
    Walk();
    size = m_SizeCalculator->Size;
    return true;
}

bool CTextRender::GetCharPos(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags,
                             unsigned length, int index, misc::Rect<int>& rect)
{
    if (!Validate(font, text, flags)) return false;
    Fill(font, text, box, flags, length);
    // Empty text succeeds with a zero-size box at the box origin, while an index out of range
    // fails.
    if (m_Params.Length == 0) {
        rect = misc::Rect<int>(box.X, box.Y, 0, 0);
        return true;
    }
    if (index < 0 || unsigned(index) >= m_Params.Length) return false;
    m_CharPosCalculator->Target = index;
    m_CharPosCalculator->Result = misc::Rect<int>();
    m_Active[0] = m_CharPosCalculator.get();
    m_ActiveCount = 1;
    Walk();
    rect = m_CharPosCalculator->Result;
    // An all-zero result counts as not found.
    return rect.X != 0 || rect.Y != 0 || rect.Width != 0 || rect.Height != 0;
}

bool CTextRender::HitTest(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags,
                          unsigned length, const misc::Vector<int>& point, bool exact, int& index, bool& leftHalf,
                          bool& upperHalf)
{
    // Set before validation so that any failure reports no hit. leftHalf and upperHalf are written
    // only on a hit and otherwise keep the caller's values.
    index = -1;
    if (!Validate(font, text, flags)) return false;
    Fill(font, text, box, flags, length);
    m_HitTester->Reset(point, exact);
    m_Active[0] = m_HitTester.get();
    m_ActiveCount = 1;
    Walk();
    index = m_HitTester->Index;
    if (index >= 0) {
        leftHalf = m_HitTester->LeftHalf;
        upperHalf = m_HitTester->UpperHalf;
    }
    // True means the walk ran, not that a character was hit; check index for that.
    return true;
}

}  // namespace vorn::graphics
