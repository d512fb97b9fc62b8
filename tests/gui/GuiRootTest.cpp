/*
 * Drives CGuiRoot through HandleMessage with raw window messages and checks what reaches probe
 * windows set as its root widget. The probes log each handler call with an h or b suffix for the
 * hit pass and the broadcast pass, so a test can compare the whole sequence one message produced.
 * A root given to SetRootWidget only takes effect at the next Update, so tests call Update before
 * sending messages. SetScreenArea fixes how window pixels map to GUI coordinates, and the cursor
 * checks read the shared CCursor instance.
 */
#include <gtest/gtest.h>

#include <functional>

#include "gui/Cursor.h"
#include "gui/GuiRoot.h"
#include "platform/window/WinTypes.h"

using namespace vorn;

namespace {

// Root window that logs each press, double click, key, show and hide as a string and keeps each
// hit-pass wheel delta as a number; every handler returns true.
struct RootProbe : gui::CBaseWindow {
    RootProbe() : CBaseWindow(L"root") {}
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override
    {
        events.push_back(L"down" + std::wstring(broadcast ? L"b" : L"h") + L"(" + std::to_wstring(pos.X) + L"," +
                         std::to_wstring(pos.Y) + L")");
        return true;
    }
    bool OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast) override
    {
        events.push_back(L"double" + std::wstring(broadcast ? L"b" : L"h"));
        return true;
    }
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override
    {
        // Only the hit pass is kept, so each wheel message adds one entry.
        if (!broadcast) wheel.push_back(delta);
        return true;
    }
    bool OnKeyDown(int key, int, int, bool broadcast) override
    {
        events.push_back(L"key" + std::to_wstring(key) + (broadcast ? L"b" : L"h"));
        return true;
    }
    void Show() override { events.push_back(L"show"); }
    bool Hide() override
    {
        events.push_back(L"hide");
        return true;
    }
    std::vector<std::wstring> events;
    std::vector<int> wheel;
};

// Packs a point the way mouse messages carry it, with x in the low 16 bits and y in the next 16:
// Point(500, 300) gives 500 | 300 << 16.
platform::LPARAM Point(int x, int y)
{
    return static_cast<platform::LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
}

}  // namespace

TEST(GuiRoot, PressesAreMappedToGuiCoordinatesInBothPasses)
{
    CGuiRoot root;
    boost::intrusive_ptr<RootProbe> window(new RootProbe);
    root.SetRootWidget(window);
    root.Update();
    // The area starts at x 128 with a horizontal scale of 0.75, so the window point (500, 300)
    // lands at ((500 - 128) / 0.75, 300 / 1) = (496, 300) in both passes.
    root.SetScreenArea(misc::Rect<float>(128, 0, 768, 768), misc::Vector<float>(0.75f, 1));
    root.HandleMessage(nullptr, platform::WM_LBUTTONDOWN, 0, Point(500, 300));
    EXPECT_EQ(window->events, (std::vector<std::wstring>{L"show", L"downh(496,300)", L"downb(496,300)"}));
}

TEST(GuiRoot, TheSecondPressOfADoubleClickIsAPressFollowedByTheDoubleClick)
{
    CGuiRoot root;
    boost::intrusive_ptr<RootProbe> window(new RootProbe);
    root.SetRootWidget(window);
    root.Update();
    window->events.clear();
    // A left double-click message arrives as a full press, hit pass then broadcast, followed by
    // the double click in both passes, and it holds one capture until its release.
    root.HandleMessage(nullptr, platform::WM_LBUTTONDBLCLK, 0, Point(3, 4));
    EXPECT_EQ(window->events, (std::vector<std::wstring>{L"downh(3,4)", L"downb(3,4)", L"doubleh", L"doubleb"}));
    EXPECT_EQ(root.GetCaptureCount(), 1);
    root.HandleMessage(nullptr, platform::WM_LBUTTONUP, 0, Point(3, 4));
    // The other buttons' second presses are plain presses.
    window->events.clear();
    root.HandleMessage(nullptr, platform::WM_RBUTTONDBLCLK, 0, Point(5, 6));
    root.HandleMessage(nullptr, platform::WM_MBUTTONDBLCLK, 0, Point(7, 8));
    EXPECT_EQ(window->events,
              (std::vector<std::wstring>{L"downh(5,6)", L"downb(5,6)", L"downh(7,8)", L"downb(7,8)"}));
    // Right and middle double-click messages each take a capture too, so the two releases that
    // follow bring the count back to zero.
    EXPECT_EQ(root.GetCaptureCount(), 2);
    root.HandleMessage(nullptr, platform::WM_RBUTTONUP, 0, Point(5, 6));
    root.HandleMessage(nullptr, platform::WM_MBUTTONUP, 0, Point(7, 8));
    EXPECT_EQ(root.GetCaptureCount(), 0);
}

