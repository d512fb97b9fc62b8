/*
 * Exercises a base window's child tree through Probe widgets that all write to one shared log:
 * layer numbers and front-to-back order, layer changes and removals that take effect only at
 * Update, hit delivery versus broadcast delivery of mouse presses, key delivery, anchors,
 * coordinate adaptation, modal child windows and focus. Each test builds a fresh root, attaches
 * probes made by MakeProbe, drives events through the root and compares either the log or the
 * child id order. A log entry is the id followed by ":h" for a hit or ":b" for a broadcast with
 * the local point, or by ":key" or ":update".
 */
#include <gtest/gtest.h>

#include "gui/BaseWindow.h"
#include "gui/Widget.h"

using namespace vorn;
using gui::CBaseWidget;
using gui::CWidget;
using gui::WidgetPtr;

namespace {

// Records the events it receives; consumes mouse presses when asked to.
struct Probe : CWidget {
    // Width and height default to 10, so a probe at (x, y) covers x up to but not including x + 10
    // on each axis, as the edge case in HitAndBroadcastPasses expects.
    Probe(const std::wstring& id, unsigned layer = 0, int mask = 0, float x = 0, float y = 0, float w = 10,
          float h = 10)
        : CWidget(id, layer, mask)
    {
        SetOffset(x, y);
        SetSize(w, h);
    }
    // The probe logs before routing to the base class, so its entry comes before any entries from
    // its children.
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override
    {
        // log must point at a live vector before any event arrives. MakeProbe sets it, and each
        // test declares its vector before the root so the vector outlives the widgets that point
        // at it.
        log->push_back(GetId() + (broadcast ? L":b" : L":h") + L"(" + std::to_wstring(pos.X) + L"," +
                       std::to_wstring(pos.Y) + L")");
        // The routed result is computed before the OR so that children are still reached when
        // consume is true; writing consume || CWidget::OnMouseDown(...) would short-circuit the
        // call.
        const bool routed = CWidget::OnMouseDown(pos, button, modifiers, broadcast);
        return consume || routed;
    }
    bool OnKeyDown(int key, int modifiers, int keyData, bool broadcast) override
    {
        log->push_back(GetId() + L":key");
        return CWidget::OnKeyDown(key, modifiers, keyData, broadcast);
    }
    // Replaces the base update without calling it, so the entry only shows that this widget's
    // DoUpdate ran.
    void DoUpdate() override { log->push_back(GetId() + L":update"); }
    std::vector<std::wstring>* log = nullptr;
    bool consume = false;
};

// Every probe made here keeps the default 10 x 10 size and writes to the caller's log.
boost::intrusive_ptr<Probe> MakeProbe(std::vector<std::wstring>& log, const std::wstring& id, unsigned layer = 0,
                                      int mask = 0, float x = 0, float y = 0)
{
    boost::intrusive_ptr<Probe> p(new Probe(id, layer, mask, x, y));
    p->log = &log;
    return p;
}

// Lists ids in GetChildWidgets order, which the tests treat as front to back, with the most
// recently added widget first.
std::vector<std::wstring> Ids(const CBaseWidget& w)
{
    std::vector<std::wstring> ids;
    for (const WidgetPtr& c : w.GetChildWidgets()) ids.push_back(c->GetId());
    return ids;
}

}  // namespace

