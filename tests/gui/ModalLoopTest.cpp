#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/gui/LoadFixtures.h"
#include "tests/gui/LoopFixture.h"

namespace vorn::gui::testing {
namespace {

using ModalLoop = LoopFixture;

TEST_F(ModalLoop, DoModalReturnsTheResultOfEndModalAndPlaysEachSoundOnce)
{
    const KeyWindowPtr main = MakeWindow("main", "main");
    const KeyWindowPtr dialog = MakeDialog("dialog");
    std::vector<int> results;
    int returnedAt = 0;
    main->onKey['D'] = [&] {
        results.push_back(main->DoModal(dialog));
        returnedAt = app.updates;
    };
    dialog->onKey['E'] = [&] { dialog->EndModal(7); };
    SetMain(main);
    script[1] = [&] { Key('D'); };
    script[3] = [&] {
        EXPECT_EQ(app.GetTopWindow(), dialog);
        EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"main_open", "open"}));
        Key('E');
    };
    script[6] = [&] { app.m_Integration.RequestQuit(); };
    app.Run();
    EXPECT_EQ(results, std::vector<int>{7});
    EXPECT_EQ(returnedAt, 4);  // the modal loop ended with the pass that dispatched the key
    EXPECT_EQ(app.updates, 6);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"close"});
    EXPECT_EQ(main->GetChildWindow(), nullptr);
    EXPECT_EQ(dialog->GetParentWindow(), nullptr);
}

TEST_F(ModalLoop, ADialogRunsAgainOnceItHasEnded)
{
    const KeyWindowPtr main = MakeWindow("main", "main");
    const KeyWindowPtr dialog = MakeDialog("dialog");
    std::vector<int> results;
    int next = 7;
    main->onKey['D'] = [&] { results.push_back(main->DoModal(dialog)); };
    dialog->onKey['E'] = [&] { dialog->EndModal(next++); };
    SetMain(main);
    script[1] = [&] { Key('D'); };
    script[3] = [&] { Key('E'); };
    script[5] = [&] { Key('D'); };
    script[7] = [&] { Key('E'); };
    script[9] = [&] { app.m_Integration.RequestQuit(); };
    app.Run();
    EXPECT_EQ(results, (std::vector<int>{7, 8}));
    EXPECT_EQ(app.updates, 9);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"main_open", "open", "close", "open", "close"}));
}

TEST_F(ModalLoop, TheParentGetsNothingWhileTheDialogRunsAlsoOutsideIt)
{
    const KeyWindowPtr main = MakeWindow("main", "main");
    const KeyWindowPtr dialog = MakeDialog("dialog");
    main->onKey['D'] = [&] { main->DoModal(dialog); };
    dialog->onKey['E'] = [&] { dialog->EndModal(1); };
    SetMain(main);
    script[1] = [&] { Key('D'); };
    script[3] = [&] {
        ASSERT_EQ(app.GetTopWindow(), dialog);
        main->events.clear();
        // Outside the dialog, then inside it.
        Post(platform::WM_MOUSEMOVE, 0, Point(10, 10));
        Click(10, 10);
        Post(platform::WM_LBUTTONDBLCLK, 0, Point(10, 10));
        Post(platform::WM_LBUTTONUP, 0, Point(10, 10));
        Post(platform::WM_RBUTTONDOWN, 0, Point(300, 200));
        Post(platform::WM_RBUTTONUP, 0, Point(300, 200));
        Click(150, 120);
        Key('X');
        Post(platform::WM_KEYUP, 'X');
        Post(platform::WM_CHAR, 'x');
    };
    script[5] = [&] {
        EXPECT_TRUE(main->events.empty()) << main->events.front();
        EXPECT_FALSE(main->IsDragging());
        EXPECT_EQ(main->GetOffset(), misc::Vector<float>(0, 0));
        const std::vector<std::wstring> dialogSaw = {
            L"move(-90,-90)b", L"down(-90,-90)b", L"up(-90,-90)b",   L"down(-90,-90)b", L"double(-90,-90)b",
            L"up(-90,-90)b",   L"down(200,100)b", L"up(200,100)b",   L"down(50,20)h",   L"down(50,20)b",
            L"up(50,20)h",     L"up(50,20)b",     L"keydown88b",     L"keyup88b",       L"char120b"};
        EXPECT_EQ(dialog->events, dialogSaw);
        EXPECT_EQ(dialog->GetOffset(), misc::Vector<float>(100, 100));  // a drag without a move
        Key('E');
    };
    script[8] = [&] { Click(10, 10); };
    script[10] = [&] { app.m_Integration.RequestQuit(); };
    app.Run();
    // Once the dialog is gone the parent's content meets the resting pointer
    // and gets its input again.
    EXPECT_EQ(main->events, (std::vector<std::wstring>{L"move(10,10)h", L"move(10,10)b", L"down(10,10)h",
                                                       L"down(10,10)b", L"up(10,10)h", L"up(10,10)b"}));
}