TEST(GuiRoot, WheelNotchesAndCaptureCounting)
{
    CGuiRoot root;
    boost::intrusive_ptr<RootProbe> window(new RootProbe);
    root.SetRootWidget(window);
    root.Update();
    for (int delta : {240, -120, 60}) {
        // The delta sits in the high 16 bits of WPARAM as a signed 16-bit value, so -120 is stored
        // as 0xFF88.
        const platform::WPARAM w = static_cast<platform::WPARAM>(static_cast<uint16_t>(delta)) << 16;
        root.HandleMessage(nullptr, platform::WM_MOUSEWHEEL, w, Point(0, 0));
    }
    // Deltas come out in whole notches of 120 with the remainder dropped: 240 gives 2, -120 gives
    // -1 and 60 gives 0.
    EXPECT_EQ(window->wheel, (std::vector<int>{2, -1, 0}));

    const platform::UINT sequence[] = {platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP, platform::WM_LBUTTONDBLCLK,
                                       platform::WM_LBUTTONUP};
    std::vector<int> counts;
    for (platform::UINT m : sequence) {
        root.HandleMessage(nullptr, m, 0, Point(1, 1));
        counts.push_back(root.GetCaptureCount());
    }
    // Each press raises the count and its release lowers it, and the double-click message counts
    // as a press.
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 1, 0}));
    // A release without its press never goes below zero.
    root.HandleMessage(nullptr, platform::WM_RBUTTONUP, 0, Point(1, 1));
    EXPECT_EQ(root.GetCaptureCount(), 0);
    root.HandleMessage(nullptr, platform::WM_RBUTTONDOWN, 0, Point(1, 1));
    root.ReleaseCapture();
    EXPECT_EQ(root.GetCaptureCount(), 0);
}

TEST(GuiRoot, RootSwapDisabledRootAndRelease)
{
    CGuiRoot root;
    boost::intrusive_ptr<RootProbe> first(new RootProbe), second(new RootProbe), third(new RootProbe);
    root.SetRootWidget(first);
    // Setting a root is deferred: until the next Update, GetRootWidget reports none, and a second
    // call made before then replaces the pending first one.
    root.SetRootWidget(second);
    EXPECT_EQ(root.GetRootWidget(), nullptr);
    root.Update();
    EXPECT_EQ(root.GetRootWidget(), second);
    EXPECT_TRUE(first->events.empty());  // replaced before it ever showed
    root.SetRootWidget(third);
    root.Update();
    // A root that has already shown gets Hide once its replacement is taken up at Update.
    EXPECT_EQ(second->events, (std::vector<std::wstring>{L"show", L"hide"}));

    third->AddFlags(gui::CBaseWidget::FlagDisabled);
    // A disabled root gets no key message. Once it is enabled again, 'X' arrives as key code 88.
    root.HandleMessage(nullptr, platform::WM_KEYDOWN, 'X', 0);
    EXPECT_EQ(third->events, std::vector<std::wstring>{L"show"});
    third->RemFlags(gui::CBaseWidget::FlagDisabled);
    root.HandleMessage(nullptr, platform::WM_KEYDOWN, 'X', 0);
    EXPECT_EQ(third->events.back(), L"key88h");

    third->AddFlags(gui::CBaseWidget::FlagDead);
    // A root flagged dead is dropped at the next Update.
    root.Update();
    EXPECT_EQ(root.GetRootWidget(), nullptr);
    root.SetRootWidget(first);
    // Release also discards a root that was set but not yet taken up by Update.
    root.Release();
    root.Update();
    EXPECT_EQ(root.GetRootWidget(), nullptr);
}

