/*
 * Tests how CBaseWindow links child windows and runs modal loops, using a test integration that
 * counts loops and runs a hook inside each one. ModalApp points its integration at its own
 * ModalIntegration member and installs itself as the current application for the test's lifetime.
 * GuiErrors narrows captured log records to gui-channel entries of level 30. The tests check four
 * things: cycles are refused with exactly one such error, DoModal of null returns zero without
 * looping, a window survives losing its last owning pointer mid-loop, and a stack window is left
 * alive.
 */
#include <gtest/gtest.h>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/SubSystemLogClient.h"
#include "gui/BaseWindow.h"
#include "tests/gui/LoadFixtures.h"
#include "tests/gui/ModalIntegration.h"

using namespace vorn;
using gui::BaseWindowPtr;
using gui::CBaseWindow;

namespace {

struct ModalApp : core::CApplicationBase {
    ModalApp()
    {
        m_SystemIntegration = &integration;
        core::SetApplication(this);
    }
    // Clearing the current application on destruction keeps one test's app from leaking into the
    // next.
    ~ModalApp() { core::SetApplication(nullptr); }
    gui::testing::ModalIntegration integration;
};

std::vector<std::wstring> GuiErrors(const gui::testing::LogCapture& log)
{
    std::vector<std::wstring> lines;
    // Records from any other channel or level are ignored, so the count checks below see only the
    // refusal messages.
    for (const gui::testing::LogRecord& r : log.Records())
        if (r.channel == core::GetGuiLog().GetName() && r.level == 30) lines.push_back(r.text);
    return lines;
}

}  // namespace

TEST(BaseWindow, ChildWindowCyclesAreRefusedWithAGuiError)
{
    ModalApp app;
    const BaseWindowPtr top(new CBaseWindow(L"top")), middle(new CBaseWindow(L"middle")),
        bottom(new CBaseWindow(L"bottom"));
    top->AddChildWindow(middle);
    middle->AddChildWindow(bottom);
    struct Case {
        BaseWindowPtr window;
        std::wstring name;
    };
    // Each case would close a cycle under bottom: bottom itself, its parent middle, or its
    // grandparent top.
    const Case cases[] = {{bottom, L"bottom"}, {middle, L"middle"}, {top, L"top"}};
    for (const Case& c : cases) {
        for (bool modal : {false, true}) {
            gui::testing::LogCapture log;
            if (modal) EXPECT_EQ(bottom->DoModal(c.window), 0);
            else bottom->AddChildWindow(c.window);
            // The existing top, middle, bottom chain must be left exactly as it was after each
            // refusal.
            EXPECT_EQ(bottom->GetChildWindow(), nullptr) << c.name;
            EXPECT_EQ(top->GetChildWindow(), middle);
            EXPECT_EQ(middle->GetChildWindow(), bottom);
            EXPECT_EQ(bottom->GetParentWindow(), middle.get());
            const std::vector<std::wstring> errors = GuiErrors(log);
            ASSERT_EQ(errors.size(), 1u) << c.name;
            // The single error must quote both windows by name and name the method that refused.
            EXPECT_NE(errors[0].find(L"\"bottom\""), std::wstring::npos) << errors[0];
            EXPECT_NE(errors[0].find(L"\"" + c.name + L"\""), std::wstring::npos) << errors[0];
            EXPECT_NE(errors[0].find(modal ? L"DoModal" : L"AddChildWindow"), std::wstring::npos) << errors[0];
        }
    }
    EXPECT_EQ(app.integration.loops, 0);
}

TEST(BaseWindow, DoModalOfNoWindowReturnsZeroWithoutALoop)
{
    ModalApp app;
    const BaseWindowPtr window(new CBaseWindow(L"window"));
    gui::testing::LogCapture log;
    EXPECT_EQ(window->DoModal(nullptr), 0);
    EXPECT_EQ(window->GetChildWindow(), nullptr);
    EXPECT_EQ(app.integration.loops, 0);
    EXPECT_TRUE(GuiErrors(log).empty());
}

TEST(BaseWindow, DoModalKeepsItsWindowWhenTheLoopReleasesIt)
{
    ModalApp app;
    BaseWindowPtr parent(new CBaseWindow(L"parent"));
    const BaseWindowPtr dialog(new CBaseWindow(L"dialog"));
    // A raw pointer is kept because parent is reset inside the loop; DoModal must still return the
    // EndModal value 7 and leave the dialog detached.
    CBaseWindow* const running = parent.get();
    app.integration.inLoop = [&] {
        parent.reset();  // as a script that swaps the root away
        dialog->EndModal(7);
    };
    EXPECT_EQ(running->DoModal(dialog), 7);
    EXPECT_EQ(app.integration.loops, 1);
    EXPECT_EQ(dialog->GetParentWindow(), nullptr);
}

TEST(BaseWindow, DoModalOnAnUncountedWindowLeavesItAlive)
{
    ModalApp app;
    // This parent lives on the stack, not in a BaseWindowPtr, so DoModal must finish and clear its
    // child without destroying it.
    CBaseWindow parent(L"parent");
    const BaseWindowPtr dialog(new CBaseWindow(L"dialog"));
    app.integration.inLoop = [&] { dialog->EndModal(3); };
    EXPECT_EQ(parent.DoModal(dialog), 3);
    EXPECT_EQ(parent.GetChildWindow(), nullptr);
}