TEST_F(ModalLoop, NestedDialogsReturnInnermostFirst)
{
    const KeyWindowPtr main = MakeWindow("main", "main");
    const KeyWindowPtr outer = MakeDialog("outer");
    const KeyWindowPtr inner = MakeDialog("inner", "inner");
    std::vector<std::wstring> returns;
    main->onKey['D'] = [&] {
        const int result = main->DoModal(outer);
        returns.push_back(L"outer " + std::to_wstring(result) + L" at " + std::to_wstring(app.updates));
    };
    outer->onKey['N'] = [&] {
        const int result = outer->DoModal(inner);
        returns.push_back(L"inner " + std::to_wstring(result) + L" at " + std::to_wstring(app.updates));
    };
    outer->onKey['P'] = [&] { returns.push_back(L"parent as dialog " + std::to_wstring(outer->DoModal(main))); };
    outer->onKey['E'] = [&] { outer->EndModal(1); };
    inner->onKey['E'] = [&] { inner->EndModal(2); };
    SetMain(main);
    script[1] = [&] { Key('D'); };
    script[3] = [&] { Key('N'); };
    script[5] = [&] {
        EXPECT_EQ(app.GetTopWindow(), inner);
        Key('E');
    };
    script[8] = [&] {
        EXPECT_EQ(app.GetTopWindow(), outer);
        Key('P');  // refused: a loop of child windows
    };
    script[10] = [&] { Key('E'); };
    script[13] = [&] { app.m_Integration.RequestQuit(); };
    app.Run();
    EXPECT_EQ(returns, (std::vector<std::wstring>{L"inner 2 at 6", L"parent as dialog 0", L"outer 1 at 11"}));
    EXPECT_EQ(app.updates, 13);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"main_open", "open", "inner_open", "inner_close", "close"}));
    EXPECT_EQ(CountContaining(L"gui/30: Window \"outer\": DoModal refused window \"main\""), 1);
}

// Each of the first passes opens one more dialog over the one before, from
// inside that one's modal loop.
TEST_F(ModalLoop, LoopsNestToTheirBoundAndOneMoreOpensNothing)
{
    constexpr int kDeepest = CBaseWindow::kMaxModalDepth;
    lastPass = kDeepest + 10;
    std::vector<KeyWindowPtr> windows{MakeWindow("main", "main")};
    for (int level = 1; level <= kDeepest + 1; ++level) windows.push_back(MakeDialog("dialog" + std::to_string(level)));
    SetMain(windows[0]);
    std::vector<int> returned;  // the levels whose DoModal returned, in order
    for (int level = 1; level <= kDeepest + 1; ++level) {
        script[level] = [&, level] {
            EXPECT_EQ(CBaseWindow::GetModalDepth(), level - 1);
            const int result = windows[level - 1]->DoModal(windows[level]);
            returned.push_back(level);
            if (level <= kDeepest) return;
            // At once, with nothing opened.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(app.updates, level);
            EXPECT_EQ(app.GetTopWindow(), windows[kDeepest]);
            EXPECT_EQ(windows[level]->GetParentWindow(), nullptr);
            app.m_Integration.RequestQuit();
        };
    }
    app.Run();
    std::vector<int> innermostFirst;
    for (int level = kDeepest + 1; level >= 1; --level) innermostFirst.push_back(level);
    EXPECT_EQ(returned, innermostFirst);
    EXPECT_EQ(CBaseWindow::GetModalDepth(), 0);
    EXPECT_EQ(CountContaining(L"gui/30: Window \"dialog64\": DoModal refused window \"dialog65\": modal loops would "
                              L"nest deeper than 64 levels"),
              1);
}

struct QuitRequest {
    const char* name;
    void (*request)(LoopFixture& fixture);
};

class ModalLoopQuit : public LoopFixture, public ::testing::WithParamInterface<QuitRequest> {};

// The loops end before the shutdown, which the entry point runs once Run has
// returned: the code after DoModal runs in a game not yet shut down.
TEST_P(ModalLoopQuit, EndsTheDialogWithItsCurrentResultAndTheMainLoop)
{
    const KeyWindowPtr main = MakeWindow("main", "main");
    const KeyWindowPtr dialog = MakeDialog("dialog");
    std::vector<int> results;
    main->onKey['D'] = [&] {
        results.push_back(main->DoModal(dialog));
        EXPECT_FALSE(app.IsShutDown());
        EXPECT_EQ(Count(L"core/10: Shutting down..."), 0);
    };
    SetMain(main);
    script[1] = [&] { Key('D'); };
    script[3] = [&] {
        ASSERT_EQ(app.GetTopWindow(), dialog);
        GetParam().request(*this);
    };
    app.Run();
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(app.updates, 3);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"main_open", "open", "close"}));
    EXPECT_EQ(dialog->GetParentWindow(), nullptr);
    EXPECT_FALSE(app.IsShutDown());
}

