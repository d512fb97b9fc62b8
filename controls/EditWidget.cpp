/*
 * Holds an editable single- or multi-line text with a caret, a selection and an undo history, and
 * lays it out with one shared measuring layout so that caret placement, hit tests and scroll
 * ranges match what DoDraw renders. Keys, typed characters, mouse drags and clipboard operations
 * edit m_Text and then pass through SetText, which cuts to m_MaxChars, records an undo step,
 * re-places the caret and recomputes the scroll ranges, which in turn tells the parent
 * "text_changed". Scrolling comes from optional scroll-bar children built in Load; without a bar
 * the edit keeps its own offset in m_OwnScroll, horizontally always and vertically only for
 * top-aligned text. The caret is a child image placed by SetCaretPos and shown only while the edit
 * is focused and the caret lies inside the text area. Load replaces the back image, caret image
 * and bars that the constructor or an earlier Load added.
 */
#include "controls/EditWidget.h"

#include <algorithm>
#include <cctype>

#include "controls/ScrollWidget.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "graphics/TextRender.h"
#include "gui/Cursor.h"
#include "gui/WidgetLoadPath.h"
#include "platform/system/CharClasses.h"
#include "platform/window/Clipboard.h"

namespace vorn::gui {
namespace {

using graphics::CTextRender;

// The key codes OnKeyDown switches on; the Ctrl shortcuts further down compare the key against
// upper-case letters instead.
constexpr int kKeyBack = 8;
constexpr int kKeyReturn = 13;
constexpr int kKeyPageUp = 33;
constexpr int kKeyPageDown = 34;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kKeyDelete = 46;

// Stands for a character 0 in what the layout reads: no font has a glyph for
// this noncharacter, so it takes no room, as the 0 would.
constexpr wchar_t kLayoutNul = 0xFFFF;

// The edit measures with a layout of its own, also before a renderer exists.
CTextRender& MeasuringLayout()
{
    // Built on first use and never deleted, so it still exists during static destruction; every
    // edit shares it, and its results are read right after each call.
    static CTextRender* layout = new CTextRender;
    return *layout;
}

const platform::CharClasses& Classes()
{
    return platform::CharClasses::Default();
}

// The C0 controls and the DEL and C1 range; FilterPaste drops these from pasted text.
bool IsControl(wchar_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Rejects negative values, values past the top of Unicode and UTF-16 surrogate halves; with a
// 16-bit wchar_t both halves of a pair are dropped, so characters outside the basic plane never
// reach the text through a paste.
bool IsCodePoint(wchar_t c)
{
    return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// "max_chars": an unsigned decimal; an empty value is 0. Anything else is
// the settings conversion error.
unsigned ParseMaxChars(const core::CSettingsGroup& element)
{
    const std::wstring& value = element.GetValue(L"max_chars");
    if (value.empty()) return 0;
    unsigned long long number = 0;
    bool digits = true;
    for (wchar_t c : value) {
        // Once a non-digit appears, digits stays false for the rest of the string, so "12a3" stops
        // adding and fails the check below.
        digits = digits && c >= L'0' && c <= L'9';
        // Held at one past the unsigned maximum, so a long run of digits cannot overflow yet still
        // fails the range check; "123" builds up as 1, 12, 123.
        if (digits) number = std::min<unsigned long long>(number * 10 + unsigned(c - L'0'), 0xFFFFFFFFull + 1);
    }
    if (!digits || number > 0xFFFFFFFFull) element.RaiseBadNumber(L"max_chars", typeid(unsigned), 0, 0xFFFFFFFFu, true);
    return unsigned(number);
}

}  // namespace

// Delegates with empty images, no font, no id, layer 0 and no broadcast flags of its own.
CEditWidget::CEditWidget()
    : CEditWidget(graphics::CImage(), graphics::CImage(), std::wstring(), nullptr, Insets<float>(), std::wstring(), 0,
                  0)
{
}

// The mouse-move and mouse-up broadcasts are always added to the caller's mask, so OnMouseMove and
// OnMouseUp, which take the broadcast case, keep a drag selection going and end it.
CEditWidget::CEditWidget(const graphics::CImage& backImage, const graphics::CImage& caretImage,
                         const std::wstring& text, const graphics::CFont* font, const Insets<float>& insets,
                         const std::wstring& id, unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask | BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_Font(font),
      m_Text(text),
      m_HorizontalAlignment(CTextRender::TextRenderLeft),
      m_VerticalAlignment(CTextRender::TextRenderVCenter),
      m_Colors{graphics::Color(255, 255, 255, 255), graphics::Color(64, 64, 64, 255),
               graphics::Color(192, 192, 192, 255)},
      m_BackImage(new CImageWidget(backImage, std::wstring(), 0, 0)),
      m_CaretImage(new CImageWidget(caretImage, std::wstring(), 0, 0))
{
    m_Insets = insets;
    // Only the ceiling is applied here, not m_MaxChars; the warning is logged before the cut,
    // while the full length is still known.
    WarnCut(m_Text.size(), kMaxCharsCeiling);
    if (m_Text.size() > kMaxCharsCeiling) m_Text.resize(kMaxCharsCeiling);
    m_BackImage->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_BackImage->SetSize(0, 0);
    m_BackImage->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    AddWidget(m_BackImage);
    // Grows the edit to the back image's texture and, when a font is set, to the text width plus
    // the insets; the default constructor has no font, so only the texture counts there.
    SizeToContent();
    AddWidget(m_CaretImage);
    SetCaretPos(0, true);
    // Hidden whatever SetCaretPos decided: the caret only appears through ShowCaret once the edit
    // is focused.
    m_CaretImage->AddFlags(FlagHidden);
}

CEditWidget::~CEditWidget() = default;

void CEditWidget::WarnCut(size_t length, size_t limit) const
{
    // Logs only for cuts to the ceiling; WarnCut(5000, 100) with a lower user limit stays silent.
    if (length <= limit || limit != kMaxCharsCeiling) return;
    core::GetGuiLog().LogFormat(core::CLogClient::Warning,
                                L"Edit \"%s\": a text of %u characters was cut to the limit of %u", m_Id.c_str(),
                                unsigned(length), kMaxCharsCeiling);
}

// Returns a pointer into m_Text or m_LayoutCopy, valid only until either changes. The layout calls
// pass an explicit length, so embedded 0s are swapped for kLayoutNul instead of ending the text
// early.
const wchar_t* CEditWidget::LayoutText()
{
    if (m_Text.find(L'\0') == std::wstring::npos) return m_Text.c_str();
    m_LayoutCopy = m_Text;
    std::replace(m_LayoutCopy.begin(), m_LayoutCopy.end(), L'\0', kLayoutNul);
    return m_LayoutCopy.c_str();
}

// Never shrinks: each side is the largest of the current size, the back texture and the text
// extent. At 50x20 with a 64x16 texture, a string 100 wide and side insets of 4 each, the width
// becomes 108.
void CEditWidget::SizeToContent()
{
    const misc::Vector<int> back = m_BackImage->GetImage().GetTextureSize();
    float width = std::max(m_Size.X, float(back.X));
    float height = std::max(m_Size.Y, float(back.Y));
    if (m_Font.Get()) {
        width = std::max(width, float(m_Font.Get()->GetStringWidth(m_Text)) + m_Insets.Left + m_Insets.Right);
        height = std::max(height, float(m_Font.Get()->PixHeight) + m_Insets.Top + m_Insets.Bottom);
    }
    SetSize(width, height);
}

void CEditWidget::SetFont(const graphics::CFont* font)
{
    // Only stores the font; size, caret and scroll ranges keep their old values until the next
    // SetText or SetCaretPos.
    m_Font = font;
}

void CEditWidget::SetEditColors(int index, const graphics::Color& color)
{
    // Indices outside the colour range are ignored.
    if (index >= EditColorText && index <= EditColorSelection) m_Colors[index] = color;
}

void CEditWidget::SetTextJustification(int horizontal)
{
    static const unsigned flags[] = {CTextRender::TextRenderLeft, CTextRender::TextRenderHCenter,
                                     CTextRender::TextRenderRight};
    // -1 is left, 0 centre and 1 right; any other value leaves the alignment unchanged.
    if (horizontal >= -1 && horizontal <= 1) m_HorizontalAlignment = flags[horizontal + 1];
}

void CEditWidget::SetMaxChars(unsigned maxChars)
{
    // Both 0 and anything above the ceiling mean the ceiling. The current text is not cut here;
    // the next SetText cuts it.
    m_MaxChars = maxChars == 0 || maxChars > kMaxCharsCeiling ? kMaxCharsCeiling : maxChars;
}

void CEditWidget::SetMultiLine(bool multiLine)
{
    m_MultiLine = multiLine;
    // Top alignment is what allows ScrollsItself to scroll vertically and VisibleLines to skip
    // lines; a single line is centred and has neither.
    m_VerticalAlignment = multiLine ? CTextRender::TextRenderTop : CTextRender::TextRenderVCenter;
}

float CEditWidget::GetScrollValue(bool horizontal) const
{
    // A bar takes priority; without one the own offset counts only where the edit scrolls itself,
    // otherwise the value is 0.
    const CScrollWidget* bar = horizontal ? m_HorizontalScroll.get() : m_VerticalScroll.get();
    if (bar) return bar->GetValue();
    if (!ScrollsItself(horizontal)) return 0;
    return horizontal ? m_OwnScroll.X : m_OwnScroll.Y;
}

bool CEditWidget::ScrollsItself(bool horizontal) const
{
    // With no bar the edit always scrolls itself horizontally, but a vertically centred text never
    // scrolls itself up or down.
    if (horizontal) return !m_HorizontalScroll;
    return !m_VerticalScroll && m_VerticalAlignment == CTextRender::TextRenderTop;
}

void CEditWidget::SetScrollValue(bool horizontal, float value)
{
    // Own offsets are not clamped here; ClampOwnScroll clamps them the next time
    // UpdateScrollRanges runs.
    if (CScrollWidget* bar = horizontal ? m_HorizontalScroll.get() : m_VerticalScroll.get()) {
        bar->SetValue(value);
        return;
    }
    if (!ScrollsItself(horizontal)) return;
    (horizontal ? m_OwnScroll.X : m_OwnScroll.Y) = value;
}

// lead is the item's offset from the start of the shown area, extent is its size and room is the
// area's size. A negative lead scrolls back by the hidden amount; an item running past the end
// scrolls forward until its far edge meets the area's edge: lead 90, extent 12, room 100 scrolls 2
// further.
void CEditWidget::ScrollToShow(bool horizontal, int lead, int extent, int room)
{
    const CScrollWidget* bar = horizontal ? m_HorizontalScroll.get() : m_VerticalScroll.get();
    if (!bar && !ScrollsItself(horizontal)) return;
    const float value = GetScrollValue(horizontal);
    // With a bar, a caret at position 0 resets the bar fully, so the text's start shows whatever
    // the measured offset is.
    if (bar && m_CaretPos == 0) SetScrollValue(horizontal, 0);
    else if (lead < 0) SetScrollValue(horizontal, value + float(lead));
    else if (int64_t(lead) + extent > room) SetScrollValue(horizontal, value + float(int64_t(lead) + extent - room));
}

void CEditWidget::ClampOwnScroll(const misc::Vector<int>& textSize, const misc::Rect<int>& area)
{
    // A line wider than the area starts at its left edge whatever the
    // justification: the scroll goes from 0 to what does not fit.
    const float across = float(std::max<int64_t>(0, int64_t(textSize.X) - area.Width));
    // A text 300 wide in an area 200 wide allows an offset from 0 to 100; a narrower text, or a
    // bar in use, forces 0.
    m_OwnScroll.X = ScrollsItself(true) ? std::clamp(m_OwnScroll.X, 0.0f, across) : 0.0f;
    const float down = float(std::max<int64_t>(0, int64_t(textSize.Y) - area.Height));
    m_OwnScroll.Y = ScrollsItself(false) ? std::clamp(m_OwnScroll.Y, 0.0f, down) : 0.0f;
}

void CEditWidget::ShowCaret()
{
    // The caret shows only when focused and in view; SetCaretPos sets m_CaretInView.
    if (IsFocused() && m_CaretInView) m_CaretImage->RemFlags(FlagHidden);
    else m_CaretImage->AddFlags(FlagHidden);
}

misc::Rect<int> CEditWidget::GetTextRect() const
{
    // The origin moves back by the scroll, so X and Y go negative as the text scrolls: insets of 4
    // and a scroll of 30 give X = -26.
    const float horizontal = GetScrollValue(true);
    const float vertical = GetScrollValue(false);
    // The size leaves out the insets and the thickness of any bar.
    const float barWidth = m_VerticalScroll ? m_VerticalScroll->GetSize().X : 0.0f;
    const float barHeight = m_HorizontalScroll ? m_HorizontalScroll->GetSize().Y : 0.0f;
    return misc::Rect<int>(misc::TruncateToInt(m_Insets.Left - horizontal),
                           misc::TruncateToInt(m_Insets.Top - vertical),
                           misc::TruncateToInt(m_Size.X - m_Insets.Right - m_Insets.Left - barWidth),
                           misc::TruncateToInt(m_Size.Y - m_Insets.Bottom - m_Insets.Top - barHeight));
}

void CEditWidget::OnTextChanged()
{
    // Each SetText reaches here through UpdateScrollRanges, so the parent hears "text_changed"
    // even when the text stayed the same.
    if (CBaseWidget* parent = GetParentWidget()) parent->OnChildAction(L"text_changed", this);
}

void CEditWidget::SetText(const std::wstring& text)
{
    // Cuts to m_MaxChars, records an undo step, then re-places the caret clamped to the new length
    // and scrolled into view.
    if (text.size() > m_MaxChars) {
        WarnCut(text.size(), m_MaxChars);
        m_Text.assign(text, 0, m_MaxChars);
    } else {
        m_Text = text;
    }
    Record(m_Text);
    SetCaretPos(m_CaretPos, true);
    UpdateScrollRanges();
}

void CEditWidget::Record(const std::wstring& text)
{
    // m_HistoryIndex is one past the current entry, so m_History[m_HistoryIndex - 1] is the text
    // shown; an unchanged text adds nothing.
    if (!m_History.empty() && m_History[m_HistoryIndex - 1] == text) return;
    // A new entry drops the redo entries after the current one.
    m_History.erase(m_History.begin() + m_HistoryIndex, m_History.end());
    // The oldest entry goes when the size is already past the limit, so the history holds at most
    // kHistoryLimit + 1 entries.
    if (m_History.size() > kHistoryLimit) m_History.pop_front();
    m_History.push_back(text);
    m_HistoryIndex = unsigned(m_History.size());
}

void CEditWidget::Undo()
{
    // Index 1 is the oldest state, with nothing left to undo.
    if (m_History.empty() || m_HistoryIndex <= 1) return;
    --m_HistoryIndex;
    // Passes a copy because SetText reaches Record; when a lower m_MaxChars cuts the old text,
    // Record adds the cut text and drops the redo entries.
    SetText(std::wstring(m_History[m_HistoryIndex - 1]));
}

void CEditWidget::Redo()
{
    if (m_History.empty() || m_HistoryIndex >= m_History.size()) return;
    // Copied before the index moves, since SetText can change m_History through Record.
    const std::wstring text = m_History[m_HistoryIndex];
    ++m_HistoryIndex;
    SetText(text);
}

void CEditWidget::UpdateScrollRanges()
{
    OnTextChanged();
    const misc::Rect<int> area = GetTextRect();
    misc::Vector<int> size;
    // Measures the whole text in the current area; no font or a failed measure counts as an empty
    // size.
    if (!m_Font.Get() ||
        !MeasuringLayout().MeasureText(m_Font.Get(), LayoutText(), area, GetTextFlags(), unsigned(m_Text.size()), size))
        size = misc::Vector<int>();
    // The empty line after a final newline is where the caret goes: it counts.
    if (m_Font.Get() && m_MultiLine && !m_Text.empty() && m_Text.back() == L'\n')
        size.Y = misc::SaturateToInt(int64_t(size.Y) + m_Font.Get()->PixHeight + m_Font.Get()->LineSpacing);
    // Kept so a clamped offset can be detected below.
    const misc::Vector<float> ownScroll = m_OwnScroll;
    ClampOwnScroll(size, area);
    // A shorter text scrolls back: the caret goes with it.
    if (m_OwnScroll != ownScroll) SetCaretPos(m_CaretPos, false);
    if (m_HorizontalScroll) {
        // Each bar's value is read before its range and page change and set again afterwards, so
        // it is re-applied under the new range.
        const float value = m_HorizontalScroll->GetValue();
        m_HorizontalScroll->SetMaxValue(float(size.X));
        m_HorizontalScroll->SetPageSize(float(area.Width));
        m_HorizontalScroll->SetValue(value);
    }
    if (m_VerticalScroll) {
        const float value = m_VerticalScroll->GetValue();
        m_VerticalScroll->SetMaxValue(float(size.Y));
        m_VerticalScroll->SetPageSize(float(area.Height));
        m_VerticalScroll->SetValue(value);
    }
}

// Returns the area's origin with no size when there is nothing to lay out, so callers can still
// place a caret.
bool CEditWidget::CharRect(int index, misc::Rect<int>& rect)
{
    // Without a font the layout sees an empty text.
    const misc::Rect<int> area = GetTextRect();
    if (!m_Font.Get() || m_Text.empty()) {
        rect = misc::Rect<int>(area.X, area.Y, 0, 0);
        return true;
    }
    return MeasuringLayout().GetCharPos(m_Font.Get(), LayoutText(), area, GetTextFlags(), unsigned(m_Text.size()),
                                        index, rect);
}

bool CEditWidget::MeasureCaretChar(int position, misc::Rect<int>& rect, bool& rightEdge)
{
    const int length = int(m_Text.size());
    // The caret at position p sits between characters p - 1 and p. After a newline it takes the
    // left edge of character p, on the new line.
    if (position >= 1 && m_Text[size_t(position - 1)] == L'\n') {
        rightEdge = false;
        if (position < length) return CharRect(position, rect);
        // After a final newline the caret stands where a next character would.
        m_Text.push_back(L'\n');
        const bool measured = CharRect(position, rect);
        m_Text.pop_back();
        return measured;
    }
    if (position == 0) {
        rightEdge = false;
        return CharRect(0, rect);
    }
    // Elsewhere the right edge of the preceding character is used, so at a line end the caret
    // stays on that line.
    rightEdge = true;
    return CharRect(position - 1, rect);
}

void CEditWidget::SetCaretPos(int position, bool scrollIntoView)
{
    // Out-of-range positions are clamped to 0 through the text length.
    m_CaretPos = std::clamp(position, 0, int(m_Text.size()));
    const misc::Vector<float> caretSize = m_CaretImage->GetSize();
    m_CaretInView = true;
    if (!m_Font.Get()) {
        m_CaretImage->SetOffset(0, 0);
        ShowCaret();
        return;
    }
    misc::Rect<int> rect;
    // With no characters to measure, a single space stands in for the first character, and the
    // caret is centred on its left edge at mid-height.
    if (m_Text.empty()) {
        m_OwnScroll = misc::Vector<float>();
        ShowCaret();
        // Run before the measure, so visibility is updated even when the measure fails.
        if (!MeasuringLayout().GetCharPos(m_Font.Get(), L" ", GetTextRect(), GetTextFlags(), 1, 0, rect)) return;
        m_CaretImage->SetOffset(float(rect.X) - caretSize.X * 0.5f,
                                float(rect.Y + rect.Height / 2) - caretSize.Y * 0.5f);
        return;
    }
    bool rightEdge = false;
    if (!MeasureCaretChar(m_CaretPos, rect, rightEdge)) return;
    // The text area shows from the insets on: the character's place is
    // counted from there, so that it is brought wholly into what shows.
    const int64_t shownX = misc::TruncateToInt(m_Insets.Left), shownY = misc::TruncateToInt(m_Insets.Top);
    if (scrollIntoView) {
        const misc::Rect<int> area = GetTextRect();
        ScrollToShow(true, misc::SaturateToInt(rect.X - shownX), rect.Width, area.Width);
        ScrollToShow(false, misc::SaturateToInt(rect.Y - shownY), rect.Height, area.Height);
        // Scrolling moved the text, so the character is measured again for the new offset.
        if (!MeasureCaretChar(m_CaretPos, rect, rightEdge)) return;
    }
    const int edge = rightEdge ? rect.Width : 0;
    m_CaretImage->SetOffset(float(rect.X + edge) - caretSize.X * 0.5f,
                            float(rect.Y + rect.Height / 2) - caretSize.Y * 0.5f);
    // Scrolled away by a scroll bar, the caret's place does not show, nor does the caret.
    const misc::Rect<int> area = GetTextRect();
    const int64_t x = int64_t(rect.X) + edge - shownX, top = int64_t(rect.Y) - shownY;
    // In view when the caret's x lies from 0 to the area's width inclusive and its line overlaps
    // the area vertically.
    m_CaretInView = x >= 0 && x <= area.Width && top < area.Height && top + rect.Height > 0;
    ShowCaret();
}

int CEditWidget::GetCaretPosAt(const misc::Vector<int>& point)
{
    // Takes exact hits only: a point off every line gives 0. MoveCaretVertically relies on this.
    return CaretPosAt(point, false);
}

int CEditWidget::CaretPosAt(const misc::Vector<int>& point, bool nearestLine)
{
    const graphics::CFont* font = m_Font.Get();
    if (!font || m_Text.empty()) return 0;
    const float horizontal = GetScrollValue(true);
    const float vertical = GetScrollValue(false);
    // The point is moved by the scroll and the insets before the hit test.
    misc::Vector<int> local(misc::SaturatingAdd(point.X, misc::TruncateToInt(horizontal - m_Insets.Left)),
                            misc::SaturatingAdd(point.Y, misc::TruncateToInt(vertical - m_Insets.Top)));
    int index = -1;
    bool leftHalf = false, upperHalf = false;
    const auto hit = [&] {
        MeasuringLayout().HitTest(font, LayoutText(), GetTextRect(), GetTextFlags(), unsigned(m_Text.size()), local,
                                  false, index, leftHalf, upperHalf);
    };
    hit();
    // Above the first line or below the last one (the insets, the room under
    // a short text), or between two lines, the point counts on the nearest
    // line above it, where a reader would put the caret.
    misc::Rect<int> first, last;
    const misc::Rect<int> area = GetTextRect();
    if (index < 0 && nearestLine && CharRect(0, first) && CharRect(int(m_Text.size()) - 1, last)) {
        // Wide: the insets and the font's metrics come from outside.
        const int top = misc::SaturateToInt(int64_t(first.Y) - area.Y);
        const int bottom = misc::SaturateToInt(int64_t(last.Y) - area.Y);
        const int64_t step = int64_t(font->PixHeight) + font->LineSpacing;
        if (local.Y < top) {
            local.Y = top;
        } else if (local.Y > bottom) {
            // After a final newline the last line is the empty one past it.
            if (m_MultiLine && m_Text.back() == L'\n') return int(m_Text.size());
            local.Y = bottom;
        } else if (step > 0) {
            // Snaps down to the top of its line's row: with top 0 and a step of 20, y 47 becomes
            // 40 and the hit test runs again.
            local.Y = misc::SaturateToInt(top + (int64_t(local.Y) - top) / step * step);
        }
        hit();
    }
    // A point that still misses falls back to the start of the text.
    if (index < 0) return 0;
    // Left half of a character puts the caret before it, right half after it; clicking past a
    // line's end in multi-line mode hits the newline, and the caret stays before it.
    if (leftHalf) return index;
    if (m_MultiLine && m_Text[size_t(index)] == L'\n') return index;
    return index + 1;
}

void CEditWidget::SelectText(int from, int to)
{
    const int length = int(m_Text.size());
    // Clamped and ordered: SelectText(7, 2) on a 10-character text gives start 2 and end 7.
    from = std::clamp(from, 0, length);
    to = std::clamp(to, 0, length);
    m_SelectionStart = std::min(from, to);
    m_SelectionEnd = std::max(from, to);
    // The caret is moved to the end only when it sits on neither end of the new range.
    if (m_CaretPos != m_SelectionStart && m_CaretPos != m_SelectionEnd) SetCaretPos(m_SelectionEnd, true);
}

void CEditWidget::EraseSelection()
{
    // A caret at the end scrolls to the start while the old text is still there to measure.
    if (m_CaretPos == m_SelectionEnd) SetCaretPos(m_SelectionStart, true);
    m_Text.erase(size_t(m_SelectionStart), size_t(m_SelectionEnd - m_SelectionStart));
    m_CaretPos = m_SelectionStart;
    // Neither the history nor "text_changed" is updated here; the callers follow with SetText.
    CollapseSelection();
}

void CEditWidget::ApplyShiftSelection(bool caretWasAtStart, int modifiers)
{
    // With Shift, the end the caret did not start from stays fixed: selection 3..8 with the caret
    // at 8, after Shift+Left, becomes 3..7. Without Shift the selection collapses onto the caret.
    if (modifiers & ShiftPressed) {
        if (caretWasAtStart) SelectText(m_CaretPos, m_SelectionEnd);
        else SelectText(m_SelectionStart, m_CaretPos);
    } else {
        SelectText(m_CaretPos, m_CaretPos);
    }
}

bool CEditWidget::Accepts(wchar_t character) const
{
    // A newline only in multi-line mode; a space always passes the class check; anything else must
    // be a letter, digit or punctuation. With a font, the font must also have a glyph for it.
    if (character == L'\n') {
        if (!m_MultiLine) return false;
    } else if (character != L' ') {
        const platform::CharClasses& classes = Classes();
        if (!classes.IsLetter(character) && !classes.IsDigit(character) && !classes.IsPunctuation(character))
            return false;
    }
    return !m_Font.Get() || m_Font.Get()->GetGlyph(character);
}

bool CEditWidget::IsWordSeparator(wchar_t character) const
{
    return character == L' ' || Classes().IsPunctuation(character);
}

bool CEditWidget::OnChar(wchar_t character, int, int, bool)
{
    // Returns false, leaving the character unhandled, when it is refused or the text is full.
    if (!Accepts(character)) return false;
    if (HasSelection()) {
        // The limit is checked on the length after the erase, before anything changes.
        if (m_Text.size() - size_t(m_SelectionEnd - m_SelectionStart) >= m_MaxChars) return false;
        EraseSelection();
    } else if (m_Text.size() >= m_MaxChars) {
        return false;
    }
    m_Text.insert(size_t(m_CaretPos), 1, character);
    // Collapses onto the spot after the new character; SelectText moves the caret there because it
    // sits on neither end.
    SelectText(m_CaretPos + 1, m_CaretPos + 1);
    SetText(std::wstring(m_Text));
    SetCaretPos(m_CaretPos, true);
    return true;
}

std::wstring CEditWidget::FilterPaste(const std::wstring& text) const
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // CRLF and a lone CR both become one newline: "a\r\nb" becomes "ab" in a single-line edit
        // and "a\nb" in a multi-line one.
        if (c == L'\r') {
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            c = L'\n';
        }
        if (c == L'\n') {
            if (m_MultiLine) out.push_back(c);
            continue;
        }
        // Unlike typing, Accepts is not used, so pasted characters need no glyph in the font.
        if (IsControl(c) || !IsCodePoint(c)) continue;
        out.push_back(c);
    }
    return out;
}

void CEditWidget::Paste()
{
    std::wstring clipboard;
    if (!platform::GetClipboardText(clipboard)) return;
    std::wstring inserted = FilterPaste(clipboard);
    // Nothing to insert keeps the text and the selection as they are.
    if (inserted.empty()) return;
    size_t room = 0;
    if (HasSelection()) {
        // The room counts the length after the erase: a limit of 10 and a 9-character text with 4
        // selected leave room for 5.
        room = m_MaxChars - std::min<size_t>(m_MaxChars, m_Text.size() - size_t(m_SelectionEnd - m_SelectionStart));
        EraseSelection();
    } else {
        if (m_Text.size() >= m_MaxChars) return;
        room = m_MaxChars - m_Text.size();
    }
    if (inserted.size() > room) {
        // The warning reports the length the paste would have reached; it logs only when the limit
        // is the ceiling.
        WarnCut(m_Text.size() + inserted.size(), m_MaxChars);
        inserted.resize(room);
    }
    const int start = m_CaretPos;
    m_Text.insert(size_t(start), inserted);
    m_CaretPos = start;
    CollapseSelection();
    // SetText runs with the caret at the insert's start, then the caret moves past the inserted
    // text.
    SetText(std::wstring(m_Text));
    SetCaretPos(start + int(inserted.size()), true);
    CollapseSelection();
}

void CEditWidget::MoveCaretVertically(bool up)
{
    misc::Rect<int> rect;
    bool rightEdge = false;
    if (!MeasureCaretChar(m_CaretPos, rect, rightEdge)) rect = misc::Rect<int>();
    const int pixHeight = m_Font.Get() ? m_Font.Get()->PixHeight : 0;
    const int lineSpacing = m_Font.Get() ? m_Font.Get()->LineSpacing : 0;
    if (up) {
        // Aims at the middle of the line above: with a height of 16, spacing 4 and the caret's
        // line at y 40, it tests y 28, inside the line at 20..36. A miss sends the caret to 0.
        SetCaretPos(GetCaretPosAt({rect.X + rect.Width / 2, rect.Y - pixHeight / 2 - lineSpacing}), true);
        return;
    }
    misc::Rect<int> last;
    if (!CharRect(std::max(0, int(m_Text.size()) - 1), last)) last = misc::Rect<int>();
    // On the last line Down goes to the end of the text.
    if (last.Y == rect.Y) {
        SetCaretPos(int(m_Text.size()), true);
        return;
    }
    // Aims at the middle of the line below: with the same numbers, y 68 inside the line at 60..76.
    SetCaretPos(GetCaretPosAt({rect.X + rect.Width / 2, rect.Y + pixHeight + pixHeight / 2 + lineSpacing}), true);
}

bool CEditWidget::OnKeyDown(int virtualKey, int modifiers, int, bool)
{
    const bool control = (modifiers & ControlPressed) != 0;
    const int length = int(m_Text.size());
    switch (virtualKey) {
        case kKeyLeft:
        case kKeyRight:
        case kKeyUp:
        case kKeyDown:
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeyHome:
        case kKeyEnd: {
            // Home and End on an empty text stay unhandled.
            if ((virtualKey == kKeyHome || virtualKey == kKeyEnd) && m_Text.empty()) return false;
            // A missing selection is first collapsed onto the caret, so the Shift logic has an
            // anchor.
            if (!HasSelection()) CollapseSelection();
            const bool caretWasAtStart = m_CaretPos == m_SelectionStart;
            switch (virtualKey) {
                case kKeyLeft: SetCaretPos(m_CaretPos - 1, true); break;
                case kKeyRight: SetCaretPos(m_CaretPos + 1, true); break;
                case kKeyUp: MoveCaretVertically(true); break;
                case kKeyDown: MoveCaretVertically(false); break;
                // Page Up and Page Down jump to the very start and end of the text.
                case kKeyPageUp: SetCaretPos(0, true); break;
                case kKeyPageDown: SetCaretPos(length, true); break;
                case kKeyHome: {
                    // Down to index 0: a newline there starts the line at 1.
                    int target = 0;
                    for (int i = m_CaretPos - 1; i >= 0; --i)
                        if (m_Text[size_t(i)] == L'\n') {
                            target = i + 1;
                            break;
                        }
                    SetCaretPos(target, true);
                    break;
                }
                default: {
                    // End stops before the next newline, or at the text's end on the last line.
                    const size_t end = m_Text.find(L'\n', size_t(m_CaretPos));
                    SetCaretPos(end == std::wstring::npos ? length : int(end), true);
                    break;
                }
            }
            ApplyShiftSelection(caretWasAtStart, modifiers);
            return true;
        }
        case kKeyBack:
            if (HasSelection()) {
                EraseSelection();
            } else {
                // Nothing to erase: the key counts as handled, but SetText is not called, so no
                // "text_changed".
                if (m_CaretPos == 0 || m_Text.empty()) return true;
                int from = m_CaretPos - 1;
                if (control) {
                    from = 0;
                    // Ctrl+Back erases from the nearest separator before the caret, that separator
                    // included: "ab cd" with the caret at 5 finds the space at 2 and leaves "ab".
                    // Index 0 is not checked, so without a separator everything up to the caret
                    // goes.
                    for (int i = m_CaretPos - 1; i > 0; --i)
                        if (IsWordSeparator(m_Text[size_t(i)])) {
                            from = i;
                            break;
                        }
                }
                m_Text.erase(size_t(from), size_t(m_CaretPos - from));
                m_CaretPos = from;
                CollapseSelection();
            }
            SetText(std::wstring(m_Text));
            return true;
        case kKeyDelete:
            if (HasSelection()) {
                // Delete over a selection copies it to the clipboard before erasing it.
                platform::SetClipboardText(
                    m_Text.substr(size_t(m_SelectionStart), size_t(m_SelectionEnd - m_SelectionStart)));
                EraseSelection();
            } else {
                if (m_CaretPos >= length) return true;
                int to = m_CaretPos + 1;
                if (control) {
                    to = length;
                    // Ctrl+Delete erases up to the next separator after the character at the
                    // caret: "ab cd ef" with the caret at 2 erases " cd", keeping " ef".
                    for (int i = m_CaretPos + 1; i < length; ++i)
                        if (IsWordSeparator(m_Text[size_t(i)])) {
                            to = i;
                            break;
                        }
                }
                m_Text.erase(size_t(m_CaretPos), size_t(to - m_CaretPos));
                CollapseSelection();
            }
            SetText(std::wstring(m_Text));
            return true;
        case kKeyReturn:
            if (m_MultiLine) {
                OnChar(L'\n', modifiers, 0, false);
                return true;
            }
            // The key goes on, to the window's default button. The edit keeps
            // the keys: a dialog that stays open (its default button refusing
            // the text) is typed on at once.
            return false;
        default: break;
    }
    // The shortcuts below need Ctrl; other unhandled keys go on.
    if (!control) return false;
    switch (virtualKey) {
        case 'A':
            // Selects everything and places the caret at the end; an empty text is left as it is.
            if (!m_Text.empty()) {
                m_SelectionStart = 0;
                m_SelectionEnd = length;
                SetCaretPos(length, true);
            }
            return true;
        case 'C':
            // Without a selection the whole text is copied.
            platform::SetClipboardText(
                HasSelection() ? m_Text.substr(size_t(m_SelectionStart), size_t(m_SelectionEnd - m_SelectionStart))
                               : m_Text);
            return true;
        case 'X':
            if (HasSelection()) {
                platform::SetClipboardText(
                    m_Text.substr(size_t(m_SelectionStart), size_t(m_SelectionEnd - m_SelectionStart)));
                EraseSelection();
            } else {
                // Without a selection Ctrl+X cuts the whole text.
                platform::SetClipboardText(m_Text);
                m_Text.clear();
                m_CaretPos = 0;
                CollapseSelection();
            }
            SetText(std::wstring(m_Text));
            return true;
        case 'V': Paste(); return true;
        case 'Z': Undo(); return true;
        case 'Y': Redo(); return true;
        default: return false;
    }
}

bool CEditWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // The base gets the event first; a broadcast press is not taken as a click on the edit.
    if (CWidget::OnMouseDown(pos, button, modifiers, broadcast)) return true;
    if (broadcast) return false;
    if (!IsFocused()) {
        if (CBaseWidget* parent = GetParentWidget()) parent->SetChildFocused(this);
    }
    m_MouseSelecting = true;
    if (!HasSelection()) CollapseSelection();
    const bool caretWasAtStart = m_CaretPos == m_SelectionStart;
    // Uses the nearest line, so clicks in the insets or between lines still place the caret.
    SetCaretPos(CaretPosAt(pos, true), true);
    ApplyShiftSelection(caretWasAtStart, modifiers);
    return true;
}

bool CEditWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    if (CWidget::OnMouseMove(pos, modifiers, broadcast)) return true;
    // The text cursor is set only for moves aimed at the edit itself; false lets other widgets see
    // the move too.
    if (!broadcast) CCursor::Instance().SetCursor(CCursor::CursorText);
    if (m_MouseSelecting) {
        const bool caretWasAtStart = m_CaretPos == m_SelectionStart;
        SetCaretPos(CaretPosAt(pos, true), true);
        // The selection grows from the end the caret was not on, as in ApplyShiftSelection.
        if (caretWasAtStart) SelectText(m_CaretPos, m_SelectionEnd);
        else SelectText(m_SelectionStart, m_CaretPos);
    }
    return false;
}

