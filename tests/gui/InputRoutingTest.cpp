#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>

#include "gui/BaseWindow.h"
#include "gui/Widget.h"

using namespace vorn;
using gui::CBaseWidget;
using gui::CWidget;
using gui::WidgetPtr;

namespace {

using Log = std::vector<std::wstring>;

// Logs every mouse event and key press it gets, then routes it on as the base
// does; a hook may run before the routing.
struct Recorder : CWidget {
    Recorder(Log& log, const std::wstring& id, int mask, float x = 0, float y = 0) : CWidget(id, 0, mask), log(log)
    {
        SetOffset(x, y);
        SetSize(100, 100);
    }
    void Note(const wchar_t* event, const misc::Vector<int>& pos, bool broadcast)
    {
        log.push_back(GetId() + L":" + event + (broadcast ? L":b(" : L":h(") + std::to_wstring(pos.X) + L"," +
                      std::to_wstring(pos.Y) + L")");
        if (hook) hook();
    }
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override
    {
        Note(L"move", pos, broadcast);
        return CWidget::OnMouseMove(pos, modifiers, broadcast);
    }
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override
    {
        Note(L"down", pos, broadcast);
        return CWidget::OnMouseDown(pos, button, modifiers, broadcast);
    }
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override
    {
        Note(L"up", pos, broadcast);
        return CWidget::OnMouseUp(pos, button, modifiers, broadcast);
    }
    bool OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast) override
    {
        Note(L"double", pos, broadcast);
        return CWidget::OnDoubleClick(pos, modifiers, broadcast);
    }
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override
    {
        Note(L"wheel", pos, broadcast);
        return CWidget::OnMouseWheel(pos, delta, modifiers, broadcast);
    }
    bool OnKeyDown(int key, int modifiers, int keyData, bool broadcast) override
    {
        Note(L"key", {}, broadcast);
        return CWidget::OnKeyDown(key, modifiers, keyData, broadcast);
    }

    Log& log;
    std::function<void()> hook;
};

boost::intrusive_ptr<Recorder> MakeRecorder(Log& log, const std::wstring& id, int mask, float x = 0, float y = 0)
{
    return boost::intrusive_ptr<Recorder>(new Recorder(log, id, mask, x, y));
}

using Fire = std::function<bool(CBaseWidget&, const misc::Vector<int>&, bool)>;

struct MouseEvent {
    const wchar_t* name;
    int bit;
    Fire fire;
};

const MouseEvent kMouseEvents[] = {
    {L"move", CWidget::BroadcastOnMouseMove,
     [](CBaseWidget& w, const misc::Vector<int>& p, bool b) { return w.OnMouseMove(p, 0, b); }},
    {L"down", CWidget::BroadcastOnMouseDown,
     [](CBaseWidget& w, const misc::Vector<int>& p, bool b) {
         return w.OnMouseDown(p, CBaseWidget::LeftButton, 0, b);
     }},
    {L"up", CWidget::BroadcastOnMouseUp,
     [](CBaseWidget& w, const misc::Vector<int>& p, bool b) { return w.OnMouseUp(p, CBaseWidget::RightButton, 0, b); }},
    {L"double", CWidget::BroadcastOnDoubleClick,
     [](CBaseWidget& w, const misc::Vector<int>& p, bool b) { return w.OnDoubleClick(p, 0, b); }},
    {L"wheel", CWidget::BroadcastOnMouseWheel,
     [](CBaseWidget& w, const misc::Vector<int>& p, bool b) { return w.OnMouseWheel(p, -1, 0, b); }},
};

// What the subtree mask must be: the own mask and those of every child in
// the list, recursively, whatever their flags.
int ReferenceMask(const CWidget& widget)
{
    int mask = widget.GetBroadcastMask();
    for (const WidgetPtr& child : widget.GetChildWidgets()) mask |= ReferenceMask(*child);
    return mask;
}

bool InSubtree(const CBaseWidget& top, const CBaseWidget* widget)
{
    if (&top == widget) return true;
    for (const WidgetPtr& child : top.GetChildWidgets())
        if (InSubtree(*child, widget)) return true;
    return false;
}

}  // namespace

TEST(InputRouting, BroadcastPassesSilentlyThroughAWidgetWithoutTheBit)
{
    for (const MouseEvent& event : kMouseEvents) {
        SCOPED_TRACE(event.name);
        Log log;
        gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
        const int others = 0x1FF & ~event.bit;
        auto holder = MakeRecorder(log, L"holder", others, 10, 20);
        auto inner = MakeRecorder(log, L"inner", event.bit, 1, 2);
        auto deaf = MakeRecorder(log, L"deaf", others, 3, 3);
        holder->AddWidget(inner);
        holder->AddWidget(deaf);
        root->AddWidget(holder);

        // Far outside every widget: the broadcast still reaches the inner one,
        // in its own coordinates, and nobody on the way sees it.
        event.fire(*root, {500, 400}, true);
        EXPECT_EQ(log, Log{L"inner:" + std::wstring(event.name) + L":b(489,378)"});
    }
}

