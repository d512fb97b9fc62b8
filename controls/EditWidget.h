#pragma once
#include <boost/intrusive_ptr.hpp>
#include <deque>
#include <string>

#include "core/LifeLink.h"
#include "core/Rect.h"
#include "graphics/Color.h"
#include "graphics/Image.h"
#include "gui/ImageWidget.h"
#include "gui/Insets.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CFont;
}

namespace vorn::gui {

class CScrollWidget;

// A text-entry control: one or several lines of text in a bitmap font, a
// caret image, a selection, keyboard editing with word steps, the clipboard,
// an undo history of whole texts and optional scroll bars. The text scrolls
// to keep the caret in view, by its scroll bars or, without one, by itself.
// Text is counted in code points (one wchar_t each); an edit never holds
// more than kMaxCharsCeiling.
class CEditWidget : public CWidget {
public:
    enum EditColors { EditColorText = 0, EditColorSelectedText = 1, EditColorSelection = 2 };

    // Bounds the history's texts and the layout's work per frame.
    static constexpr unsigned kMaxCharsCeiling = 65536;
    static constexpr unsigned kHistoryLimit = 40;

    CEditWidget();
    CEditWidget(const graphics::CImage& backImage, const graphics::CImage& caretImage, const std::wstring& text,
                const graphics::CFont* font, const Insets<float>& insets, const std::wstring& id, unsigned layer,
                int broadcastMask);
    ~CEditWidget() override;

    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    bool OnChar(wchar_t character, int modifiers, int keyData, bool broadcast) override;
    bool OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // Style ("font", colours, "justification", "insets", images, scroll bar
    // templates) from the "edit_template", content ("text", "max_chars",
    // "multiline", "horz_scroll", "vert_scroll") from the element.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoDraw(graphics::CRenderer& renderer) override;
    void SetFocused(bool focused) override;
    // Sends "text_changed" to the parent.
    virtual void OnTextChanged();

    // Index 0, 1 or 2 (EditColors); any other index is ignored.
    void SetEditColors(int index, const graphics::Color& color);
    const graphics::Color& GetEditColor(EditColors index) const { return m_Colors[index]; }
    // Clamps both ends to the text, orders them and moves the caret to the
    // larger end unless it already is at one of them.
    void SelectText(int from, int to);
    int GetSelectionStart() const { return m_SelectionStart; }
    int GetSelectionEnd() const { return m_SelectionEnd; }
    // Cuts the text to the limit, records it in the history and always sends
    // "text_changed".
    void SetText(const std::wstring& text);
    const std::wstring& GetText() const { return m_Text; }
    // Left (-1), centre (0) or right (1); other values change nothing.
    void SetTextJustification(int horizontal);
    // 0, and anything above the ceiling, means the ceiling; the text is cut
    // at the next SetText.
    void SetMaxChars(unsigned maxChars);
    unsigned GetMaxChars() const { return m_MaxChars; }

    const graphics::CFont* GetFont() const { return m_Font.Get(); }
    void SetFont(const graphics::CFont* font);
    bool IsMultiLine() const { return m_MultiLine; }
    void SetMultiLine(bool multiLine);
    unsigned GetTextFlags() const { return m_HorizontalAlignment | m_VerticalAlignment; }

    int GetCaretPos() const { return m_CaretPos; }
    // Clamps the position to the text and puts the caret image there,
    // scrolling it into view when asked.
    void SetCaretPos(int position, bool scrollIntoView);
    // The caret position nearest to a point in the edit's coordinates; 0 for
    // a point off the text's lines.
    int GetCaretPosAt(const misc::Vector<int>& point);
    // The text's box in the edit's coordinates: the insets less the scroll
    // bars, moved by the scroll values.
    misc::Rect<int> GetTextRect() const;