bool CEditWidget::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    if (CWidget::OnMouseUp(pos, button, modifiers, broadcast)) return true;
    // Any mouse-up the base does not consume, broadcast ones included, ends the drag.
    m_MouseSelecting = false;
    return false;
}

void CEditWidget::SetFocused(bool focused)
{
    CWidget::SetFocused(focused);
    ShowCaret();
    // Losing focus ends a drag and drops the selection; the parent is told of both gains and
    // losses.
    if (!focused) {
        m_MouseSelecting = false;
        CollapseSelection();
    }
    if (CBaseWidget* parent = GetParentWidget()) parent->OnChildAction(focused ? L"got_focus" : L"lost_focus", this);
}

void CEditWidget::OnChildAction(const std::wstring& action, CWidget* sender)
{
    CWidget::OnChildAction(action, sender);
    // A bar moved by the user re-places the caret without scrolling it into view, which would push
    // the bar back.
    if (action == L"value_changed" && sender &&
        (sender == m_HorizontalScroll.get() || sender == m_VerticalScroll.get()))
        SetCaretPos(m_CaretPos, false);
}

void CEditWidget::DoDraw(graphics::CRenderer& renderer)
{
    // Without a font nothing is drawn, not even the children.
    if (!m_Font.Get()) return;
    renderer.SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(0, 0, m_Size.X, m_Size.Y)));
    // The children (back image, caret, bars) are clipped to the widget; the text afterwards to the
    // unscrolled text area.
    CWidget::DoDraw(renderer);
    const misc::Rect<int> area = GetTextRect();
    renderer.SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(
        m_Insets.Left, m_Insets.Top, m_Insets.Left + float(area.Width), m_Insets.Top + float(area.Height))));
    // Only the lines that reach into the text area are laid out: the others
    // would make quads the clip throws away.
    size_t from = 0, to = m_Text.size();
    misc::Rect<int> box = area;
    VisibleLines(area, from, to, box);
    // An empty text draws nothing; a length of 0 would mean "up to the terminator".
    if (from >= to) return;
    int selectionStart = -1, selectionEnd = -1;
    // Selection indices are relative to from and the end is inclusive: a selection of 10..15 drawn
    // from 8 becomes 2..6, and a start before from becomes 0.
    if (IsFocused() && HasSelection() && m_SelectionEnd > int(from) && m_SelectionStart < int(to)) {
        selectionStart = std::max(m_SelectionStart - int(from), 0);
        selectionEnd = m_SelectionEnd - 1 - int(from);
    }
    // Without a selected range the selection colour stays out: the layout then skips the selection walk.
    const graphics::Color none(0, 0, 0, 0);
    renderer.RenderText(m_Font.Get(), LayoutText() + from, box, GetTextFlags(), unsigned(to - from),
                        m_Colors[EditColorText], none, m_Colors[EditColorSelectedText],
                        selectionStart < 0 ? none : m_Colors[EditColorSelection], selectionStart, selectionEnd);
}