TEST(InputRouting, BroadcastToAWidgetWithTheBitCallsItsOverride)
{
    for (const MouseEvent& event : kMouseEvents) {
        SCOPED_TRACE(event.name);
        Log log;
        gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
        auto holder = MakeRecorder(log, L"holder", event.bit, 10, 20);
        holder->AddWidget(MakeRecorder(log, L"inner", event.bit, 1, 2));
        root->AddWidget(holder);
        event.fire(*root, {50, 50}, true);
        const std::wstring name = event.name;
        EXPECT_EQ(log, (Log{L"holder:" + name + L":b(40,30)", L"inner:" + name + L":b(39,28)"}));
    }
}

// A handler that empties its parent's list and fills it again while the
// parent routes: the rest of the pass goes on over the children the parent
// had when it started (the ones dropped stay alive meanwhile), and the next
// event sees the new list and its masks.
TEST(InputRouting, HandlerThatClearsAndReAddsChildrenMidPass)
{
    for (const MouseEvent& event : kMouseEvents) {
        SCOPED_TRACE(event.name);
        const std::wstring name = event.name;
        Log log;
        gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
        auto holder = MakeRecorder(log, L"holder", 0);
        root->AddWidget(holder);
        auto kept = MakeRecorder(log, L"kept", event.bit);
        holder->AddWidget(kept);
        auto rebuilder = MakeRecorder(log, L"rebuilder", event.bit);
        holder->AddWidget(rebuilder);
        bool rebuilt = false;
        CBaseWidget* const list = holder.get();
        rebuilder->hook = [&log, &rebuilt, list, &kept, &event] {
            if (rebuilt) return;
            rebuilt = true;
            list->RemoveAllWidgets();
            list->AddWidget(kept);
            list->AddWidget(MakeRecorder(log, L"fresh", event.bit));
        };
        rebuilder.reset();  // only the holder's list keeps it

        event.fire(*root, {5, 5}, true);
        EXPECT_EQ(log, (Log{L"rebuilder:" + name + L":b(5,5)", L"kept:" + name + L":b(5,5)"}));
        log.clear();
        event.fire(*root, {5, 5}, true);
        EXPECT_EQ(log, (Log{L"fresh:" + name + L":b(5,5)", L"kept:" + name + L":b(5,5)"}));

        // Emptied in the middle of a pass through a widget without the bit.
        log.clear();
        kept->hook = [list] { list->RemoveAllWidgets(); };
        event.fire(*root, {5, 5}, true);
        EXPECT_EQ(log, (Log{L"fresh:" + name + L":b(5,5)", L"kept:" + name + L":b(5,5)"}));
        EXPECT_EQ(holder->GetChildrenBroadcastMask(), 0);
        log.clear();
        event.fire(*root, {5, 5}, true);
        EXPECT_TRUE(log.empty());
    }
}

TEST(InputRouting, KeyHandlerThatClearsAndReAddsChildrenMidPass)
{
    Log log;
    gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
    auto first = MakeRecorder(log, L"first", CWidget::BroadcastOnKeyDown);
    auto second = MakeRecorder(log, L"second", CWidget::BroadcastOnKeyDown);
    root->AddWidget(second);
    root->AddWidget(first);
    auto fresh = MakeRecorder(log, L"fresh", CWidget::BroadcastOnKeyDown);
    bool rebuilt = false;
    first->hook = [&] {
        if (rebuilt) return;
        rebuilt = true;
        root->RemoveAllWidgets();
        root->AddWidget(fresh);
    };
    EXPECT_FALSE(root->OnKeyDown('K', 0, 0, false));
    EXPECT_EQ(log, (Log{L"first:key:b(0,0)", L"second:key:b(0,0)"}));
    log.clear();
    root->OnKeyDown('K', 0, 0, false);
    EXPECT_EQ(log, Log{L"fresh:key:b(0,0)"});
}

// Each step edits the tree and then compares the subtree mask of the widgets
// involved, right away, with the recursive one.
TEST(InputRouting, SubtreeMaskFollowsAdditionAndRemovalAtOnce)
{
    Log log;
    gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
    auto top = MakeRecorder(log, L"top", CWidget::BroadcastOnChar);
    auto middle = MakeRecorder(log, L"middle", 0);
    auto leaf = MakeRecorder(log, L"leaf", CWidget::BroadcastOnKeyUp);
    root->AddWidget(top);
    top->AddWidget(middle);
    EXPECT_EQ(top->GetChildrenBroadcastMask(), CWidget::BroadcastOnChar);

    middle->AddWidget(leaf);
    EXPECT_EQ(top->GetChildrenBroadcastMask(), CWidget::BroadcastOnChar | CWidget::BroadcastOnKeyUp);
    EXPECT_EQ(middle->GetChildrenBroadcastMask(), CWidget::BroadcastOnKeyUp);

    // A removed child counts until its parent's next update takes it out.
    middle->RemoveWidget(leaf.get());
    EXPECT_EQ(top->GetChildrenBroadcastMask(), CWidget::BroadcastOnChar | CWidget::BroadcastOnKeyUp);
    middle->Update();
    EXPECT_EQ(top->GetChildrenBroadcastMask(), CWidget::BroadcastOnChar);
    EXPECT_EQ(middle->GetChildrenBroadcastMask(), 0);

    // Re-added below a fresh widget, then everything dropped at once.
    auto lower = MakeRecorder(log, L"lower", CWidget::BroadcastOnMouseWheel);
    lower->AddWidget(leaf);
    EXPECT_EQ(lower->GetChildrenBroadcastMask(), CWidget::BroadcastOnMouseWheel | CWidget::BroadcastOnKeyUp);
    middle->AddWidget(lower);
    EXPECT_EQ(top->GetChildrenBroadcastMask(),
              CWidget::BroadcastOnChar | CWidget::BroadcastOnMouseWheel | CWidget::BroadcastOnKeyUp);
    top->RemoveAllWidgets();
    EXPECT_EQ(top->GetChildrenBroadcastMask(), CWidget::BroadcastOnChar);
    EXPECT_EQ(middle->GetChildrenBroadcastMask(), CWidget::BroadcastOnMouseWheel | CWidget::BroadcastOnKeyUp);
}

