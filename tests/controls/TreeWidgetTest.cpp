/*
 * Exercises the tree widget through the fixture's mouse helpers and recording handler. The tests
 * cover style loading, drag-and-drop zones and refusals, MoveNode's checks and the order of its
 * events, click selection with modifiers and vetoes, the expand mark, icon and double click,
 * scroll ranges and edge scrolling, and hit rectangles. They also cover bad templates, the
 * lifetime of held nodes, handlers that clear or replace themselves, and very large trees.
 * Positions come from TextX and RowY, which assume the 20-pixel font, the 16-pixel offset and no
 * scrolling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/Lua.h"
#include "tests/controls/TreeFixture.h"

namespace vorn::test {
namespace {

using gui::CTreeWidget;
using CNode = CTreeWidget::CNode;

// Rows lie 20 pixels apart; a node of depth k shows its text from 16 (k + 2).
int TextX(int depth)
{
    // The +5 puts the point 5 pixels into the text, e.g. depth 0 gives 37 and depth 1 gives 53.
    return 16 * (depth + 2) + 5;
}
int RowY(int row, int into = 5)
{
    // into is the offset within the row, e.g. RowY(1, 6) is 26.
    return 20 * row + into;
}

TEST_F(TreeTest, LoadsItsStyleAndPlacesTheBars)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    EXPECT_TRUE(tree->HasCheckMarks());
    EXPECT_FLOAT_EQ(tree->GetOffset(), 16);
    ASSERT_NE(tree->GetVerticalScroll(), nullptr);
    EXPECT_EQ(tree->GetRowColor(CTreeWidget::ColorDragTarget), graphics::Color(10, 11, 12, 255));
    // Loading the complete "t" template logs nothing.
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TreeTest, DropZonesSplitGroupRowsInThirdsAndOtherRowsInHalves)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    Leaf(*tree, L"a");
    CNode* g = Group(*tree, L"g");
    Leaf(*tree, L"c");
    Leaf(*tree, L"b");
    // Rows: a 0, g 1, c 2, b 3; pressing on b starts dragging it.
    Down(TextX(0), RowY(3));
    ASSERT_TRUE(tree->IsDragging());
    struct Case {
        int y;
        const char* target;
        int zone;
    } cases[] = {
        {RowY(1, 6), "g", CTreeWidget::ZoneAbove},  {RowY(1, 7), "g", CTreeWidget::ZoneInto},
        {RowY(1, 13), "g", CTreeWidget::ZoneInto},  {RowY(1, 14), "g", CTreeWidget::ZoneBelow},
        {RowY(0, 10), "a", CTreeWidget::ZoneAbove}, {RowY(0, 11), "a", CTreeWidget::ZoneBelow},
    };
    for (const Case& c : cases) {
        Move(TextX(0), c.y);
        EXPECT_EQ(Text(tree->GetDropTarget()), c.target) << c.y;
        EXPECT_EQ(tree->GetDropZone(), c.zone) << c.y;
    }
    (void)g;
}

TEST_F(TreeTest, DropsRefusedWhereTheNodeWouldNotMoveOrWouldEnterItself)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    Leaf(*tree, L"a");
    CNode* g = Group(*tree, L"g");
    Group(*tree, L"h", g);
    Leaf(*tree, L"b");
    // Rows: a, g, h (inside g), b. Drag g.
    Down(TextX(0), RowY(1));
    ASSERT_TRUE(tree->IsDragging());
    struct Case {
        int x, y;
        const char* why;
    } cases[] = {
        {TextX(1), RowY(2, 10), "into its own descendant"},
        {TextX(0), RowY(3, 2), "above its next sibling"},
        {TextX(0), RowY(0, 18), "below its previous sibling"},
        {TextX(0), RowY(1, 10), "onto itself"},
    };
    for (const Case& c : cases) {
        Move(c.x, c.y);
        EXPECT_EQ(tree->GetDropTarget(), nullptr) << c.why;
    }
    // Releasing over a refused spot leaves the order a, g, h, b unchanged.
    Up(TextX(0), RowY(0, 18));
    EXPECT_EQ(Text(tree->GetFirstNode()->GetNextSibling()), "g");
}

TEST_F(TreeTest, DropBelowAnExpandedGroupAppendsAndBelowACollapsedOneFollows)
{
    // Expanded rows are g 0, x 1, c 2, b 3; collapsed rows are g 0, c 1, b 2. Either way b is
    // dragged to offset 18 of g's row, the below zone.
    for (bool expanded : {true, false}) {
        const gui::TreeWidgetPtr tree = MakeTree();
        Handle(*tree);
        CNode* g = Group(*tree, L"g", nullptr, expanded);
        Leaf(*tree, L"x", g);
        Leaf(*tree, L"c");
        CNode* b = Leaf(*tree, L"b");
        events.clear();
        Down(TextX(0), RowY(expanded ? 3 : 2));
        Move(TextX(0), RowY(0, 18));
        Up(TextX(0), RowY(0, 18));
        if (expanded) {
            // Below an expanded group, b becomes g's last child after x, and event 1 reports the
            // former parent, the root.
            EXPECT_EQ(b->GetParent(), g);
            EXPECT_EQ(Text(b->GetPrevSibling()), "x");
            EXPECT_EQ(events.back(), "1:b:");  // the former parent is the root
        } else {
            EXPECT_EQ(b->GetParent(), tree->GetRoot());
            EXPECT_EQ(b->GetPrevSibling(), g);
        }
        // Either way b ends up unselected.
        EXPECT_FALSE(b->ReadFlag(CNode::FlagSelected));
        // Empties the root so that the next round's tree is the only one under the pointer.
        root->RemoveAllWidgets();
    }
}

TEST_F(TreeTest, AReleaseOutsideTheTreeEndsTheDragWithoutAMove)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    CNode* a = Leaf(*tree, L"a");
    Leaf(*tree, L"b");
    Down(TextX(0), RowY(0));
    Move(TextX(0), RowY(1, 15));
    EXPECT_NE(tree->GetDropTarget(), nullptr);
    // 350,250 lies outside the 300 x 200 tree, so the drag ends without a move even though a
    // target was shown.
    Up(350, 250);
    EXPECT_FALSE(tree->IsDragging());
    EXPECT_EQ(tree->GetFirstNode(), a);
}

TEST_F(TreeTest, MoveNodeRefusals)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    const gui::TreeWidgetPtr other = MakeTree();
    Handle(*tree);
    CNode* g = Group(*tree, L"g");
    CNode* inner = Group(*tree, L"inner", g);
    CNode* leaf = Leaf(*tree, L"leaf");
    CNode* stranger = Group(*other, L"stranger");
    // The NodePtr keeps the node alive after RemoveNode, so it can be passed as a detached node.
    const CTreeWidget::NodePtr removed = Leaf(*tree, L"removed");
    tree->RemoveNode(removed.get());
    TakeLog();
    struct Case {
        const char* name;
        CNode *node, *parent, *after;
        bool veto;
        size_t warnings;
    } cases[] = {
        {"veto first", g, tree->GetRoot(), nullptr, true, 0}, {"root", tree->GetRoot(), g, nullptr, false, 0},
        {"foreign after", leaf, g, stranger, false, 0},       {"non-group", g, leaf, nullptr, false, 0},
        {"no change", leaf, tree->GetRoot(), g, false, 0},    {"own subtree", g, inner, nullptr, false, 0},
        {"null node", nullptr, g, nullptr, false, 1},         {"null parent", leaf, nullptr, nullptr, false, 1},
        {"detached", removed.get(), g, nullptr, false, 1},    {"other tree", stranger, g, nullptr, false, 1},
    };
    for (const Case& c : cases) {
        events.clear();
        // Captured by reference so that each case vetoes only when its veto is set.
        answers[CTreeWidget::EventCheckNodeParent] = [&c](CNode*) { return !c.veto; };
        // Every case fails. Cases without a warning call the handler exactly once, while null,
        // detached and other-tree arguments log one warning and never reach the handler.
        EXPECT_FALSE(tree->MoveNode(c.node, c.parent, c.after)) << c.name;
        EXPECT_EQ(TakeLog().size(), c.warnings) << c.name;
        const bool asked = c.warnings == 0;
        EXPECT_EQ(events.size(), asked ? 1u : 0u) << c.name;
    }
    // None of the refused calls changed the tree: g still comes first, followed by leaf.
    EXPECT_EQ(tree->GetFirstNode(), g);
    EXPECT_EQ(g->GetNextSibling(), leaf);
    answers.clear();
    events.clear();
    EXPECT_TRUE(tree->MoveNode(leaf, inner, nullptr));
    // A successful move asks with event 3, naming the node and its new parent, then reports event
    // 1 with the old parent, the root.
    EXPECT_EQ((std::vector<std::string>{"3:leaf:inner", "1:leaf:"}), events);
}

TEST_F(TreeTest, SelectionByClicks)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    Handle(*tree);
    CNode* g = Group(*tree, L"g");
    Leaf(*tree, L"a", g);
    Leaf(*tree, L"b", g);
    Leaf(*tree, L"c", g);
    Leaf(*tree, L"d", g);
    Leaf(*tree, L"top");
    SelectionChanges();
    // Rows: g 0, a 1, b 2, c 3, d 4, top 5.
    struct Step {
        const char* name;
        int row, depth, modifiers;
        const char* veto;
        const char* selected;
        int changes;
    } steps[] = {
        {"plain", 1, 1, 0, "", "a", 1},
        {"ctrl adds", 3, 1, gui::CBaseWidget::ControlPressed, "", "a,c", 1},
        {"ctrl removes", 1, 1, gui::CBaseWidget::ControlPressed, "", "c", 1},
        {"shift range from the anchor", 4, 1, gui::CBaseWidget::ShiftPressed, "", "a,b,c,d", 1},
        {"shift with a veto in the range", 2, 1, gui::CBaseWidget::ShiftPressed, "", "a,b", 1},
        {"shift range vetoed inside", 4, 1, gui::CBaseWidget::ShiftPressed, "c", "a,b,d", 1},
        {"shift with the anchor elsewhere", 5, 0, gui::CBaseWidget::ShiftPressed, "", "top", 1},
        {"vetoed click", 2, 1, 0, "b", "", 1},
        {"no row", 9, 0, 0, "", "", 0},
    };
    for (const Step& step : steps) {
        answers[CTreeWidget::EventOnNodeSelection] = [&step](CNode* node) { return Text(node) != step.veto; };
        ClickWith(TextX(step.depth), RowY(step.row), step.modifiers);
        EXPECT_EQ(Selected(*tree), step.selected) << step.name;
        EXPECT_EQ(SelectionChanges(), step.changes) << step.name;
    }
    // Clicks without movement never leave a drag running.
    EXPECT_FALSE(tree->IsDragging());
}

TEST_F(TreeTest, TheMarkCollapsesDeselectingInsideAndTheIconAsksTheHandler)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    Handle(*tree);
    CNode* g = Group(*tree, L"g");
    Leaf(*tree, L"a", g);
    Click(TextX(1), RowY(1));
    SelectionChanges();
    // x 8 falls on g's mark, the first 16 pixels of depth 0. Collapsing g deselects a, which is
    // inside it, reports one change and leaves one row.
    Click(8, RowY(0, 10));
    EXPECT_FALSE(g->ReadFlag(CNode::FlagExpanded));
    EXPECT_EQ(Selected(*tree), "");
    EXPECT_EQ(SelectionChanges(), 1);
    EXPECT_EQ(tree->EnumRows(), 1u);
    // Expanding again adds a's row back without reselecting it, so no change is reported.
    Click(8, RowY(0, 10));
    EXPECT_EQ(SelectionChanges(), 0);
    EXPECT_EQ(tree->EnumRows(), 2u);
    events.clear();
    answers[CTreeWidget::EventIconClicked] = [](CNode*) { return true; };
    // x 24 is on g's icon: event 4 is reported, and even a true answer selects nothing.
    Click(16 + 8, RowY(0, 10));
    EXPECT_EQ((std::vector<std::string>{"4:g:-"}), events);
    EXPECT_EQ(Selected(*tree), "");
    events.clear();
    // The double click reports only event 5 and collapses g, which was expanded before it.
    DoubleClick(TextX(0), RowY(0));
    EXPECT_EQ((std::vector<std::string>{"5:g:-"}), events);
    EXPECT_FALSE(g->ReadFlag(CNode::FlagExpanded));
}

TEST_F(TreeTest, ScrollToNodeShowsTheNodeAsTheFourthRow)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    // A copy of the fixture's font with 16-pixel rows.
    graphics::CFont font16 = *Font();
    font16.PixHeight = 16;
    tree->SetFont(&font16);
    std::vector<CNode*> nodes;
    for (int i = 0; i < 40; ++i) nodes.push_back(Leaf(*tree, L"n"));
    tree->ScrollToNode(nodes[9]);
    // The node goes fourth from the top: (9 - 3) x 16 = 96. For nodes[1] the same rule gives a
    // negative value, which is held at 0.
    EXPECT_FLOAT_EQ(tree->GetScrollValue(true), 96);
    tree->ScrollToNode(nodes[1]);
    EXPECT_FLOAT_EQ(tree->GetScrollValue(true), 0);
    EXPECT_FLOAT_EQ(tree->GetScrollValue(false), 0);
}

TEST_F(TreeTest, ScrollBarsFollowTheVisibleRows)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    CNode* g = Group(*tree, L"g");
    for (int i = 0; i < 20; ++i) Leaf(*tree, L"abc", g);
    // The range is the row count times the row height plus 1: 21 x 20 + 1 = 421.
    EXPECT_FLOAT_EQ(tree->GetVerticalScroll()->GetMaxValue(), 21 * 20 + 1);
    EXPECT_FLOAT_EQ(tree->GetHorizontalScroll()->GetMaxValue(), 16 + 16 + 16 + 16 + 30);
    tree->SetScrollValue(true, 100);
    EXPECT_FLOAT_EQ(tree->GetScrollValue(true), 100);
    misc::Rect<float> rect;
    // At scroll 100, y 5 falls in row 5, an "abc" leaf; its rectangle is given relative to the
    // view, so its Y is 0.
    EXPECT_EQ(Text(tree->FindNodeByPos({float(TextX(1)), 5}, rect)), "abc");
    EXPECT_FLOAT_EQ(rect.Y, 100 - 100);
    g->ClearFlag(CNode::FlagExpanded);
    // With g collapsed one row remains: 1 x 20 + 1 = 21.
    EXPECT_FLOAT_EQ(tree->GetVerticalScroll()->GetMaxValue(), 21);
}

TEST_F(TreeTest, DraggingNearAnEdgeScrollsOneUnitPerMove)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    for (int i = 0; i < 40; ++i) Leaf(*tree, L"abcdefghijklmnopqrstuvwxyz");
    tree->SetScrollValue(true, 50);
    tree->SetScrollValue(false, 10);
    Down(TextX(0), 100);
    ASSERT_TRUE(tree->IsDragging());
    // The bottom edge of the area left above the horizontal bar.
    const float bottom = 200 - tree->GetHorizontalScroll()->GetSize().Y;
    struct Case {
        int x, y;
        float horizontal, vertical;
    } cases[] = {
        {100, 100, 10, 50}, {100, int(bottom) - 20, 10, 51}, {100, int(bottom) - 20, 10, 52},
        {100, 20, 10, 51},  {20, 100, 9, 51},                {100, 100, 9, 51},
    };
    for (const Case& c : cases) {
        Move(c.x, c.y);
        EXPECT_FLOAT_EQ(tree->GetScrollValue(false), c.horizontal) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(tree->GetScrollValue(true), c.vertical) << c.x << "," << c.y;
    }
}

TEST_F(TreeTest, FindNodeByPosMissesLeaveAZeroRectangle)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    Leaf(*tree, L"a");
    misc::Rect<float> rect(1, 2, 3, 4);
    EXPECT_EQ(tree->FindNodeByPos({200, 5}, rect), nullptr);
    // A miss resets the rectangle to all zeros, whatever it held before.
    EXPECT_EQ(rect, misc::Rect<float>());
    EXPECT_EQ(Text(tree->FindNodeByPos({1, 20}, rect)), "a");
    // The rectangle is 42 wide and 21 high, so y 20, the first pixel of the next row, still hits
    // row 0.
    EXPECT_EQ(rect, misc::Rect<float>(0, 0, 16 + 16 + 10, 21));
}

TEST_F(TreeTest, BadStylesLogAndLeaveATreeThatHitsNothing)
{
    const gui::TreeWidgetPtr bare = MakeTree("nofont");
    // A template without a font logs once, and the tree then hits and draws nothing.
    EXPECT_EQ(TakeLog().size(), 1u);
    Leaf(*bare, L"a");
    misc::Rect<float> rect;
    EXPECT_EQ(bare->FindNodeByPos({40, 5}, rect), nullptr);
    EXPECT_EQ(Drawn(*bare), "nothing");
    const gui::TreeWidgetPtr bad = MakeTree("badcheck");
    const std::vector<std::wstring> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(L"Check texture (\"box\") for \"tree\" tree widget is wrong!"), std::wstring::npos);
    EXPECT_FALSE(bad->HasCheckMarks());
    // A template that is not there is named, once for all it lacks.
    for (const char* missing : {"nope", ""}) {
        const gui::TreeWidgetPtr lost = MakeTree(missing);
        EXPECT_EQ(TakeLog(), std::vector<std::wstring>{L"gui/30: Tree widget \"tree\": no tree template \"" +
                                                       platform::Utf8ToWide(missing) +
                                                       L"\"; its rows are neither drawn nor hit"});
        Leaf(*lost, L"a");
        EXPECT_EQ(lost->FindNodeByPos({40, 5}, rect), nullptr);
        EXPECT_EQ(Drawn(*lost), "nothing");
    }
}

TEST_F(TreeTest, RemoveNodeEndsTheDragAndDropsTheAnchor)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    CNode* g = Group(*tree, L"g");
    Leaf(*tree, L"a", g);
    Leaf(*tree, L"b");
    // The press on a, inside g, starts the drag and makes a the anchor.
    Down(TextX(1), RowY(1));
    ASSERT_TRUE(tree->IsDragging());
    // Removing g, which holds the dragged node, ends the drag and clears the anchor, so the later
    // release moves nothing.
    tree->RemoveNode(g);
    EXPECT_FALSE(tree->IsDragging());
    EXPECT_EQ(tree->GetAnchor(), nullptr);
    Up(TextX(0), RowY(0));
    EXPECT_EQ(Text(tree->GetFirstNode()), "b");
}

TEST_F(TreeTest, NodesHeldOutliveRemovalClearAndTheTree)
{
    CTreeWidget::NodePtr removed, cleared, ended, child;
    {
        // Built without a template, since only node links are checked here.
        const gui::TreeWidgetPtr tree(new CTreeWidget);
        removed = Group(*tree, L"r");
        child = Leaf(*tree, L"rc", removed.get());
        // A removed node loses its tree but keeps its own children.
        tree->RemoveNode(removed.get());
        EXPECT_EQ(removed->GetTree(), nullptr);
        EXPECT_EQ(child->GetParent(), removed.get());
        cleared = Leaf(*tree, L"c");
        Leaf(*tree, L"after c");
        // Clear unlinks top-level nodes from the root, but a held node still reaches its old
        // sibling.
        tree->Clear();
        EXPECT_EQ(cleared->GetParent(), nullptr);
        EXPECT_EQ(Text(cleared->GetNextSibling()), "after c");
        ended = Leaf(*tree, L"e");
    }
    // Destroying the tree unlinks nodes that were still in it.
    EXPECT_EQ(ended->GetParent(), nullptr);
    EXPECT_EQ(ended->GetTree(), nullptr);
    // Releasing the last reference to the parent clears the child's parent and sibling links.
    removed.reset();
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetPrevSibling(), nullptr);
}

TEST_F(TreeTest, ASelectionDeletedFrontToBackAndHandlersThatClearOrReplaceThemselves)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    for (int i = 0; i < 5; ++i) Leaf(*tree, L"n")->RaiseFlag(CNode::FlagSelected);
    CTreeWidget::SelectedNodesT selected;
    // The list holds references, so removing nodes front to back while popping them leaves an
    // empty tree.
    tree->GetSelectedNodes(selected);
    while (!selected.empty()) {
        tree->RemoveNode(selected.front().get());
        selected.pop_front();
    }
    EXPECT_EQ(tree->GetFirstNode(), nullptr);

    Leaf(*tree, L"a");
    int calls = 0;
    // During the selection event the handler clears the tree and removes itself; it is called
    // exactly once, and no drag is left running.
    tree->SetEventHandler([&](CTreeWidget* self, int event, CNode*, CNode*) {
        ++calls;
        if (event == CTreeWidget::EventOnNodeSelection) {
            self->Clear();
            self->SetEventHandler(CTreeWidget::EventHandler());
        }
        return true;
    });
    Click(TextX(0), RowY(0));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tree->GetFirstNode(), nullptr);
    EXPECT_FALSE(tree->IsDragging());
}

TEST_F(TreeTest, ManySiblingsAndADeepChainComeAndGoWithoutRecursion)
{
    {
        const gui::TreeWidgetPtr tree(new CTreeWidget);
        // 200000 top-level siblings, the last one with user data 199999, are built, searched and
        // destroyed.
        for (int i = 0; i < 200000; ++i) tree->AddNode(graphics::CImage(), L"s", 0, i);
        EXPECT_EQ(tree->FindNodeByUserData(199999)->GetUserData(), 199999);
    }
    const gui::TreeWidgetPtr tree(new CTreeWidget);
    CNode* parent = tree->GetRoot();
    // A 50000-deep chain with every level expanded gives 50000 visible rows; the selected leaf is
    // found, and the chain is cleared.
    for (int i = 0; i < 50000; ++i) {
        parent = tree->AddNode(graphics::CImage(), L"d", parent, 0, i);
        parent->RaiseFlag(CNode::FlagGroup | CNode::FlagExpanded);
    }
    parent->RaiseFlag(CNode::FlagSelected);
    tree->UpdateNodes();
    EXPECT_EQ(tree->EnumRows(), 50000u);
    CTreeWidget::SelectedNodesT selected;
    tree->GetSelectedNodes(selected);
    EXPECT_EQ(selected.size(), 1u);
    tree->Clear();
}

TEST_F(TreeTest, AHandlerWhoseStateIsGoneAnswersAsNoHandlerWithOneWarning)
{
    const gui::TreeWidgetPtr tree = MakeTree();
    CNode* g = Group(*tree, L"g");
    CNode* leaf = Leaf(*tree, L"leaf");
    {
        // The Lua state is destroyed when this block ends, while the tree still names "H.f" in it.
        lua::CLua state(L"", false);
        tree->SetEventHandler(&state, "H.f");
    }
    TakeLog();
    // Both moves go ahead as they would with no handler, and only one warning is logged for the
    // two.
    EXPECT_TRUE(tree->MoveNode(leaf, g, nullptr));
    EXPECT_TRUE(tree->MoveNode(leaf, tree->GetRoot(), nullptr));
    EXPECT_EQ(TakeLog().size(), 1u);
}

}  // namespace
}  // namespace vorn::test