TEST(WidgetTree, LayersAndOrder)
{
    std::vector<std::wstring> log;
    gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
    auto a = MakeProbe(log, L"a"), b = MakeProbe(log, L"b"), c = MakeProbe(log, L"c");
    root->AddWidget(a);
    root->AddWidget(b);
    root->AddWidget(c);
    // A probe made with layer 0 is expected to sit on layer 1 once it has been added.
    EXPECT_EQ(a->GetLayer(), 1u);
    EXPECT_EQ(Ids(*root), (std::vector<std::wstring>{L"c", L"b", L"a"}));  // the last added in front

    // The always-on-top probe stays ahead of d even though d is added after it.
    auto top = MakeProbe(log, L"top", CWidget::LayerAlwaysOnTop);
    root->AddWidget(top);
    auto d = MakeProbe(log, L"d");
    root->AddWidget(d);
    EXPECT_EQ(Ids(*root), (std::vector<std::wstring>{L"top", L"d", L"c", L"b", L"a"}));

    // Layer 0 later: behind everything at the next update, not before.
    d->SetLayer(0);
    EXPECT_EQ(Ids(*root).front(), L"top");
    EXPECT_EQ(Ids(*root)[1], L"d");
    root->Update();
    EXPECT_EQ(Ids(*root).back(), L"d");

    // Removal is two-phase; RemoveWidget of a stranger is refused.
    EXPECT_TRUE(root->RemoveWidget(b.get()));
    // A second removal before Update is still accepted, and b stays in the list (five ids) until
    // the update runs.
    EXPECT_TRUE(root->RemoveWidget(b.get()));
    EXPECT_EQ(Ids(*root).size(), 5u);
    root->Update();
    EXPECT_EQ(Ids(*root), (std::vector<std::wstring>{L"top", L"c", L"a", L"d"}));
    EXPECT_EQ(b->GetParentWidget(), nullptr);
    // After the update b has no parent, so it counts as a stranger.
    EXPECT_FALSE(root->RemoveWidget(b.get()));

    // LayInFront also waits for Update, and it puts c ahead even of the always-on-top probe.
    c->LayInFront(top.get());
    root->Update();
    EXPECT_EQ(Ids(*root).front(), L"c");
}

TEST(WidgetTree, HitAndBroadcastPasses)
{
    std::vector<std::wstring> log;
    gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
    // back (layer 1, at the origin) and front (layer 2, at (5, 5)) overlap on [5, 10) in both
    // axes. far sits out of reach at (100, 100) and only listens to broadcasts.
    auto back = MakeProbe(log, L"back", 1, 0, 0, 0);
    auto front = MakeProbe(log, L"front", 2, CWidget::BroadcastOnMouseDown, 5, 5);
    auto listener = MakeProbe(log, L"far", 1, CWidget::BroadcastOnMouseDown, 100, 100);
    root->AddWidget(back);
    root->AddWidget(front);
    root->AddWidget(listener);

    // Overlap at (7, 7): the front one first; it does not consume, so the back one gets it.
    root->OnMouseDown({7, 7}, CBaseWidget::LeftButton, 0, false);
    // Points are local: (7, 7) minus front's offset (5, 5) gives (2, 2), and back, at the origin,
    // sees (7, 7). The higher layer is served first.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"front:h(2,2)", L"back:h(7,7)"}));
    log.clear();
    front->consume = true;
    root->OnMouseDown({7, 7}, CBaseWidget::LeftButton, 0, false);
    EXPECT_EQ(log, std::vector<std::wstring>{L"front:h(2,2)"});
    log.clear();

    // A point on the edge is outside; a disabled child gets nothing, a hidden one still does.
    root->OnMouseDown({10, 3}, CBaseWidget::LeftButton, 0, false);
    // (10, 3) lies on back's right edge and above front, which starts at y = 5.
    EXPECT_TRUE(log.empty());
    back->AddFlags(CBaseWidget::FlagHidden);
    root->OnMouseDown({3, 3}, CBaseWidget::LeftButton, 0, false);
    EXPECT_EQ(log, std::vector<std::wstring>{L"back:h(3,3)"});
    log.clear();
    back->AddFlags(CBaseWidget::FlagDisabled);
    root->OnMouseDown({3, 3}, CBaseWidget::LeftButton, 0, false);
    EXPECT_TRUE(log.empty());

    // Broadcast: every subtree that asked, wherever the point is.
    root->OnMouseDown({3, 3}, CBaseWidget::LeftButton, 0, true);
    // Only the widgets with the broadcast mask get the event, each with the point in its own
    // coordinates: 3 − 5 = −2 for front and 3 − 100 = −97 for far.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"front:b(-2,-2)", L"far:b(-97,-97)"}));
}