// Removed from one parent and added to another before the first one's next
// update, a widget is in both lists while its parent link names only the
// second; what is added below it afterwards counts for both parents.
TEST(InputRouting, SubtreeMaskOfAFormerParentFollowsAChildMovedBeforeItsUpdate)
{
    Log log;
    gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
    auto from = MakeRecorder(log, L"from", 0);
    auto to = MakeRecorder(log, L"to", 0);
    auto moved = MakeRecorder(log, L"moved", 0);
    root->AddWidget(from);
    root->AddWidget(to);
    from->AddWidget(moved);
    EXPECT_EQ(from->GetChildrenBroadcastMask(), 0);

    from->RemoveWidget(moved.get());
    to->AddWidget(moved);
    moved->RemFlags(CBaseWidget::FlagDead);
    moved->AddWidget(MakeRecorder(log, L"typist", CWidget::BroadcastOnKeyDown));
    EXPECT_EQ(from->GetChildrenBroadcastMask(), CWidget::BroadcastOnKeyDown);
    EXPECT_EQ(to->GetChildrenBroadcastMask(), CWidget::BroadcastOnKeyDown);
}

// Random trees built and edited in code: after every edit the subtree mask of
// every widget, attached or not, answers as the recursive one.
TEST(InputRouting, SubtreeMaskMatchesTheRecursiveOneOverRandomEdits)
{
    static const int kMasks[] = {0,
                                 CWidget::BroadcastOnChar,
                                 CWidget::BroadcastOnKeyDown | CWidget::BroadcastOnKeyUp,
                                 CWidget::BroadcastOnMouseMove,
                                 CWidget::BroadcastOnMouseDown | CWidget::BroadcastOnMouseUp,
                                 CWidget::BroadcastOnDoubleClick,
                                 CWidget::BroadcastOnMouseWheel,
                                 0,
                                 0};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&random](size_t count) { return size_t(random() % count); };
        Log log;
        gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
        std::vector<WidgetPtr> widgets;
        // A parent: the root or any widget, attached or not.
        const auto parentAt = [&](size_t i) -> CBaseWidget& {
            return i == widgets.size() ? static_cast<CBaseWidget&>(*root) : *widgets[i];
        };
        for (int step = 0; step < 400; ++step) {
            const int what = int(pick(8));
            if (what <= 2 || widgets.empty()) {
                const int mask = kMasks[pick(std::size(kMasks))];
                WidgetPtr widget = MakeRecorder(log, L"w" + std::to_wstring(widgets.size()), mask);
                parentAt(pick(widgets.size() + 1)).AddWidget(widget);
                widgets.push_back(widget);
            } else if (what == 3) {
                // Move a widget below another one that is not inside it.
                CWidget& widget = *widgets[pick(widgets.size())];
                CBaseWidget& target = parentAt(pick(widgets.size() + 1));
                if (InSubtree(widget, &target)) continue;
                if (CBaseWidget* parent = widget.GetParentWidget()) parent->RemoveWidget(&widget);
                if (pick(2)) widget.RemFlags(CBaseWidget::FlagDead);
                target.AddWidget(&widget);
            } else if (what == 4) {
                CWidget& widget = *widgets[pick(widgets.size())];
                if (CBaseWidget* parent = widget.GetParentWidget()) parent->RemoveWidget(&widget);
            } else if (what == 5) {
                parentAt(pick(widgets.size() + 1)).Update();
            } else if (what == 6) {
                if (pick(4) == 0) parentAt(pick(widgets.size() + 1)).RemoveAllWidgets();
            } else {
                // Reordering changes no mask.
                CWidget& widget = *widgets[pick(widgets.size())];
                if (pick(2)) widget.SetLayer(unsigned(pick(3)));
                else widget.LayInFront(widgets[pick(widgets.size())].get());
            }
            for (const WidgetPtr& widget : widgets)
                ASSERT_EQ(widget->GetChildrenBroadcastMask(), ReferenceMask(*widget))
                    << "step " << step << ", widget " << std::string(widget->GetId().begin(), widget->GetId().end());
        }
    }
}