TEST(GuiRoot, MouseMovesSetTheCursorPositionAndKind)
{
    CGuiRoot root;
    boost::intrusive_ptr<RootProbe> window(new RootProbe);
    root.SetRootWidget(window);
    root.Update();
    // With the area starting at x 100 and a horizontal scale of 2, (150, 50) maps to ((150 - 100)
    // / 2, 50) = (25, 50).
    root.SetScreenArea(misc::Rect<float>(100, 0, 200, 100), misc::Vector<float>(2, 1));
    // A move over a window that asks for no other kind sets the cursor to the pointer, so a
    // different kind is set first to make that change visible.
    gui::CCursor::Instance().SetCursor(gui::CCursor::CursorHand);
    root.HandleMessage(nullptr, platform::WM_MOUSEMOVE, 0, Point(150, 50));
    EXPECT_EQ(gui::CCursor::Instance().GetPosition(), (misc::Vector<int>(25, 50)));
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorPointer);
    // Windowed: a move outside the area arrives at the clamped point.
    root.HandleMessage(nullptr, platform::WM_MOUSEMOVE, 0, Point(10, 50));
    EXPECT_EQ(gui::CCursor::Instance().GetPosition(), (misc::Vector<int>(0, 50)));
}

namespace {

// A widget that asks for its cursor kind while the pointer moves over it.
struct ShapeProbe : gui::CWidget {
    // Sized 100 by 100 at the origin, so the pointer resting at (50, 50) is over it.
    explicit ShapeProbe(int kind) : CWidget(L"shape", 0, 0), kind(kind) { SetSize(100, 100); }
    bool OnMouseMove(const misc::Vector<int>&, int, bool broadcast) override
    {
        // Only the hit pass counts, so moves is the number of moves the widget itself was under.
        if (broadcast) return false;
        ++moves;
        gui::CCursor::Instance().SetCursor(kind);
        return true;
    }
    int kind;
    int moves = 0;
};

}  // namespace

// The pointer resting where a window appears or goes (the menu after the
// loading screen, a dialog opening or closing, a dialog taking input once it
// has grown in) meets what is under it then: its hover and cursor shape,
// without waiting for the mouse to move; nothing is repeated while the
// windows stay.
TEST(GuiRoot, TheRestingPointerMeetsWhatAWindowChangeLeavesUnderIt)
{
    CGuiRoot root;
    root.SetScreenArea(misc::Rect<float>(0, 0, 400, 300), misc::Vector<float>(1, 1));
    gui::CCursor& cursor = gui::CCursor::Instance();
    root.HandleMessage(nullptr, platform::WM_MOUSEMOVE, 0, Point(50, 50));
    EXPECT_EQ(cursor.GetCursor(), gui::CCursor::CursorPointer);

    const gui::BaseWindowPtr menu(new gui::CBaseWindow(L"menu"));
    const boost::intrusive_ptr<ShapeProbe> button(new ShapeProbe(gui::CCursor::CursorHand));
    menu->AddWidget(button);
    root.SetRootWidget(menu);
    root.Update();
    // Taking up the new root sends one move at the resting point, so the button gets hover and
    // sets the hand without the mouse moving. A second Update with nothing changed sends none.
    EXPECT_EQ(button->moves, 1);
    EXPECT_EQ(cursor.GetCursor(), gui::CCursor::CursorHand);
    root.Update();
    EXPECT_EQ(button->moves, 1);

    const gui::BaseWindowPtr dialog(new gui::CBaseWindow(L"dialog"));
    const boost::intrusive_ptr<ShapeProbe> edit(new ShapeProbe(gui::CCursor::CursorText));
    dialog->AddWidget(edit);
    dialog->AddFlags(gui::CBaseWidget::FlagDisabled);
    menu->AddChildWindow(dialog);
    // The disabled dialog's edit gets no move, yet the cursor goes back to the pointer.
    root.Update();
    EXPECT_EQ(edit->moves, 0);
    EXPECT_EQ(cursor.GetCursor(), gui::CCursor::CursorPointer);
    dialog->RemFlags(gui::CBaseWidget::FlagDisabled);
    // Enabling the dialog counts as a change, so the edit gets its move and sets the text cursor.
    root.Update();
    EXPECT_EQ(edit->moves, 1);
    EXPECT_EQ(cursor.GetCursor(), gui::CCursor::CursorText);

    menu->RemoveChildWindow();
    // Closing the dialog gives a move back to the button beneath it, and the hand returns.
    root.Update();
    EXPECT_EQ(button->moves, 2);
    EXPECT_EQ(cursor.GetCursor(), gui::CCursor::CursorHand);
    root.Update();
    EXPECT_EQ(button->moves, 2);
    menu->RemoveAllWidgets();
}