TEST(WidgetTree, KeysReachEveryEnabledSubtreeThatAsked)
{
    std::vector<std::wstring> log;
    gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
    auto holder = MakeProbe(log, L"holder");
    auto inner = MakeProbe(log, L"inner", 0, CWidget::BroadcastOnKeyDown);
    holder->AddWidget(inner);
    root->AddWidget(holder);
    root->AddWidget(MakeProbe(log, L"deaf"));
    // holder has no key mask but is reached as the parent of inner, which asked. deaf is not
    // reached, and the call returns false because no one took the key.
    EXPECT_FALSE(root->OnKeyDown('A', 0, 0, false));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"holder:key", L"inner:key"}));
}

TEST(WidgetTree, UpdateGeometryAndAnchors)
{
    std::vector<std::wstring> log;
    gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
    root->SetSize(100, 100);
    auto child = MakeProbe(log, L"child");
    child->SetOffset(10, 0);
    child->SetSize(50, 10);
    child->SetAnchors(CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop);
    root->AddWidget(child);
    root->SetSize(250, 100);
    // With left and right anchors, the parent's 150-unit widening stretches the child's width from
    // 50 to 200.
    EXPECT_EQ(child->GetSize().X, 200.0f);

    child->AddFlags(CBaseWidget::FlagDisabled);
    auto grandchild = MakeProbe(log, L"grandchild");
    child->AddWidget(grandchild);
    root->Update();
    // The disabled child's own DoUpdate leaves no entry, but its child does.
    EXPECT_EQ(log, std::vector<std::wstring>{L"grandchild:update"});  // a disabled widget's children still update

    // AdaptPos undoes offset and matrix, rounding half away from zero.
    CWidget rotated(L"r", 0, 0);
    rotated.SetOffset(10, 10);
    rotated.SetRotation(misc::MatrixRotation(3.14159265f / 2));
    // Subtracting the offset gives (0, 5), and undoing the quarter turn gives (5, 0). Rounding
    // absorbs the small error left by the approximate pi.
    EXPECT_EQ(rotated.AdaptPos({10, 15}), (misc::Vector<int>(5, 0)));
    // With true the search goes into descendants; with false only direct children are checked.
    EXPECT_EQ(root->GetWidget(L"grandchild", true), grandchild);
    EXPECT_EQ(root->GetWidget(L"grandchild", false), nullptr);
}

TEST(BaseWindow, ModalChildTakesAllInputAndFocusIsHeld)
{
    std::vector<std::wstring> log;
    gui::BaseWindowPtr main(new gui::CBaseWindow(L"main"));
    auto under = MakeProbe(log, L"under", 0, 0, 0, 0);
    main->AddWidget(under);
    gui::BaseWindowPtr dialog(new gui::CBaseWindow(L"dialog"));
    dialog->SetOffset(50, 50);
    auto button = MakeProbe(log, L"button", 0, 0, 0, 0);
    dialog->AddWidget(button);
    main->AddChildWindow(dialog);
    // The press goes to the dialog, and its button at the dialog's origin sees (2, 2).
    EXPECT_TRUE(main->OnMouseDown({52, 52}, CBaseWidget::LeftButton, 0, false));
    EXPECT_EQ(log, std::vector<std::wstring>{L"button:h(2,2)"});
    // With true the dialog's own offset is included; with false only the positions above it count,
    // which are zero here.
    EXPECT_EQ(dialog->GetAbsPos(true), (misc::Vector<float>(50, 50)));
    EXPECT_EQ(dialog->GetAbsPos(false), (misc::Vector<float>(0, 0)));

    // The focused widget gets keys first; removing it never leaves a dangling pointer.
    main->RemoveChildWindow();
    log.clear();
    under->SetChildFocused(under.get());
    EXPECT_TRUE(under->IsFocused());
    main->OnKeyDown('K', 0, 0, false);
    EXPECT_EQ(log, std::vector<std::wstring>{L"under:key"});
    main->RemoveWidget(under.get());
    main->Update();
    under.reset();
    // The focused widget was removed, updated away and destroyed; this event must not reach it.
    // The test has no expectation here and passes as long as the call completes without touching
    // the destroyed widget.
    main->OnKeyDown('K', 0, 0, false);
}