void CEditWidget::VisibleLines(const misc::Rect<int>& area, size_t& from, size_t& to, misc::Rect<int>& box) const
{
    // Lines start at fixed steps only when they hang from the top.
    if (m_VerticalAlignment != CTextRender::TextRenderTop) return;
    // Wide: the insets, the scroll position and the font's metrics come from outside.
    const int64_t step = int64_t(m_Font.Get()->PixHeight) + m_Font.Get()->LineSpacing;
    const int64_t lineHeight = int64_t(m_Font.Get()->PixHeight) + m_Font.Get()->GetPadding().Top + m_Font.Get()->GetPadding().Bottom;
    if (step <= 0) return;
    const int64_t top = misc::TruncateToInt(m_Insets.Top);
    const int64_t above = top - area.Y - lineHeight;
    const int64_t first = above < 0 ? 0 : above / step + 1;
    const int64_t below = top + area.Height - area.Y;
    const int64_t last = below <= 0 ? 0 : (below + step - 1) / step;
    size_t index = 0;
    int64_t line = 0;
    for (; line < first && index < m_Text.size(); ++line) {
        const size_t newline = m_Text.find(L'\n', index);
        index = newline == std::wstring::npos ? m_Text.size() : newline + 1;
    }
    from = index;
    for (; line < last && index < m_Text.size(); ++line) {
        const size_t newline = m_Text.find(L'\n', index);
        index = newline == std::wstring::npos ? m_Text.size() : newline + 1;
    }
    to = std::max(from, index);
    // The box moves down by the skipped lines, so the first drawn line lands where it would have
    // in the full layout.
    box.Y = misc::SaturateToInt(area.Y + first * step);
    box.Height = misc::SaturateToInt(std::max<int64_t>(0, area.Height - first * step));
}

void CEditWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    // When the load path is refused, the widget keeps its current state.
    if (path.IsRefused()) return;
    CWidget::Load(element, templates);
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"edit_template");
    try {
        core::CApplicationBase* app = core::GetApplication();
        core::CResourceManager* resources = app ? app->GetResourceManager() : nullptr;
        const std::wstring& fontId = style->GetValue(L"font");
        m_Font = resources && !fontId.empty() ? resources->GetFont(fontId) : nullptr;

        const std::wstring& text = element.GetValue(L"text");
        // max_chars is applied before the text, yet the text is cut only to the ceiling here.
        if (element.IsValue(L"max_chars")) SetMaxChars(ParseMaxChars(element));
        // Assigned as it is: a lower "max_chars" cuts it at the next SetText.
        WarnCut(text.size(), kMaxCharsCeiling);
        m_Text.assign(text, 0, kMaxCharsCeiling);
        // Without the key, the current mode is set again so the vertical alignment matches it.
        if (element.IsValue(L"multiline")) SetMultiLine(element.GetValue(L"multiline") == L"true");
        else SetMultiLine(m_MultiLine);

        const std::wstring& justification = style->GetValue(L"justification");
        // An unknown justification keeps the current alignment.
        if (justification == L"left") m_HorizontalAlignment = CTextRender::TextRenderLeft;
        else if (justification == L"right") m_HorizontalAlignment = CTextRender::TextRenderRight;
        else if (justification == L"center") m_HorizontalAlignment = CTextRender::TextRenderHCenter;

        const wchar_t* const colorKeys[] = {L"color_text", L"color_selected_text", L"color_selection"};
        for (int i = 0; i < 3; ++i) {
            // Each colour starts as transparent black before its key is read.
            graphics::Color color(0, 0, 0, 0);
            style->GetColor(colorKeys[i], color);
            m_Colors[i] = color;
        }

        const core::SettingsGroupPtr insets = style->GetChild(L"insets");
        m_Insets = ReadInsets(*insets, m_Insets);
    } catch (const core::BadCast& e) {
        // Conversion errors from any of the reads above are rethrown with this element's path and
        // the widget.
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }

    // The children are rebuilt from the style: the old images and bars come out, and the own
    // scroll goes back to 0.
    RemoveWidget(m_BackImage);
    RemoveWidget(m_CaretImage);
    if (m_HorizontalScroll) RemoveWidget(m_HorizontalScroll.get());
    if (m_VerticalScroll) RemoveWidget(m_VerticalScroll.get());
    m_HorizontalScroll.reset();
    m_VerticalScroll.reset();
    m_OwnScroll = misc::Vector<float>();
    m_CaretImage = new CImageWidget(style->GetValue(L"cursor_image"), std::wstring(), 0, 0);
    m_BackImage = new CImageWidget(style->GetValue(L"back_image"), std::wstring(), 0, 0);

    // Sized before the back image, so the image gets the grown size.
    SizeToContent();
    m_BackImage->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_BackImage->SetSize(m_Size.X, m_Size.Y);
    m_BackImage->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    AddWidget(m_BackImage);
    AddWidget(m_CaretImage);

    // A bar exists only when the element asks for it; it is created blank, then loaded from the
    // style's child group.
    if (element.GetValue(L"horz_scroll") == L"true") {
        m_HorizontalScroll = new CScrollWidget(graphics::CImage(), graphics::CImage(), graphics::CImage(),
                                               graphics::CImage(), false, std::wstring(), 0, 0);
        m_HorizontalScroll->Load(*style->GetChild(L"horizontal_scroll"), templates);
    }
    if (element.GetValue(L"vert_scroll") == L"true") {
        m_VerticalScroll = new CScrollWidget(graphics::CImage(), graphics::CImage(), graphics::CImage(),
                                             graphics::CImage(), true, std::wstring(), 0, 0);
        m_VerticalScroll->Load(*style->GetChild(L"vertical_scroll"), templates);
    }
    // Both thicknesses are taken first, so each bar stops short of the other: the horizontal bar
    // is the edit's width minus the vertical bar's width.
    const float barWidth = m_VerticalScroll ? m_VerticalScroll->GetSize().X : 0.0f;
    const float barHeight = m_HorizontalScroll ? m_HorizontalScroll->GetSize().Y : 0.0f;
    if (m_HorizontalScroll) {
        CScrollWidget& bar = *m_HorizontalScroll;
        bar.SetValue(0);
        bar.SetButtonStep(20);
        bar.SetAnchors(AnchorLeft | AnchorRight | AnchorBottom);
        bar.SetOffset(0, m_Size.Y - barHeight);
        bar.SetSize(m_Size.X - barWidth, barHeight);
        AddWidget(m_HorizontalScroll);
    }
    if (m_VerticalScroll) {
        CScrollWidget& bar = *m_VerticalScroll;
        bar.SetValue(0);
        bar.SetButtonStep(20);
        bar.SetAnchors(AnchorRight | AnchorTop | AnchorBottom);
        bar.SetOffset(m_Size.X - barWidth, 0);
        bar.SetSize(barWidth, m_Size.Y - barHeight);
        AddWidget(m_VerticalScroll);
    }
    // Starts with the caret at the text's start, scrolled into view.
    SetCaretPos(0, true);
}

}  // namespace vorn::gui
