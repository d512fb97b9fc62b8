/*
 * Exercises CEditWidget by calling its key, character and mouse handlers directly and reading back
 * text, caret, selection, clipboard, log and drawn vertices. The fixture writes a font in which
 * every glyph is 10 wide and lines are 20 high and 4 apart, so pixel positions follow from
 * character counts, and it empties the clipboard. Make puts each edit into an ActionWindow that
 * records actions. Prepare and Describe turn one notation, | for the caret and [ ] around the
 * selection, into an edit's state and back, so most cases compare one string before and one after.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "controls/EditWidget.h"
#include "controls/ScrollWidget.h"
#include "core/BadCast.h"
#include "core/app/FrameworkPieces.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/Window.h"
#include "platform/system/Text.h"
#include "platform/window/Clipboard.h"
#include "tests/gui/WidgetFixture.h"

using namespace vorn;
using gui::CEditWidget;
using gui::EditWidgetPtr;

namespace {

// Modifier flags in the form OnKeyDown and OnMouseDown take them.
constexpr int kShift = gui::CBaseWidget::ShiftPressed;
constexpr int kCtrl = gui::CBaseWidget::ControlPressed;

// Key codes in the numbering OnKeyDown takes; letter shortcuts are passed as the upper-case
// character, as 'A' with kCtrl for select-all.
enum Keys {
    KeyBack = 8,
    KeyReturn = 13,
    KeyPageUp = 33,
    KeyPageDown = 34,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyDelete = 46,
    KeyF1 = 112,
};

// The edit's text with its caret "|" and its selection "[...]".
std::wstring Describe(const CEditWidget& edit)
{
    const std::wstring& text = edit.GetText();
    const int start = edit.GetSelectionStart(), end = edit.GetSelectionEnd(), caret = edit.GetCaretPos();
    // Without a selection only the caret is marked. With one, the caret shows only where it stands
    // at an end, inside the brackets: "a[b|]c" is selection 1..2 with the caret at 2.
    const bool selected = start < end;
    std::wstring out;
    // i runs to text.size() inclusive so that marks standing after the last character are written.
    for (int i = 0; i <= int(text.size()); ++i) {
        if (selected && i == end) out += caret == i ? L"|]" : L"]";
        if (selected && i == start) out += caret == i ? L"[|" : L"[";
        if (!selected && caret == i) out += L'|';
        if (i < int(text.size())) out += text[size_t(i)];
    }
    return out;
}

// A clipboard that cannot be read, as one holding bytes that are no UTF-8.
struct UnreadableClipboard : platform::ClipboardBackend {
    // Writes report success but keep nothing.
    bool SetText(const std::wstring&) override { return true; }
    // Every read fails, which Clipboard() shows as "(none)" and a paste treats as nothing to
    // insert.
    bool GetText(std::wstring&) override { return false; }
};

// A window that records the actions reaching it; the edit's focus lives in it.
struct ActionWindow : gui::CBaseWindow {
    ActionWindow() : CBaseWindow(L"window") { SetSize(400, 300); }
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        // Each entry reads "<sender id>:<action>", as "e:text_changed" for an edit made by Make.
        actions.push_back(sender->GetId() + L":" + action);
    }
    std::vector<std::wstring> actions;
};

class EditWidget : public test::WidgetTest {
protected:
    EditWidget()
    {
        // Every glyph 10 wide, lines 20 high and 4 apart; no glyph for U+00FC or U+4E2D.
        std::string body = R"(<Font PixHeight="20" LineGap="4" Space="10" Baseline="16"/>)";
        // Glyphs exist for these characters only; typing refuses a character without one, which
        // TypingFiltersCharacters relies on for U+00FC and U+4E2D.
        std::wstring chars = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?-'";
        chars += L"\u00e9\u0416\u0301";
        // wchar_t holds U+1F600 as one unit here, so the emoji counts as a single character.
        chars += wchar_t(0x1F600);
        for (wchar_t c : chars) {
            // The apostrophe goes in as an XML entity; every other character goes in as its UTF-8
            // bytes inside the double-quoted attribute.
            const std::string code = c == L'\'' ? "&apos;" : platform::WideToUtf8(std::wstring(1, c));
            body += "<Char Code=\"" + code + R"(" Rect="0 0 10 19" Width="10"/>)";
        }
        app.WriteFile("fonts/edit.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>" + body + "</data>");
        app.LoadResources(R"(<Resources><font id="u" file="fonts/edit.xml" image="glyphs"/></Resources>)");
        // Registering the framework creators lets WidgetFactory make "edit_widget" in the loading
        // tests.
        core::RegisterFrameworkWidgetCreators();
        // Log lines from loading are dropped, so TakeLog in a test sees only what the test itself
        // causes.
        app.ClearLog();
        // Each test starts from an empty clipboard, which a row's clipboardBefore then replaces.
        platform::SetClipboardText(L"");
    }
    // Drops any clipboard backend a test installed, so none outlives the test.
    ~EditWidget() override { platform::SetClipboardBackend(nullptr); }

    const graphics::CFont* EditFont() { return app.Resources().GetFont(L"u"); }

    // An edit of 200 x 100 without insets in the action window.
    EditWidgetPtr Make(bool multiLine = false, const graphics::CFont* font = nullptr, bool useFont = true)
    {
        // useFont false passes no font at all; a null font with useFont true still means the
        // fixture's font.
        EditWidgetPtr edit(new CEditWidget(graphics::CImage(), graphics::CImage(), L"",
                                           useFont ? (font ? font : EditFont()) : nullptr, gui::Insets<float>(), L"e",
                                           0, 0));
        edit->SetSize(200, 100);
        edit->SetMultiLine(multiLine);
        window->AddWidget(edit);
        return edit;
    }

    // Sets text, caret and selection from the notation of Describe.
    static void Prepare(CEditWidget& edit, const std::wstring& described)
    {
        // Marks are stripped and their positions counted in the text gathered so far: "a[b|]c"
        // gives text "abc", start 1, caret 2, end 2.
        std::wstring text;
        // -1 means no bracket was given.
        int caret = 0, start = -1, end = -1;
        for (wchar_t c : described) {
            if (c == L'|') caret = int(text.size());
            else if (c == L'[') start = int(text.size());
            else if (c == L']') end = int(text.size());
            else text += c;
        }
        edit.SetText(text);
        // The caret is set before the selection because SelectText keeps it at the start only if
        // it already stands there and otherwise moves it to the end, as the SelectText test shows.
        edit.SetCaretPos(caret, true);
        if (start >= 0) edit.SelectText(start, end);
        else edit.SelectText(caret, caret);
    }

    static std::wstring Clipboard()
    {
        std::wstring text;
        // A failed read shows as "(none)", so the tables can tell it from an empty clipboard.
        return platform::GetClipboardText(text) ? text : L"(none)";
    }

    // gtest builds a new fixture for every test, so each starts with a fresh window and no
    // recorded actions.
    boost::intrusive_ptr<ActionWindow> window{new ActionWindow};
};

}  // namespace

TEST_F(EditWidget, KeyTable)
{
    // before and after use Describe's notation; clipboardBefore is set first, clipboardAfter is
    // what the clipboard holds afterwards, and result is OnKeyDown's return.
    struct Case {
        const wchar_t* before;
        int key;
        int modifiers;
        bool multiLine;
        const wchar_t* clipboardBefore;
        const wchar_t* after;
        const wchar_t* clipboardAfter;
        bool result;
    };
    // Up on the first line goes to the start and Down on the last line to the end; Home and End on
    // an empty text return false. Ctrl+Backspace removes the word with the space or punctuation
    // before it, while Ctrl+Delete keeps the space after it. Delete over a selection puts the
    // removed text on the clipboard, Backspace does not. Ctrl+C and Ctrl+X without a selection
    // take the whole text. Letters without Ctrl and unknown Ctrl shortcuts return false.
    const Case cases[] = {
        {L"ab|c", KeyLeft, 0, false, L"", L"a|bc", L"", true},
        {L"|abc", KeyLeft, 0, false, L"", L"|abc", L"", true},
        {L"ab|c", KeyRight, 0, false, L"", L"abc|", L"", true},
        {L"abc|", KeyRight, 0, false, L"", L"abc|", L"", true},
        {L"ab|c", KeyLeft, kShift, false, L"", L"a[|b]c", L"", true},
        {L"a[|b]c", KeyLeft, kShift, false, L"", L"[|ab]c", L"", true},
        {L"a[b|]c", KeyLeft, kShift, false, L"", L"a|bc", L"", true},
        {L"a[|b]c", KeyRight, kShift, false, L"", L"ab|c", L"", true},
        {L"a[b|]c", KeyRight, 0, false, L"", L"abc|", L"", true},
        {L"ab|c", KeyPageUp, 0, false, L"", L"|abc", L"", true},
        {L"ab|c", KeyPageDown, 0, false, L"", L"abc|", L"", true},
        {L"ab|c", KeyPageUp, kShift, false, L"", L"[|ab]c", L"", true},
        {L"a|bc", KeyPageDown, kShift, false, L"", L"a[bc|]", L"", true},
        {L"ab|c", KeyHome, 0, false, L"", L"|abc", L"", true},
        {L"ab\ncd|", KeyHome, 0, true, L"", L"ab\n|cd", L"", true},
        {L"ab\ncd|", KeyHome, kShift, true, L"", L"ab\n[|cd]", L"", true},
        {L"\nab|c", KeyHome, 0, true, L"", L"\n|abc", L"", true},
        {L"|", KeyHome, 0, false, L"", L"|", L"", false},
        {L"a|b\ncd", KeyEnd, 0, true, L"", L"ab|\ncd", L"", true},
        {L"ab\nc|d", KeyEnd, 0, true, L"", L"ab\ncd|", L"", true},
        {L"|", KeyEnd, 0, false, L"", L"|", L"", false},
        {L"ab\ncd|", KeyUp, 0, true, L"", L"ab|\ncd", L"", true},
        {L"ab\nc|d", KeyUp, 0, true, L"", L"a|b\ncd", L"", true},
        {L"a|b", KeyUp, 0, true, L"", L"|ab", L"", true},
        {L"a|b\ncd", KeyDown, 0, true, L"", L"ab\nc|d", L"", true},
        {L"ab\nc|d", KeyDown, 0, true, L"", L"ab\ncd|", L"", true},
        {L"a|b\ncd", KeyDown, kShift, true, L"", L"a[b\nc|]d", L"", true},
        {L"ab|c", KeyBack, 0, false, L"", L"a|c", L"", true},
        {L"|abc", KeyBack, 0, false, L"", L"|abc", L"", true},
        {L"a[bc|]", KeyBack, 0, false, L"x", L"a|", L"x", true},
        {L"[|ab]c", KeyBack, 0, false, L"x", L"|c", L"x", true},
        {L"one two|", KeyBack, kCtrl, false, L"", L"one|", L"", true},
        {L"one.two|", KeyBack, kCtrl, false, L"", L"one|", L"", true},
        {L"onetwo|", KeyBack, kCtrl, false, L"", L"|", L"", true},
        {L"a|bc", KeyDelete, 0, false, L"", L"a|c", L"", true},
        {L"abc|", KeyDelete, 0, false, L"", L"abc|", L"", true},
        {L"a[bc|]", KeyDelete, 0, false, L"x", L"a|", L"bc", true},
        {L"|one two", KeyDelete, kCtrl, false, L"", L"| two", L"", true},
        {L"|onetwo", KeyDelete, kCtrl, false, L"", L"|", L"", true},
        {L"ab|", KeyReturn, 0, true, L"", L"ab\n|", L"", true},
        {L"ab|c", 'A', kCtrl, false, L"", L"[abc|]", L"", true},
        {L"|", 'A', kCtrl, false, L"", L"|", L"", true},
        {L"a[bc|]", 'C', kCtrl, false, L"", L"a[bc|]", L"bc", true},
        {L"ab|c", 'C', kCtrl, false, L"", L"ab|c", L"abc", true},
        {L"a[bc|]d", 'X', kCtrl, false, L"", L"a|d", L"bc", true},
        {L"ab|c", 'X', kCtrl, false, L"", L"|", L"abc", true},
        {L"a|b", 'V', kCtrl, false, L"xy", L"axy|b", L"xy", true},
        {L"a[bc|]d", 'V', kCtrl, false, L"xy", L"axy|d", L"xy", true},
        {L"a[|bc]d", 'V', kCtrl, false, L"xy", L"axy|d", L"xy", true},
        {L"ab|c", 'A', 0, false, L"", L"ab|c", L"", false},
        {L"ab|c", 'V', 0, false, L"xy", L"ab|c", L"xy", false},
        {L"ab|c", 'Z', 0, false, L"", L"ab|c", L"", false},
        {L"ab|c", 'Q', kCtrl, false, L"", L"ab|c", L"", false},
        {L"ab|c", KeyF1, 0, false, L"", L"ab|c", L"", false},
    };
    // Shift+Left from the caret end of "a[b|]c" shrinks the selection to nothing, and Right
    // without Shift moves one on from the caret. Each row gets a new edit, removed at the end, so
    // nothing carries over between rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.before) + " key " + std::to_string(c.key) + " modifiers " +
                     std::to_string(c.modifiers));
        EditWidgetPtr edit = Make(c.multiLine);
        Prepare(*edit, c.before);
        platform::SetClipboardText(c.clipboardBefore);
        EXPECT_EQ(edit->OnKeyDown(c.key, c.modifiers, 0, false), c.result);
        EXPECT_EQ(Describe(*edit), c.after);
        EXPECT_EQ(Clipboard(), c.clipboardAfter);
        window->RemoveWidget(edit);
    }
}

TEST_F(EditWidget, TypingFiltersCharacters)
{
    struct Case {
        wchar_t c;
        bool multiLine;
        bool accepted;
    };
    // Refused: a line break on a single line, carriage return even on several, tab, backspace 8,
    // escape 27, other C0 and C1 controls, DEL, a lone surrogate, character 0 and characters
    // without a glyph. A combining accent on its own and the emoji are accepted.
    const Case cases[] = {
        {L'a', false, true},    {L'7', false, true},
        {L'.', false, true},    {L' ', false, true},
        {0x00E9, false, true},  {0x0416, false, true},
        {0x0301, false, true},  {wchar_t(0x1F600), false, true},
        {L'\n', true, true},    {L'\n', false, false},
        {L'\r', true, false},   {L'\t', false, false},
        {8, false, false},      {27, false, false},
        {1, false, false},      {0x7F, false, false},
        {0x85, false, false},   {wchar_t(0xD83D), false, false},
        {0x00FC, false, false}, {0x4E2D, false, false},
        {0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(unsigned(c.c)));
        EditWidgetPtr edit = Make(c.multiLine);
        EXPECT_EQ(edit->OnChar(c.c, 0, 0, false), c.accepted);
        EXPECT_EQ(edit->GetText(), c.accepted ? std::wstring(1, c.c) : L"");
        EXPECT_EQ(edit->GetCaretPos(), c.accepted ? 1 : 0);
        window->RemoveWidget(edit);
    }
}

TEST_F(EditWidget, WithoutAFontEveryClassifiedCharacterIsAcceptedAndMeasuringSeesNothing)
{
    // Without a font even characters lacking a glyph in the fixture's font are taken, while layout
    // finds nothing: any point maps to 0, Up goes to the start, Down to the end (5), and nothing
    // is drawn.
    EditWidgetPtr edit = Make(true, nullptr, false);
    for (wchar_t c : {L'a', wchar_t(0x00FC), wchar_t(0x4E2D), L'\n', L'b'}) EXPECT_TRUE(edit->OnChar(c, 0, 0, false));
    EXPECT_EQ(edit->GetText(), L"a\u00fc\u4e2d\nb");
    EXPECT_EQ(edit->GetCaretPosAt({30, 30}), 0);
    EXPECT_TRUE(edit->OnKeyDown(KeyUp, 0, 0, false));
    EXPECT_EQ(edit->GetCaretPos(), 0);
    EXPECT_TRUE(edit->OnKeyDown(KeyDown, 0, 0, false));
    EXPECT_EQ(edit->GetCaretPos(), 5);
    EXPECT_EQ(Drawn(*edit), "nothing");
}

TEST_F(EditWidget, MaxChars)
{
    EditWidgetPtr edit = Make();
    edit->SetMaxChars(5);
    Prepare(*edit, L"abcde|");
    // Five characters at a limit of five: typing is refused and returns false.
    EXPECT_FALSE(edit->OnChar(L'x', 0, 0, false));
    EXPECT_EQ(Describe(*edit), L"abcde|");
    // Over a selection the limit counts the length after the erase.
    Prepare(*edit, L"[abcde|]");
    EXPECT_TRUE(edit->OnChar(L'x', 0, 0, false));
    EXPECT_EQ(Describe(*edit), L"x|");
    // A selection too short to make room keeps everything as it was.
    Prepare(*edit, L"abcd|");
    // The text is set under a limit of 4, and then the limit drops to 2 without cutting it. Typing
    // over "bc" would leave 4 - 2 + 1 = 3 characters, above 2.
    edit->SetMaxChars(4);
    Prepare(*edit, L"a[bc|]d");
    edit->SetMaxChars(2);
    EXPECT_FALSE(edit->OnChar(L'x', 0, 0, false));
    EXPECT_EQ(Describe(*edit), L"a[bc|]d");

    edit->SetMaxChars(4);
    Prepare(*edit, L"ab|");
    platform::SetClipboardText(L"12345");
    // The clipboard holds five characters but only 4 - 2 = 2 fit, so the paste is cut to "12".
    EXPECT_TRUE(edit->OnKeyDown('V', kCtrl, 0, false));
    EXPECT_EQ(Describe(*edit), L"ab12|");
    // At the limit without a selection a paste does nothing; text after the caret is never pushed out.
    Prepare(*edit, L"ab|cd");
    EXPECT_TRUE(edit->OnKeyDown('V', kCtrl, 0, false));
    EXPECT_EQ(Describe(*edit), L"ab|cd");
    edit->SetMaxChars(5);
    Prepare(*edit, L"ab|cd");
    // With one place free only "1" goes in, before "cd".
    EXPECT_TRUE(edit->OnKeyDown('V', kCtrl, 0, false));
    EXPECT_EQ(Describe(*edit), L"ab1|cd");

    // SetMaxChars does not cut until the next SetText.
    edit->SetMaxChars(2);
    EXPECT_EQ(edit->GetText(), L"ab1cd");
    edit->SetText(L"wxyz");
    EXPECT_EQ(edit->GetText(), L"wx");
    // None of these cuts by the edit's own limit writes to the log.
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EditWidget, MaxCharsZeroAndLargerLimitsMeanTheCeiling)
{
    EditWidgetPtr edit = Make();
    // 0 and anything above 65536 are stored as the ceiling. 65536 itself, the length the ceiling
    // cuts to in TheCeilingCutsLongTextsWithOneWarning, is kept as given.
    for (unsigned limit : {0u, 65537u, 4000000000u}) {
        edit->SetMaxChars(limit);
        EXPECT_EQ(edit->GetMaxChars(), CEditWidget::kMaxCharsCeiling) << limit;
    }
    edit->SetMaxChars(65536);
    EXPECT_EQ(edit->GetMaxChars(), 65536u);
}

TEST_F(EditWidget, History)
{
    EditWidgetPtr edit = Make();
    edit->OnChar(L'a', 0, 0, false);
    edit->OnChar(L'b', 0, 0, false);
    // History keeps the text after each change, not the empty one before the first. Undo from "ab"
    // gives "a", and a second undo finds nothing older, keeps "a" and still returns true.
    EXPECT_TRUE(edit->OnKeyDown('Z', kCtrl, 0, false));
    EXPECT_EQ(edit->GetText(), L"a");
    EXPECT_TRUE(edit->OnKeyDown('Z', kCtrl, 0, false));
    EXPECT_EQ(edit->GetText(), L"a");
    EXPECT_TRUE(edit->OnKeyDown('Y', kCtrl, 0, false));
    EXPECT_EQ(edit->GetText(), L"ab");
    EXPECT_TRUE(edit->OnKeyDown('Z', kCtrl, 0, false));
    // Typing after an undo drops the redo entry: "ac" replaces "ab", so redo changes nothing and
    // undo returns to "a".
    edit->OnChar(L'c', 0, 0, false);
    EXPECT_EQ(edit->GetText(), L"ac");
    EXPECT_TRUE(edit->OnKeyDown('Y', kCtrl, 0, false));
    EXPECT_EQ(edit->GetText(), L"ac");
    EXPECT_TRUE(edit->OnKeyDown('Z', kCtrl, 0, false));
    EXPECT_EQ(edit->GetText(), L"a");
}

TEST_F(EditWidget, HistoryKeepsFortyOneTexts)
{
    EditWidgetPtr edit = Make();
    // 45 typed characters give texts of length 1 to 45. With 41 kept, lengths 5 to 45 remain, so
    // undoing past the start stops at "abcde".
    for (int i = 0; i < 45; ++i) edit->OnChar(L'a' + i % 26, 0, 0, false);
    EXPECT_EQ(edit->GetHistorySize(), 41u);
    for (int i = 0; i < 50; ++i) edit->OnKeyDown('Z', kCtrl, 0, false);
    // The oldest kept text is the one of five characters.
    EXPECT_EQ(edit->GetText(), L"abcde");
}

TEST_F(EditWidget, SelectText)
{
    struct Case {
        const wchar_t* before;
        int from, to;
        const wchar_t* after;
    };
    // Bounds are ordered and clamped to the text: (5, 2) selects 2..5, (-4, 1) selects 0..1, (5,
    // 2) on "abc" selects 2..3, and equal bounds leave no selection. The caret stays at the start
    // if it already stands there and otherwise moves to the end, as caret 7 to 5 and caret 1 to 3
    // show.
    const Case cases[] = {
        {L"abcdefg|", 5, 2, L"ab[cde|]fg"}, {L"ab|cdefg", 5, 2, L"ab[|cde]fg"}, {L"abcde|fg", 5, 2, L"ab[cde|]fg"},
        {L"a|bc", 5, 2, L"ab[c|]"},         {L"a|bc", -4, 1, L"[a|]bc"},        {L"a|bc", 2, 2, L"ab|c"},
    };
    for (const Case& c : cases) {
        EditWidgetPtr edit = Make();
        Prepare(*edit, c.before);
        edit->SelectText(c.from, c.to);
        EXPECT_EQ(Describe(*edit), c.after) << platform::WideToUtf8(c.before);
        window->RemoveWidget(edit);
    }
}

TEST_F(EditWidget, CaretPixels)
{
    // Insets 5 left, 3 top; the caret image is 2 x 10, placed by its centre.
    // A single line is centred: (97 - 24) / 2 = 36 below the top inset.
    struct Case {
        const wchar_t* text;
        bool multiLine;
        float x, y;
    };
    const Case cases[] = {
        {L"|", false, 4, 44},    {L"ab|", false, 24, 44},   {L"|ab", false, 4, 44},     {L"a|b", false, 14, 44},
        {L"ab\n|", true, 4, 32}, {L"ab\n|cd", true, 4, 32}, {L"ab\nc|d", true, 14, 32}, {L"|", true, 4, 8},
    };
    // x is the left inset plus 10 per character before the caret, less half the caret's width:
    // "ab|" gives 5 + 20 - 1 = 24. On several lines y is the top inset, plus 24 per line, plus
    // half the 20-high line, less half the caret's height: the second line gives 3 + 24 + 10 - 5 =
    // 32. The centred single line adds 36 in place of the line offset: 3 + 36 + 10 - 5 = 44.
    for (const Case& c : cases) {
        EditWidgetPtr edit(new CEditWidget(graphics::CImage(), graphics::CImage(), L"", EditFont(),
                                           gui::Insets<float>(5, 0, 3, 0), L"e", 0, 0));
        edit->SetSize(200, 100);
        edit->SetMultiLine(c.multiLine);
        edit->GetCaretWidget()->SetSize(2, 10);
        Prepare(*edit, c.text);
        EXPECT_EQ(edit->GetCaretWidget()->GetOffset(), misc::Vector<float>(c.x, c.y)) << platform::WideToUtf8(c.text);
    }
}

TEST_F(EditWidget, PointToCaret)
{
    EditWidgetPtr edit = Make(true);
    edit->SetText(L"ab\ncd");
    struct Case {
        int x, y;
        int caret;
    };
    // A point picks the nearer character boundary, and the later one at an exact midpoint: x 7 and
    // 12 both give 1, and x 5 on the second line gives 4. A point below the text gives 0 here,
    // while a click there lands on the last line, as the next test shows.
    const Case cases[] = {
        {3, 5, 0},  {7, 5, 1},  {12, 5, 1},   {16, 5, 2}, {150, 5, 2},  // right of the line's end: before its newline
        {3, 30, 3}, {5, 30, 4}, {150, 30, 5}, {5, 90, 0},               // below the last line
    };
    for (const Case& c : cases) EXPECT_EQ(edit->GetCaretPosAt({c.x, c.y}), c.caret) << c.x << "," << c.y;
}

TEST_F(EditWidget, AClickOffTheTextLinesPutsTheCaretOnTheNearestLine)
{
    const auto clickAt = [](CEditWidget& edit, int x, int y) {
        edit.OnMouseDown({x, y}, gui::CBaseWidget::LeftButton, 0, false);
        edit.OnMouseUp({x, y}, gui::CBaseWidget::LeftButton, 0, false);
        return edit.GetCaretPos();
    };
    // A single line centred in a 60-high edit with insets of 10 above and
    // below: clicks in the insets and around the line land on it, by x.
    EditWidgetPtr edit(new CEditWidget(graphics::CImage(), graphics::CImage(), L"", EditFont(),
                                       gui::Insets<float>(5, 0, 10, 10), L"e", 0, 0));
    edit->SetSize(200, 60);
    window->AddWidget(edit);
    edit->SetText(L"abcd");
    // The 20-high line is centred in the 40 between the insets, and y from 0 to 59 all reach it. x
    // 26 lies 21 past the left inset, nearest the boundary at 20, so caret 2.
    for (int y : {0, 5, 12, 30, 48, 55, 59}) {
        EXPECT_EQ(clickAt(*edit, 26, y), 2) << y;
        EXPECT_EQ(clickAt(*edit, 150, y), 4) << y;
    }
    // Below the last line, on it; between two lines (20 high, 4 apart), the one above.
    EditWidgetPtr lines = Make(true);
    lines->SetText(L"ab\ncd\nef");
    // Lines lie at 0-20, 24-44 and 48-68. y 22 falls in a gap and goes to the first line, where x
    // 15, a glyph's midpoint, gives the later boundary, 2. y 46 goes to the second line, giving 3
    // + 2 = 5.
    EXPECT_EQ(clickAt(*lines, 15, 22), 2);
    EXPECT_EQ(clickAt(*lines, 15, 46), 5);
    // Below the last line x still picks within it: 6 + 1 = 7 at x 5, and the end, 8, at x 150.
    EXPECT_EQ(clickAt(*lines, 5, 90), 7);
    EXPECT_EQ(clickAt(*lines, 150, 90), 8);
    // Below a final newline: the empty line after it.
    lines->SetText(L"ab\n");
    EXPECT_EQ(clickAt(*lines, 5, 90), 3);
    // Dragging below the text selects to the end of the last line.
    lines->SetText(L"ab\ncd");
    lines->OnMouseDown({3, 5}, gui::CBaseWidget::LeftButton, 0, false);
    lines->OnMouseMove({150, 90}, 0, false);
    EXPECT_EQ(Describe(*lines), L"[ab\ncd|]");
}

TEST_F(EditWidget, MouseSelects)
{
    EditWidgetPtr edit = Make(true);
    edit->SetText(L"abcd");
    // x 12 puts the caret at 1 and focuses the edit.
    EXPECT_TRUE(edit->OnMouseDown({12, 5}, gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_TRUE(edit->IsFocused());
    // Moving with the button held selects from 1 to the boundary at 33, caret 3, and shows the
    // text cursor, yet the move returns false.
    EXPECT_FALSE(edit->OnMouseMove({33, 5}, 0, false));
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorText);
    EXPECT_EQ(Describe(*edit), L"a[bc|]d");
    EXPECT_FALSE(edit->OnMouseUp({33, 5}, gui::CBaseWidget::LeftButton, 0, true));
    // Once the button is up, moves no longer change the selection.
    edit->OnMouseMove({3, 5}, 0, true);
    EXPECT_EQ(Describe(*edit), L"a[bc|]d");
    // Shift extends from the end opposite the caret.
    EXPECT_TRUE(edit->OnMouseDown({3, 5}, gui::CBaseWidget::RightButton, kShift, false));
    EXPECT_EQ(Describe(*edit), L"[|a]bcd");
}

TEST_F(EditWidget, FocusReturnAndActions)
{
    EditWidgetPtr edit = Make();
    window->SetChildFocused(edit.get());
    // Focusing shows the caret; losing focus hides it again.
    EXPECT_FALSE(edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));
    edit->OnChar(L'a', 0, 0, false);
    Prepare(*edit, L"[a|]");
    // The key goes on, to the window's default button; the edit keeps the keys.
    EXPECT_FALSE(edit->OnKeyDown(KeyReturn, 0, 0, false));
    EXPECT_TRUE(edit->IsFocused());
    EXPECT_EQ(window->GetFocusedWidget(), edit.get());
    EXPECT_FALSE(edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));
    EXPECT_TRUE(edit->OnChar(L'b', 0, 0, false));
    EXPECT_EQ(Describe(*edit), L"b|");
    window->SetChildFocused(nullptr);
    EXPECT_TRUE(edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));
    // SetText after the focus is gone still reports text_changed, the last entry below.
    edit->SetText(L"a");
    const std::vector<std::wstring> expected = {L"e:got_focus",    L"e:text_changed", L"e:text_changed",
                                                L"e:text_changed", L"e:lost_focus",   L"e:text_changed"};
    EXPECT_EQ(window->actions, expected);
}

TEST_F(EditWidget, SelectionIsDrawnOnlyWhileFocused)
{
    EditWidgetPtr edit = Make();
    Prepare(*edit, L"a[bc|]d");
    // Vertices drawn in 0xFFC0C0C0 are counted as selection fill.
    const auto selectionFills = [&] {
        app.Recorder().ClearRecords();
        EXPECT_TRUE(app.Renderer().BeginScene());
        edit->Draw(app.Renderer());
        app.Renderer().GetStateCache().Flush();
        app.Renderer().EndScene();
        size_t count = 0;
        for (const auto& draw : app.Recorder().RecordsOf(platform::gfx::RecordingDevice::Call::DrawPrimitive))
            for (const auto& v : draw.vertices) count += v.diffuse == 0xFFC0C0C0u;
        return count;
    };
    EXPECT_EQ(selectionFills(), 0u);
    window->SetChildFocused(edit.get());
    // The selection is set again after focusing, so the second draw starts from the same selection
    // as the first.
    Prepare(*edit, L"a[bc|]d");
    EXPECT_GT(selectionFills(), 0u);
}

TEST_F(EditWidget, PasteFiltersLineBreaksAndControls)
{
    struct Case {
        const wchar_t* clipboard;
        bool multiLine;
        const wchar_t* after;
    };
    // On several lines "\r\n", a lone "\r" and "\n" each become one "\n"; on a single line all of
    // them are dropped. Tab, C0 and C1 controls and DEL are dropped either way. Unlike typing, a
    // paste keeps characters the font has no glyph for.
    const Case cases[] = {
        {L"a\r\nb\rc\nd", true, L"xa\nb\nc\nd|y"},
        {L"a\r\nb\rc\nd", false, L"xabcd|y"},
        {L"a\tb\x01\x1b\x7f\x85"
         L"c",
         false, L"xabc|y"},
        {L"a\tb", true, L"xab|y"},
        {L"\x00fc\x4e2d", false, L"x\x00fc\x4e2d|y"},  // kept without glyphs: they draw nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.after));
        EditWidgetPtr edit = Make(c.multiLine);
        Prepare(*edit, L"x|y");
        platform::SetClipboardText(c.clipboard);
        EXPECT_TRUE(edit->OnKeyDown('V', kCtrl, 0, false));
        EXPECT_EQ(Describe(*edit), c.after);
        window->RemoveWidget(edit);
    }
    // Lone surrogates (no valid text has them) are dropped too.
    EditWidgetPtr edit = Make();
    Prepare(*edit, L"x|y");
    std::wstring lone = L"a";
    lone += wchar_t(0xD83D);
    lone += L"b";
    lone += wchar_t(0xDE00);
    platform::SetClipboardText(lone);
    edit->OnKeyDown('V', kCtrl, 0, false);
    // 0xD83D and 0xDE00 are not adjacent here, so each is a lone surrogate and both go.
    EXPECT_EQ(Describe(*edit), L"xab|y");
}

TEST_F(EditWidget, PasteOfNothingUsableKeepsTheSelection)
{
    for (bool unreadable : {false, true}) {
        EditWidgetPtr edit = Make();
        Prepare(*edit, L"a[bc|]d");
        UnreadableClipboard broken;
        if (unreadable) platform::SetClipboardBackend(&broken);
        else platform::SetClipboardText(L"\r\n\t\x01");
        // The paste still counts as handled and returns true.
        EXPECT_TRUE(edit->OnKeyDown('V', kCtrl, 0, false));
        EXPECT_EQ(Describe(*edit), L"a[bc|]d") << unreadable;
        EXPECT_EQ(edit->GetHistorySize(), 1u);
        // The backend is cleared before broken leaves scope at the end of this iteration, so the
        // clipboard never refers to a destroyed object.
        platform::SetClipboardBackend(nullptr);
        window->RemoveWidget(edit);
    }
}

TEST_F(EditWidget, TheCeilingCutsLongTextsWithOneWarning)
{
    const std::wstring huge(200000, L'a');
    EditWidgetPtr edit = Make();
    // 200000 characters exceed the 65536 ceiling: the text is cut, the caret stays at 0, and one
    // warning names both lengths.
    edit->SetText(huge);
    EXPECT_EQ(edit->GetText().size(), 65536u);
    EXPECT_EQ(edit->GetCaretPos(), 0);
    std::vector<std::wstring> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], L"gui/20: Edit \"e\": a text of 200000 characters was cut to the limit of 65536");

    edit->SetText(L"ab");
    Prepare(*edit, L"a|b");
    platform::SetClipboardText(huge);
    // The paste would make 1 + 200000 + 1 = 200002 characters. The inserted text is cut to 65534,
    // so the "b" after the caret survives and the caret ends at 1 + 65534 = 65535.
    EXPECT_TRUE(edit->OnKeyDown('V', kCtrl, 0, false));
    EXPECT_EQ(edit->GetText().size(), 65536u);
    EXPECT_EQ(edit->GetText().back(), L'b');
    EXPECT_EQ(edit->GetCaretPos(), 65535);
    log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], L"gui/20: Edit \"e\": a text of 200002 characters was cut to the limit of 65536");

    // A limit of the edit's own cuts silently.
    edit->SetMaxChars(10);
    edit->SetText(huge);
    EXPECT_EQ(edit->GetText().size(), 10u);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EditWidget, ACharacterZeroDoesNotCutTheLayoutShort)
{
    EditWidgetPtr edit = Make();
    std::wstring text = L"ab";
    text += L'\0';
    text += L"cd";
    // The 0 at index 2 is kept, making 5 characters.
    edit->SetText(text);
    EXPECT_EQ(edit->GetText().size(), 5u);
    edit->SetCaretPos(5, false);
    // The 0 takes no room: "abcd" is 40 wide.
    EXPECT_EQ(edit->GetCaretWidget()->GetOffset().X, 40.0f);
    // x 35 is past the middle of the fourth drawn glyph, 30 to 40, so the point maps to 5, the
    // end.
    EXPECT_EQ(edit->GetCaretPosAt({35, 50}), 5);
    // Backspace from the end removes "d" and keeps the 0.
    EXPECT_TRUE(edit->OnKeyDown(KeyBack, 0, 0, false));
    EXPECT_EQ(edit->GetText(), std::wstring(L"ab\0c", 4));
    window->SetChildFocused(edit.get());
    EXPECT_EQ(Drawn(*edit), "0,38 30,58");
}

TEST_F(EditWidget, LoadsFromXml)
{
    app.LoadResources(R"(<Resources><image id="back" file="images/glyphs.png"/></Resources>)");
    const core::SettingsGroupPtr templates = Parse(R"(<GUITemplates>
      <edit_template id="t" font="u" justification="right" color_text="#4 1 2 3" back_image="back">
        <insets left="2" top="1" right="3" bottom="4"/>
        <vertical_scroll button_value="7"/>
      </edit_template>
    </GUITemplates>)");
    const core::SettingsGroupPtr element = Parse(
        R"(<edit_widget id="name" edit_template="t" text="hello" max_chars="3" multiline="true" vert_scroll="true" width="150" height="50"/>)");
    const gui::WidgetPtr made = gui::WidgetFactory::Instance().Create(L"edit_widget");
    EditWidgetPtr edit(dynamic_cast<CEditWidget*>(made.get()));
    ASSERT_NE(edit, nullptr);
    edit->Load(*element, *templates);
    EXPECT_EQ(edit->GetId(), L"name");
    EXPECT_EQ(edit->GetFont(), EditFont());
    EXPECT_EQ(edit->GetText(), L"hello");  // assigned as it is
    EXPECT_EQ(edit->GetHistorySize(), 0u);
    EXPECT_EQ(edit->GetMaxChars(), 3u);
    EXPECT_TRUE(edit->IsMultiLine());
    EXPECT_EQ(edit->GetTextFlags(), 0x080u | 0x100u);
    // The template's "#4 1 2 3" gives Color(1, 2, 3, 4): its first number becomes the last Color
    // argument.
    EXPECT_EQ(edit->GetEditColor(CEditWidget::EditColorText), graphics::Color(1, 2, 3, 4));
    // A selection colour the template does not give stays all zero.
    EXPECT_EQ(edit->GetEditColor(CEditWidget::EditColorSelection), graphics::Color(0, 0, 0, 0));
    // Insets compare in the order left, right, top, bottom: left 2, right 3, top 1, bottom 4.
    EXPECT_EQ(edit->GetInsets(), gui::Insets<float>(2, 3, 1, 4));
    EXPECT_EQ(edit->GetSize(), misc::Vector<float>(150, 64));  // the back picture is 64 high
    EXPECT_EQ(edit->GetBackWidget()->GetSize(), edit->GetSize());
    ASSERT_NE(edit->GetVerticalScroll(), nullptr);
    // Only the vertical bar is made; the element asks only for vert_scroll.
    EXPECT_EQ(edit->GetHorizontalScroll(), nullptr);
    EXPECT_EQ(edit->GetVerticalScroll()->GetButtonStep(), 20.0f);
    // The edit is not focused after loading, so the caret is hidden.
    EXPECT_TRUE(edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));

    // A negative max_chars is rejected with BadCast, while an empty one means the ceiling.
    EXPECT_THROW(test::LoadWidget<CEditWidget>(L"edit_widget", R"(<edit_widget id="bad" max_chars="-1"/>)"),
                 core::BadCast);
    EXPECT_EQ(test::LoadWidget<CEditWidget>(L"edit_widget", R"(<edit_widget max_chars=""/>)")->GetMaxChars(),
              CEditWidget::kMaxCharsCeiling);
}

TEST_F(EditWidget, InsetsBeyondAnyScreenAreClampedWithOneLineEachAndTheEditWorksOn)
{
    app.LoadResources(R"(<Resources><image id="back" file="images/glyphs.png"/></Resources>)");
    const core::SettingsGroupPtr templates = Parse(R"(<GUITemplates>
      <edit_template id="t" font="u" back_image="back">
        <insets left="3e9" top="-1e20" right="nan" bottom="inf"/>
      </edit_template>
    </GUITemplates>)");
    const core::SettingsGroupPtr element =
        Parse(R"(<edit_widget id="far" edit_template="t" text="ab" multiline="true" width="150" height="50"/>)");
    EditWidgetPtr edit(dynamic_cast<CEditWidget*>(gui::WidgetFactory::Instance().Create(L"edit_widget").get()));
    ASSERT_NE(edit, nullptr);
    TakeLog();
    edit->Load(*element, *templates);
    // Each out-of-range inset logs one line: magnitudes above 16777216 are clamped to it with
    // their sign, infinity becomes 16777216, and NaN leaves the inset at 0.
    EXPECT_EQ(TakeLog(), (std::vector<std::wstring>{
                             L"core/20: insets: \"left\" = \"3e9\" is above 16777216; 16777216 is used",
                             L"core/20: insets: \"top\" = \"-1e20\" is below -16777216; -16777216 is used",
                             L"core/20: insets: \"right\" = \"nan\" is not a number; it stays 0",
                             L"core/20: insets: \"bottom\" = \"inf\" is infinite; 16777216 is used",
                         }));
    // Order left, right, top, bottom, as in LoadsFromXml.
    EXPECT_EQ(edit->GetInsets(), gui::Insets<float>(16777216, 0, -16777216, 16777216));
    root->AddWidget(edit);
    edit->SetFocused(true);
    // Even at the extreme points the mapping gives a non-negative caret position.
    for (const misc::Vector<int>& point : {misc::Vector<int>(5, 5), misc::Vector<int>(INT_MIN, INT_MAX)})
        EXPECT_GE(edit->GetCaretPosAt(point), 0);
    edit->SetCaretPos(2, false);
    EXPECT_TRUE(edit->OnChar(L'c', 0, 0, false));
    EXPECT_EQ(edit->GetText(), L"abc");
    // Drawing and Frame(20) then run with these insets as well.
    Drawn(*edit);
    Frame(20);
}

TEST_F(EditWidget, ScrollBarsFollowTheText)
{
    app.LoadResources(R"(<Resources><image id="back" file="images/glyphs.png"/></Resources>)");
    const core::SettingsGroupPtr templates = Parse(R"(<GUITemplates>
      <edit_template id="t" font="u"/>
    </GUITemplates>)");
    const core::SettingsGroupPtr element = Parse(
        R"(<edit_widget id="e" edit_template="t" multiline="true" vert_scroll="true" horz_scroll="true" width="100" height="60"/>)");
    EditWidgetPtr edit(new CEditWidget);
    edit->Load(*element, *templates);
    window->AddWidget(edit);
    gui::CScrollWidget& vertical = *edit->GetVerticalScroll();
    vertical.SetSize(10, vertical.GetSize().Y);
    std::wstring text;
    for (int line = 0; line < 9; ++line) text += L"abcdefghij\n";
    edit->SetText(text);
    edit->SetCaretPos(int(text.size()), true);
    // Nine lines 24 apart and the empty one after the last newline, where
    // the caret stands, measure 236 high; scrolling to the caret brings that
    // line to the bottom.
    EXPECT_EQ(vertical.GetMaxValue(), 10 * 24 - 4);
    const int area = edit->GetTextRect().Height;
    // Scrolled to the bottom, the bar stands at 236 - area and the text rectangle moves up by as
    // much, to Y = area - 236. The 10-high caret sits at the area's bottom, area - 10.
    EXPECT_EQ(vertical.GetValue(), float(236 - area));
    EXPECT_EQ(edit->GetCaretWidget()->GetOffset().Y, float(area - 10));
    // y area - 39 lies in the ninth line, from area - 44 to area - 24, and x 3 picks its start, 11
    // characters before the end.
    EXPECT_EQ(edit->GetCaretPosAt({3, area - 39}), int(text.size()) - 11);
    EXPECT_EQ(edit->GetTextRect().Y, area - 236);
    // PageUp scrolls back to the top.
    edit->OnKeyDown(KeyPageUp, 0, 0, false);
    EXPECT_EQ(vertical.GetValue(), 0.0f);
}

// Without a scroll bar the edit scrolls the text itself to keep the caret in
// view: sideways, and downwards where the lines hang from the top; a text
// grown shorter scrolls back. Every glyph is 10 wide, lines 24 apart.
TEST_F(EditWidget, WithoutScrollBarsTheTextScrollsToKeepTheCaretInView)
{
    // A single line in 100 wide with insets of 5 either side: 9 characters show.
    EditWidgetPtr edit(new CEditWidget(graphics::CImage(), graphics::CImage(), L"", EditFont(),
                                       gui::Insets<float>(5, 5, 0, 0), L"e", 0, 0));
    edit->SetSize(100, 30);
    window->AddWidget(edit);
    window->SetChildFocused(edit.get());
    // Where the text starts, where the caret stands, whether the caret shows.
    const auto seen = [&] {
        return std::to_wstring(edit->GetTextRect().X) + L" " +
               std::to_wstring(int(edit->GetCaretWidget()->GetOffset().X)) +
               (edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden) ? L" hidden" : L"");
    };
    for (wchar_t c : std::wstring(L"abcdefghijklmno")) edit->OnChar(c, 0, 0, false);
    // 150 wide: the end stands at the right edge of what shows.
    EXPECT_EQ(seen(), L"-55 95");
    // The mouse finds the characters where they are drawn.
    EXPECT_EQ(edit->GetCaretPosAt({47, 15}), 10);
    edit->OnKeyDown(KeyHome, 0, 0, false);
    EXPECT_EQ(seen(), L"5 5");
    for (int i = 0; i < 10; ++i) edit->OnKeyDown(KeyRight, 0, 0, false);
    // Ten characters, 100 wide, put the caret past the right edge; the text moves so the caret
    // stands at 95 and the text starts at -5.
    EXPECT_EQ(seen(), L"-5 95");
    edit->OnKeyDown(KeyEnd, 0, 0, false);
    for (int i = 0; i < 10; ++i) edit->OnKeyDown(KeyBack, 0, 0, false);
    EXPECT_EQ(Describe(*edit), L"abcde|");
    // "abcde" fits in 90, so the text scrolls back to start at 5 and the caret stands at 5 + 50.
    EXPECT_EQ(seen(), L"5 55");
    edit->SetText(L"");
    EXPECT_EQ(seen(), L"5 5");
    // A single line is centred in its height and never scrolls down.
    edit->SetSize(100, 10);
    edit->SetText(L"abcdefghijklmno");
    edit->SetCaretPos(15, true);
    EXPECT_EQ(edit->GetTextRect().Y, 0);

    // Lines that hang from the top scroll down to the caret's.
    EditWidgetPtr lines = Make(true);
    window->SetChildFocused(lines.get());
    for (wchar_t c : std::wstring(L"a\nb\nc\nd\ne\nf")) lines->OnChar(c, 0, 0, false);
    // Six lines measure 140 high in 100.
    EXPECT_EQ(lines->GetTextRect().Y, -40);
    // y 90 is 130 into the text, in the sixth line (120 to 140); x 5, its glyph's middle, gives
    // the boundary after "f", 11.
    EXPECT_EQ(lines->GetCaretPosAt({5, 90}), 11);
    lines->OnKeyDown(KeyPageUp, 0, 0, false);
    EXPECT_EQ(lines->GetTextRect().Y, 0);
    EXPECT_FALSE(lines->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));

    // A centred line wider than the edit starts at its left edge, as a left one does.
    EditWidgetPtr centred = Make();
    centred->SetTextJustification(0);
    centred->SetText(L"abcdefghijklmnopqrstuvwxy");
    centred->SetCaretPos(25, true);
    // 25 characters are 250 wide in 200, so with the caret at the end the text starts at -50; with
    // the caret at the start it begins at 0, not centred at -25.
    EXPECT_EQ(centred->GetTextRect().X, -50);
    centred->SetCaretPos(0, true);
    EXPECT_EQ(centred->GetTextRect().X, 0);
}

// A scroll bar may scroll the caret's line away: the caret is not drawn
// over the insets or the bars then, and shows again when its line does.
TEST_F(EditWidget, ACaretScrolledAwayByItsBarIsHidden)
{
    const core::SettingsGroupPtr templates = Parse(R"(<GUITemplates><edit_template id="t" font="u">
        <insets left="6" right="4" top="4" bottom="4"/></edit_template></GUITemplates>)");
    EditWidgetPtr edit(new CEditWidget);
    edit->Load(*Parse(R"(<edit_widget id="e" edit_template="t" multiline="true" vert_scroll="true" width="100"
                                      height="60"/>)"),
               *templates);
    window->AddWidget(edit);
    window->SetChildFocused(edit.get());
    std::wstring text;
    for (int line = 0; line < 9; ++line) text += L"abc\n";
    edit->SetText(text);
    edit->SetCaretPos(int(text.size()), true);
    gui::CScrollWidget& vertical = *edit->GetVerticalScroll();
    EXPECT_GT(vertical.GetValue(), 0.0f);
    // The caret's line lies wholly within the insets.
    const misc::Rect<int> area = edit->GetTextRect();
    const float caretY = edit->GetCaretWidget()->GetOffset().Y;
    EXPECT_GE(caretY, 4.0f);
    EXPECT_LE(caretY, 4.0f + float(area.Height));
    EXPECT_FALSE(edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));
    // At the top the caret's line is out of view and the caret is hidden; scrolled back to the
    // bottom, it shows again.
    vertical.SetValue(0);
    EXPECT_TRUE(edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));
    vertical.SetValue(vertical.GetMaxValue());
    EXPECT_FALSE(edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));
    // Losing focus hides the caret whatever the scroll.
    window->SetChildFocused(nullptr);
    EXPECT_TRUE(edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));
}

// Lines outside the text area are not laid out for drawing; what is drawn is
// what the whole text gives under the same clip, with and without selection.
TEST_F(EditWidget, DrawingOnlyTheVisibleLinesGivesTheSamePicture)
{
    const core::SettingsGroupPtr templates = Parse(R"(<GUITemplates><edit_template id="t" font="u"
        color_text="#255 255 255 255" color_selected_text="#255 64 64 64" color_selection="#255 192 192 192"/>
        </GUITemplates>)");
    EditWidgetPtr edit(new CEditWidget);
    edit->Load(
        *Parse(
            R"(<edit_widget id="e" edit_template="t" multiline="true" vert_scroll="true" width="100" height="50"/>)"),
        *templates);
    window->AddWidget(edit);
    window->SetChildFocused(edit.get());
    std::wstring text;
    for (int line = 0; line < 12; ++line) text += std::wstring(size_t(line % 4 + 1), wchar_t(L'a' + line)) + L"\n";
    edit->SetText(text);

    using Records = std::vector<platform::gfx::VertexData>;
    const auto drawn = [&](const std::function<void()>& draw) {
        app.Recorder().ClearRecords();
        EXPECT_TRUE(app.Renderer().BeginScene());
        draw();
        app.Renderer().GetStateCache().Flush();
        app.Renderer().EndScene();
        Records out;
        for (const auto& record : app.Recorder().RecordsOf(platform::gfx::RecordingDevice::Call::DrawPrimitive))
            out.insert(out.end(), record.vertices.begin(), record.vertices.end());
        return out;
    };
    // Vertices compare by position, first texture coordinate and colour only.
    const auto same = [](const Records& a, const Records& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].u[0] != b[i].u[0] || a[i].v[0] != b[i].v[0] ||
                a[i].diffuse != b[i].diffuse)
                return false;
        return true;
    };
    // The scroll values run from the top towards the bottom and include a part line, such as 13.
    for (float scroll : {0.0f, 13.0f, 30.0f, 100.0f, 250.0f}) {
        for (bool selection : {false, true}) {
            SCOPED_TRACE(std::to_string(scroll) + (selection ? " selected" : ""));
            edit->GetVerticalScroll()->SetValue(scroll);
            if (selection) edit->SelectText(3, 20);
            else edit->SelectText(0, 0);
            const misc::Rect<int> area = edit->GetTextRect();
            const Records ours = drawn([&] { edit->Draw(app.Renderer()); });
            // The reference draws the whole text with RenderText under the edit's translation and
            // a clip the size of its text area.
            const Records whole = drawn([&] {
                graphics::CRenderer::StateGuard state(app.Renderer());
                app.Renderer().ApplyMatrix(misc::MatrixTranslation(edit->GetOffset().X, edit->GetOffset().Y));
                app.Renderer().SetClipPoly(
                    misc::Poly4FromRect(misc::Rect<float>(0, 0, float(area.Width), float(area.Height))));
                // RenderText is given 3 and 19 for SelectText(3, 20): its second bound is the last
                // selected character, one below the edit's end.
                app.Renderer().RenderText(EditFont(), text.c_str(), area, edit->GetTextFlags(), unsigned(text.size()),
                                          edit->GetEditColor(CEditWidget::EditColorText), graphics::Color(0, 0, 0, 0),
                                          edit->GetEditColor(CEditWidget::EditColorSelectedText),
                                          edit->GetEditColor(CEditWidget::EditColorSelection), selection ? 3 : -1,
                                          selection ? 19 : -1);
            });
            EXPECT_FALSE(ours.empty());
            EXPECT_TRUE(same(ours, whole)) << ours.size() << " against " << whole.size();
        }
    }
}

namespace {

// A dialog that records the actions reaching it.
struct Dialog : gui::CWindow {
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        actions.push_back(sender->GetId() + L":" + action);
    }
    std::vector<std::wstring> actions;
};

}  // namespace

TEST_F(EditWidget, ReturnPressesTheDefaultButtonAndTheEditKeepsTheKeys)
{
    const boost::intrusive_ptr<Dialog> dialog(new Dialog);
    dialog->SetSize(400, 300);
    const gui::ButtonWidgetPtr ok(new gui::CButtonWidget(graphics::CImage(), nullptr, L"ok", 0, 0));
    dialog->AddWidget(ok);
    EditWidgetPtr name(new CEditWidget(graphics::CImage(), graphics::CImage(), L"", EditFont(), gui::Insets<float>(),
                                       L"name", 0, 0));
    EditWidgetPtr notes(new CEditWidget(graphics::CImage(), graphics::CImage(), L"", EditFont(),
                                        gui::Insets<float>(), L"notes", 0, 0));
    notes->SetMultiLine(true);
    dialog->AddWidget(name);
    dialog->AddWidget(notes);
    // Focuses the given widget, clears the record and sends Return to the dialog, returning
    // whether the dialog handled it.
    const auto pressReturn = [&](gui::CWidget* focus) {
        dialog->SetChildFocused(focus);
        dialog->actions.clear();
        return dialog->OnKeyDown(KeyReturn, 0, 0, false);
    };

    // Without a default button Return goes nowhere.
    EXPECT_FALSE(pressReturn(name.get()));
    dialog->SetDefaultButton(L"ok");
    // From a single-line edit: OK is pressed, and should the dialog stay
    // open (its OK refusing the text), the edit is typed on at once.
    EXPECT_TRUE(pressReturn(name.get()));
    EXPECT_TRUE(name->IsFocused());
    EXPECT_EQ(dialog->actions, std::vector<std::wstring>{L"ok:pressed"});
    // The character goes through the dialog to the edit, which is still focused.
    EXPECT_TRUE(dialog->OnChar(L'x', 0, 0, false));
    EXPECT_EQ(name->GetText(), L"x");
    // With nothing focused as well; other keys do not press it.
    EXPECT_TRUE(pressReturn(nullptr));
    EXPECT_EQ(dialog->actions, std::vector<std::wstring>{L"ok:pressed"});
    dialog->actions.clear();
    EXPECT_FALSE(dialog->OnKeyDown(KeyF1, 0, 0, false));
    EXPECT_TRUE(dialog->actions.empty());
    // A multi-line edit keeps Return for its new line.
    EXPECT_TRUE(pressReturn(notes.get()));
    EXPECT_EQ(notes->GetText(), L"\n");
    // There is no ok:pressed: the edit's new line is the only action.
    EXPECT_EQ(dialog->actions, std::vector<std::wstring>{L"notes:text_changed"});
    // A disabled or hidden OK, or a dialog over this one, is not pressed.
    ok->DisableButton(true);
    EXPECT_FALSE(pressReturn(nullptr));
    ok->DisableButton(false);
    ok->AddFlags(gui::CBaseWidget::FlagHidden);
    EXPECT_FALSE(pressReturn(nullptr));
    ok->RemFlags(gui::CBaseWidget::FlagHidden);
    dialog->AddChildWindow(new Dialog);
    // With a child window open the key is taken, returning true, but nothing is pressed.
    EXPECT_TRUE(pressReturn(nullptr));
    EXPECT_TRUE(dialog->actions.empty());
    dialog->RemoveChildWindow();

    // The element names it.
    const gui::WindowPtr loaded(new gui::CWindow);
    // The window element's default_button attribute sets the name.
    loaded->Load(*app.Parse(R"(<window default_button="ok" />)"), *app.Parse("<templates/>"));
    EXPECT_EQ(loaded->GetDefaultButton(), L"ok");
}