namespace {

struct CharProbe : gui::CBaseWindow {
    CharProbe() : CBaseWindow(L"chars") {}
    bool OnChar(wchar_t character, int, int, bool) override
    {
        // Each character is stored as a 32-bit value so it can be compared with the expected code
        // points.
        characters.push_back(static_cast<uint32_t>(character));
        return true;
    }
    std::vector<uint32_t> characters;
};

}  // namespace

TEST(GuiRoot, SurrogatePairsBecomeOneCharacterAndLoneHalvesAreDropped)
{
    struct Case {
        std::vector<platform::WPARAM> units;
        std::vector<uint32_t> expected;
    };
    // High halves run from D800 to DBFF and low halves from DC00 to DFFF. D83D followed by DE00
    // joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const Case cases[] = {
        {{'a'}, {'a'}},
        {{0xD83D, 0xDE00}, {0x1F600}},
        {{0xDBFF, 0xDFFF}, {0x10FFFF}},
        {{0xD83D, 'b'}, {'b'}},                 // lone high
        {{0xDE00, 'c'}, {'c'}},                 // lone low
        {{0xD800, 0xD83D, 0xDE00}, {0x1F600}},  // a second high replaces the first
        {{0xD83D, 0xDE00, 0xDE00}, {0x1F600}},  // the low that follows a pair is lone
    };
    for (const Case& c : cases) {
        // Each case gets a fresh root, so a half pair left pending by one case cannot reach the
        // next.
        CGuiRoot root;
        boost::intrusive_ptr<CharProbe> window(new CharProbe);
        root.SetRootWidget(window);
        root.Update();
        for (platform::WPARAM unit : c.units) root.HandleMessage(nullptr, platform::WM_CHAR, unit, 0);
        EXPECT_EQ(window->characters, c.expected) << "first unit " << c.units.front();
    }
}

namespace {

// Replaces or releases its holder's root from inside a key handler, then
// goes on using itself, as a script's handler does.
struct SwappingProbe : gui::CBaseWindow {
    SwappingProbe(CGuiRoot& owner, std::function<void(CGuiRoot&)> act, std::vector<std::wstring>& log)
        : CBaseWindow(L"swapping"), owner(owner), act(std::move(act)), log(log)
    {
    }
    bool Handle(const std::wstring& what)
    {
        act(owner);
        // GetId runs after act may have dropped the root's hold on this window, so the log line
        // shows the window was still alive while its own handler ran.
        log.push_back(what + L" by " + GetId());
        return true;
    }
    bool OnKeyDown(int, int, int, bool) override { return Handle(L"down"); }
    bool OnKeyUp(int, int, int, bool) override { return Handle(L"up"); }
    bool OnChar(wchar_t, int, int, bool) override { return Handle(L"char"); }
    CGuiRoot& owner;
    std::function<void(CGuiRoot&)> act;
    std::vector<std::wstring>& log;
};

}  // namespace

TEST(GuiRoot, KeyHandlersMayReleaseOrSwapTheRootTheyRunIn)
{
    const std::function<void(CGuiRoot&)> acts[] = {
        [](CGuiRoot& root) { root.Release(); },
        [](CGuiRoot& root) {
            root.SetRootWidget(new gui::CBaseWindow(L"next"));
            root.Update();
        },
    };
    for (const auto& act : acts) {
        for (platform::UINT message : {platform::WM_KEYDOWN, platform::WM_KEYUP, platform::WM_CHAR}) {
            std::vector<std::wstring> log;
            CGuiRoot root;
            root.SetRootWidget(new SwappingProbe(root, act, log));  // the root is its only holder
            root.Update();
            root.HandleMessage(nullptr, message, 'k', 0);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].find(L" by swapping"), std::wstring::npos) << log[0];
            // An absent root compares as the empty id. Either way, the swapping window must no
            // longer be the root.
            EXPECT_NE(root.GetRootWidget() ? root.GetRootWidget()->GetId() : L"", L"swapping");
        }
    }
}
