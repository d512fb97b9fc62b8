/*
 * Checks the tree widget as Lua scripts see it, through a fixture that runs Lua and collects
 * errors. kScript builds a tree whose handler is named by the global path "H.f", with a group g
 * and inside it a leaf of user type 1 and data 42. The tests read constants and node accessors,
 * and feed MoveNode different handler answers, including a replaced or deleted handler. They also
 * show that nodes referenced from scripts or held in a SelectedNodesT container outlive their
 * removal and the tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/TreeWidget.h"
#include "tests/gui/GuiLuaFixture.h"

using namespace vorn;
using gui::testing::GuiLuaFixture;

namespace {

// H.f answers each event from "answer" and logs "<event>:<node>:<second>".
const char* const kScript = R"(
G = vorn.gui
T = G.CTreeWidget
H = {}
log = {}
answer = true
local function name(n) if n == nil then return '-' end return tostring(n.GetText()) end
function H.f(tree, event, node, second)
    log[#log + 1] = event .. ':' .. name(node) .. ':' .. name(second)
    if answer == 'error' then error('handler failed', 0) end
    return answer
end
tree = T()
state = vorn.lua.CLua.GetLua('gui_lua_test')
tree.SetEventHandler(state, 'H.f')
icon = vorn.graphics.CImage('')
g = tree.AddNode(icon, 'g', 0, 0)
g.RaiseFlag(T.CNode.FlagGroup)
leaf = tree.AddNode(icon, 'leaf', g, 1, 42)
)";

// Moves the leaf between g and the root.
const char* const kToggle =
    "dest = tostring(leaf.GetParent().GetText()) == 'g' and g.GetParent() or g moved = tree.MoveNode(leaf, dest, nil)";

class TreeLuaTest : public GuiLuaFixture {
protected:
    // Every test starts from the tree, handler and nodes that kScript creates.
    TreeLuaTest() { Run(kScript); }
};

TEST_F(TreeLuaTest, ConstantsAndNodesAsScriptsSeeThem)
{
    EXPECT_EQ(Eval("T.EventOnNodeSelection"), "6");
    EXPECT_EQ(Eval("T.CNode.FlagGroup"), "4");
    EXPECT_EQ(Eval("leaf.GetParent().GetText()"), "g");
    EXPECT_EQ(Eval("tree.FindNodeByUserData(42).GetUserType()"), "1");
    EXPECT_EQ(Eval("tree.GetFirstNode().GetFirstChild().GetUserData()"), "42");
    // This tree was built with no template, so the point misses, FindNodeByPos returns nil and the
    // rectangle's width drops from 3 to 0.
    Run("rect = vorn.misc.FloatRect(1, 2, 3, 4) found = tree.FindNodeByPos(vorn.misc.FloatVector(5, 5), nil, rect)");
    EXPECT_EQ(Eval("tostring(found) .. rect.Width"), "nil0");
    // Each AddNode in kScript raised event 0 with the new node and no second node.
    EXPECT_EQ(Eval("table.concat(log, ' ')"), "0:g:- 0:leaf:-");
}

TEST_F(TreeLuaTest, MovesFollowTheHandlersAnswerResolvedAtEachEvent)
{
    // true and 1 let the move happen and 0 refuses it, so a number counts by being nonzero; nil, a
    // string or a raised error each refuse and add one error report.
    struct Case {
        const char* answer;
        bool moved;
        size_t reports;
    } cases[] = {
        {"true", true, 0}, {"1", true, 0},      {"0", false, 0},
        {"nil", false, 1}, {"'yes'", false, 1}, {"'error'", false, 1},
    };
    for (const Case& c : cases) {
        // log is reset for each case; kToggle moves the leaf the other way after each success and
        // retries the same move after a refusal.
        Run(std::string("answer = ") + c.answer + " log = {}");
        Run(kToggle);
        EXPECT_EQ(Eval("tostring(moved)"), c.moved ? "true" : "false") << c.answer;
        EXPECT_EQ(TakeErrors().size(), c.reports) << c.answer;
    }
    // The handler is looked up by name at each event, so the replacement runs: it sees event 3
    // only, and its false refuses the move, so no event 1 follows.
    Run("log = {} answer = true H.f = function(tree, event) log[#log + 1] = 'new' .. event return false end");
    Run(kToggle);
    EXPECT_EQ(Eval("tostring(moved) .. table.concat(log)"), "falsenew3");
    // With H.f gone the move is refused and one error is reported.
    Run("H.f = nil");
    Run(kToggle);
    EXPECT_EQ(Eval("tostring(moved)"), "false");
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(TreeLuaTest, NodesKeptByScriptsOutliveTheirRemoval)
{
    // g and leaf stay referenced by script globals, so they outlive removal, Clear and the tree
    // itself, and leaf keeps its parent link and user data.
    Run("tree.RemoveNode(g) tree.Clear() tree = nil collectgarbage()");
    EXPECT_EQ(Eval("tostring(leaf.GetParent().GetText()) .. leaf.GetUserData()"), "g42");
    // Once g is collected, leaf's parent reads as nil.
    Run("g = nil collectgarbage()");
    EXPECT_EQ(Eval("tostring(leaf.GetParent())"), "nil");
}

TEST_F(TreeLuaTest, SelectedNodesKeepTheirNodesAndOfferTheContainerMethods)
{
    Run("leaf.RaiseFlag(T.CNode.FlagSelected) g.RaiseFlag(T.CNode.FlagSelected)");
    // Nodes come back in tree order, g before its child leaf.
    Run("nodes = T.SelectedNodesT() tree.GetSelectedNodes(nodes)");
    EXPECT_EQ(Eval("nodes.size()"), "2");
    EXPECT_EQ(Eval("tostring(nodes.front().GetText()) .. tostring(nodes.back().GetText())"), "gleaf");
    // The container's references alone keep leaf alive after removal and the script's own
    // references are dropped.
    Run("tree.RemoveNode(g) g = nil leaf = nil collectgarbage()");
    EXPECT_EQ(Eval("tostring(nodes.back().GetText()) .. nodes.back().GetUserData()"), "leaf42");
    // The container takes a node straight from AddNode; 'new' is a top-level node with user type 0
    // and data 7.
    Run("nodes.pop_back() nodes.push_back(tree.AddNode(icon, 'new', 0, 7))");
    EXPECT_EQ(Eval("nodes.back().GetUserData()"), "7");
    EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