    size_t GetHistorySize() const { return m_History.size(); }
    unsigned GetHistoryIndex() const { return m_HistoryIndex; }
    CImageWidget* GetCaretWidget() const { return m_CaretImage.get(); }
    CImageWidget* GetBackWidget() const { return m_BackImage.get(); }
    CScrollWidget* GetHorizontalScroll() const { return m_HorizontalScroll.get(); }
    CScrollWidget* GetVerticalScroll() const { return m_VerticalScroll.get(); }

private:
    void SizeToContent();
    void Record(const std::wstring& text);
    void Undo();
    void Redo();
    void UpdateScrollRanges();
    // How far the text is scrolled along an axis: the scroll bar's value, or
    // the edit's own scroll where the axis has no bar.
    float GetScrollValue(bool horizontal) const;
    // Where the axis has no bar, the edit scrolls the text itself: sideways
    // always, downwards when the lines hang from the top.
    bool ScrollsItself(bool horizontal) const;
    void SetScrollValue(bool horizontal, float value);
    // Scrolls an axis so that a character from lead to lead + extent, counted
    // from where the text area starts showing, lies within its room.
    void ScrollToShow(bool horizontal, int lead, int extent, int room);
    // Keeps the edit's own scroll within what the text's extent needs.
    void ClampOwnScroll(const misc::Vector<int>& textSize, const misc::Rect<int>& area);
    // The caret shows while the edit has the focus and its place is in view.
    void ShowCaret();
    // The character that places the caret at a position and whether the
    // caret goes to its right edge; false when nothing can be measured.
    bool MeasureCaretChar(int position, misc::Rect<int>& rect, bool& rightEdge);
    bool CharRect(int index, misc::Rect<int>& rect);
    // With nearestLine, a point off the text's lines (in the insets, under a
    // short text, between two lines) counts on the nearest line: where the
    // mouse puts the caret.
    int CaretPosAt(const misc::Vector<int>& point, bool nearestLine);
    bool HasSelection() const { return m_SelectionStart < m_SelectionEnd; }
    void CollapseSelection() { m_SelectionStart = m_SelectionEnd = m_CaretPos; }
    // Moves the caret to the selection start when it is at the end, erases
    // the selection and collapses it; the text is not set.
    void EraseSelection();
    void ApplyShiftSelection(bool caretWasAtStart, int modifiers);
    bool Accepts(wchar_t character) const;
    bool IsWordSeparator(wchar_t character) const;
    std::wstring FilterPaste(const std::wstring& text) const;
    void Paste();
    void MoveCaretVertically(bool up);
    // Logs one warning naming the edit when the ceiling cuts a text.
    void WarnCut(size_t length, size_t limit) const;
    // The text as the layout reads it: a character 0 would end it there.
    const wchar_t* LayoutText();
    // The characters of the lines that reach into the text area, and the box
    // their first line starts at; the whole text where lines are centred.
    void VisibleLines(const misc::Rect<int>& area, size_t& from, size_t& to, misc::Rect<int>& box) const;

    std::deque<std::wstring> m_History;
    unsigned m_HistoryIndex = 0;
    misc::CLifeLink<const graphics::CFont> m_Font;
    std::wstring m_Text;
    std::wstring m_LayoutCopy;
    unsigned m_HorizontalAlignment;
    unsigned m_VerticalAlignment;
    unsigned m_MaxChars = kMaxCharsCeiling;
    graphics::Color m_Colors[3];
    ImageWidgetPtr m_BackImage;
    ImageWidgetPtr m_CaretImage;
    boost::intrusive_ptr<CScrollWidget> m_HorizontalScroll;
    boost::intrusive_ptr<CScrollWidget> m_VerticalScroll;
    bool m_MultiLine = false;
    int m_CaretPos = 0;
    int m_SelectionStart = 0;
    int m_SelectionEnd = 0;
    bool m_MouseSelecting = false;
    misc::Vector<float> m_OwnScroll;
    bool m_CaretInView = true;
};

using EditWidgetPtr = boost::intrusive_ptr<CEditWidget>;

}  // namespace vorn::gui