// The quit comes to the innermost of nested modal loops: every loop ends,
// innermost first, and none of them draws a frame on the way out.
TEST_P(ModalLoopQuit, EndsEveryNestedLoopWithoutDrawingOnTheWayOut)
{
    constexpr int kLevels = 8;
    std::vector<KeyWindowPtr> windows{MakeWindow("main", "main")};
    for (int level = 1; level <= kLevels; ++level) windows.push_back(MakeDialog("dialog" + std::to_string(level)));
    SetMain(windows[0]);
    std::vector<int> returned;
    int rendersWhenTheInnermostEnded = -1;
    for (int level = 1; level <= kLevels; ++level) {
        script[level] = [&, level] {
            windows[level - 1]->DoModal(windows[level]);
            EXPECT_FALSE(app.IsShutDown()) << level;
            if (returned.empty()) rendersWhenTheInnermostEnded = app.renders;
            returned.push_back(level);
        };
    }
    script[kLevels + 1] = [&] {
        ASSERT_EQ(app.GetTopWindow(), windows[kLevels]);
        GetParam().request(*this);
    };
    app.Run();
    EXPECT_EQ(returned, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(app.renders, rendersWhenTheInnermostEnded);
    EXPECT_EQ(app.updates, kLevels + 1);
    EXPECT_EQ(windows[0]->GetChildWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ModalLoopQuit,
    ::testing::Values(QuitRequest{"Close", [](LoopFixture& f) { f.Post(platform::WM_CLOSE); }},
                      QuitRequest{"QuitMessage", [](LoopFixture& f) { f.Post(platform::WM_QUIT); }},
                      QuitRequest{"Shutdown", [](LoopFixture& f) { f.app.Shutdown(); }},
                      // What the message pump posts for a lost display and for a close signal after a refused one.
                      QuitRequest{"EndSession", [](LoopFixture& f) { f.Post(platform::WM_ENDSESSION, 1); }},
                      QuitRequest{"LoopError", [](LoopFixture&) { throw std::runtime_error("an update that fails"); }}),
    [](const ::testing::TestParamInfo<QuitRequest>& info) { return std::string(info.param.name); });

// With no modal loop running, the main loop ends the way the window's close
// button ends it: a close request, which the application's close handling
// (the game's close hook) answers. A window that only was a dialog ends no loop
// once its own has ended.
TEST_F(ModalLoop, EndModalWithoutADialogEndsTheMainLoopThroughACloseRequest)
{
    const KeyWindowPtr main = MakeWindow("main", "main");
    const KeyWindowPtr dialog = MakeDialog("dialog");
    std::vector<int> results;
    main->onKey['D'] = [&] { results.push_back(main->DoModal(dialog)); };
    dialog->onKey['E'] = [&] { dialog->EndModal(4); };
    main->onKey['Q'] = [&] { main->EndModal(5); };
    SetMain(main);
    script[1] = [&] { Key('D'); };
    script[3] = [&] { Key('E'); };
    script[5] = [&] { Key('Q'); };
    LogCapture log;
    app.Run();
    EXPECT_EQ(results, std::vector<int>{4});
    EXPECT_EQ(main->GetModalResult(), 5);
    EXPECT_EQ(app.updates, 5);  // the pass that dispatched the key dispatched the close request too
    EXPECT_TRUE(app.m_Integration.IsQuitRequested());
    std::vector<std::wstring> warnings;
    for (const LogRecord& r : log.Records())
        if (r.level == core::CLogClient::Warning) warnings.push_back(r.channel + L": " + r.text);
    EXPECT_EQ(warnings, std::vector<std::wstring>{
                            L"gui: Window \"main\": EndModal with no modal loop running; the game is asked to close"});
}

// A key handler of the main window opens a dialog whose handler makes another
// window the main window and ends the dialog: the GUI root lets go of the
// window whose DoModal is still running, and the stack unwinds through it.
TEST_F(ModalLoop, ADialogMaySwapAwayTheWindowThatOpenedIt)
{
    KeyWindowPtr main = MakeWindow("main", "main");
    const KeyWindowPtr other = MakeWindow("other", "other");
    const KeyWindowPtr dialog = MakeDialog("dialog");
    KeyWindow* const opener = main.get();
    std::vector<std::wstring> after;
    opener->onKey['D'] = [&] {
        const int result = opener->DoModal(dialog);
        // Still running in the window the root no longer holds.
        after.push_back(opener->GetId() + L" got " + std::to_wstring(result));
        opener->SetOffset(1, 1);
    };
    dialog->onKey['S'] = [&] {
        app.SetMainWindow(other);
        dialog->EndModal(3);
    };
    SetMain(main);
    main.reset();  // the GUI root is its only holder
    script[1] = [&] { Key('D'); };
    script[3] = [&] { Key('S'); };
    script[6] = [&] {
        EXPECT_EQ(app.GetMainWindow(), other);
        EXPECT_EQ(alive, 2);  // the opener is gone
        Key('Z');
    };
    script[8] = [&] { app.m_Integration.RequestQuit(); };
    app.Run();
    EXPECT_EQ(after, std::vector<std::wstring>{L"main got 3"});
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"main_open", "open", "main_close", "other_open", "close"}));
    EXPECT_EQ(other->events, (std::vector<std::wstring>{L"keydown90b"}));
}

}  // namespace
}  // namespace vorn::gui::testing
