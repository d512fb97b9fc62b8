/*
 * These tests check the link between editor tree nodes and scene objects. CTreeNodeTable turns an
 * object pointer into an integer that a node keeps as user data, and gives the object back only
 * while it lives. SincSelection and SincGroupSelection copy the selected state one way: their bool
 * picks object-to-node (true) or node-to-object (false). Each test builds the fixed EditorTree,
 * sets one side, calls a sync and checks the other side. A Lua fixture then makes the same calls
 * from scripts after registering the framework and quest bindings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "controls/TreeWidget.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "quest/EditorSelection.h"
#include "quest/ImageObject.h"
#include "quest/QuestLuaRegistration.h"
#include "quest/SceneGroup.h"
#include "quest/TreeNodeTable.h"
#include "tests/script/ScriptFixture.h"

namespace {

using hobe::CTreeNodeTable;
using vorn::gui::CTreeWidget;
using CNode = CTreeWidget::CNode;

// A tree of group g holding object a and group h, h holding object b, and
// a top-level node whose user data is no object.
struct EditorTree {
    EditorTree()
    {
        // The constructor body can use tree, g, h, a and b because their default member
        // initializers run before it; nodes are added parent first.
        gNode = Add(g.get(), tree->GetRoot());
        aNode = Add(a.get(), gNode);
        hNode = Add(h.get(), gNode);
        bNode = Add(b.get(), hNode);
        // 12345 was never handed out by TreeNodeToInt, so lookups find no object for this node and
        // both syncs leave its flag untouched.
        stray = tree->AddNode(vorn::graphics::CImage(), L"stray", 0, 12345);
    }
    CNode* Add(hobe::CTreeNode* object, CNode* parent)
    {
        // Every node, including those of image objects, gets FlagGroup; only the object type
        // stored in the user data tells them apart.
        CNode* node = tree->AddNode(vorn::graphics::CImage(), L"n", parent, 0, CTreeNodeTable::TreeNodeToInt(object));
        node->RaiseFlag(CNode::FlagGroup);
        return node;
    }

    boost::intrusive_ptr<CTreeWidget> tree{new CTreeWidget};
    boost::intrusive_ptr<hobe::CSceneGroup> g{new hobe::CSceneGroup}, h{new hobe::CSceneGroup};
    boost::intrusive_ptr<hobe::CImageObject> a{new hobe::CImageObject}, b{new hobe::CImageObject};
    CNode *gNode, *aNode, *hNode, *bNode, *stray;
};

TEST(TreeNodeTable, GivesBackLivingObjectsOnly)
{
    boost::intrusive_ptr<hobe::CSceneGroup> group(new hobe::CSceneGroup);
    const std::intptr_t value = CTreeNodeTable::TreeNodeToInt(group.get());
    EXPECT_EQ(CTreeNodeTable::IntToTreeNode(value), group.get());
    EXPECT_EQ(CTreeNodeTable::TreeNodeToInt(nullptr), 0);
    EXPECT_EQ(CTreeNodeTable::IntToTreeNode(0), nullptr);
    // A value the table never handed out gives null, even one a few bytes from a live object's
    // value.
    EXPECT_EQ(CTreeNodeTable::IntToTreeNode(value + 8), nullptr);
    // Dropping the last reference destroys the group, after which its old integer maps to null.
    group.reset();
    EXPECT_EQ(CTreeNodeTable::IntToTreeNode(value), nullptr);
}

TEST(EditorSelection, SincSelectionBothWaysOverTheWholeSubtree)
{
    EditorTree t;
    t.a->SetSelected(true);
    t.b->SetSelected(true);
    t.hNode->RaiseFlag(CNode::FlagSelected);
    t.stray->RaiseFlag(CNode::FlagSelected);
    // Object to node over every level below the root: aNode and bNode are raised, hNode is cleared
    // because h is not selected, and stray keeps its flag.
    hobe::SincSelection(t.tree->GetRoot(), true);
    EXPECT_TRUE(t.aNode->ReadFlag(CNode::FlagSelected));
    EXPECT_TRUE(t.bNode->ReadFlag(CNode::FlagSelected));
    EXPECT_FALSE(t.hNode->ReadFlag(CNode::FlagSelected));
    EXPECT_TRUE(t.stray->ReadFlag(CNode::FlagSelected));

    t.aNode->ClearFlag(CNode::FlagSelected);
    t.gNode->RaiseFlag(CNode::FlagSelected);
    // Node to object from gNode: a follows its cleared node, and b stays selected because bNode
    // still carries the flag.
    hobe::SincSelection(t.gNode, false);
    EXPECT_FALSE(t.a->IsSelected());
    EXPECT_TRUE(t.b->IsSelected());
    EXPECT_FALSE(t.g->IsSelected());  // the node itself is not walked
}

TEST(EditorSelection, SincGroupSelectionTakesDirectGroupChildrenOnly)
{
    EditorTree t;
    t.a->SetSelected(true);
    t.h->SetSelected(true);
    // Only the scene group h follows its object; aNode stays clear although a is selected, because
    // a is an image object.
    hobe::SincGroupSelection(t.gNode, true);
    EXPECT_TRUE(t.hNode->ReadFlag(CNode::FlagSelected));
    EXPECT_FALSE(t.aNode->ReadFlag(CNode::FlagSelected));

    t.hNode->ClearFlag(CNode::FlagSelected);
    t.bNode->RaiseFlag(CNode::FlagSelected);
    t.gNode->RaiseFlag(CNode::FlagSelected);
    // From the root only gNode is a direct child: g becomes selected, h keeps its earlier state,
    // and b stays unselected although bNode is flagged.
    hobe::SincGroupSelection(t.tree->GetRoot(), false);
    EXPECT_TRUE(t.g->IsSelected());
    EXPECT_TRUE(t.h->IsSelected());  // not a direct child of the root
    EXPECT_FALSE(t.b->IsSelected());
    // hNode's flag was cleared above, so syncing from gNode now deselects h.
    hobe::SincGroupSelection(t.gNode, false);
    EXPECT_FALSE(t.h->IsSelected());
}

class EditorSelectionLua : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        // Base setup runs first, so the registrations that follow install the vorn and hobe tables
        // into the fixture's state before any script runs.
        ScriptFixture::SetUp();
        vorn::lua::RegisterFrameworkForLua(Lua());
        hobe::RegisterQuestEngineForLua(Lua());
    }
};

TEST_F(EditorSelectionLua, ScriptsStoreObjectsInNodesAndSyncTheSelection)
{
    Do(R"(
        tree = vorn.gui.CTreeWidget()
        group = hobe.CSceneGroup()
        group.RaiseFlag(hobe.CBaseSceneObject.FlagSelected)
        node = tree.AddNode(vorn.graphics.CImage(''), 'g', 0, hobe.TreeNodeToInt(group))
        hobe.SincSelection(tree.GetFirstNode().GetParent(), true)
    )");
    EXPECT_EQ(Eval("hobe.IntToIntTreeNode(node.GetUserData()) == nil"), "false");
    EXPECT_EQ(Eval("node.ReadFlag(vorn.gui.CTreeWidget.CNode.FlagSelected)"), "true");
    Do("node.ClearFlag(vorn.gui.CTreeWidget.CNode.FlagSelected) hobe.SincGroupSelection(node.GetParent(), false)");
    EXPECT_EQ(Eval("group.ReadFlag(hobe.CBaseSceneObject.FlagSelected)"), "false");
    // The node keeps only an integer, so once group is nil and collected, the lookup below yields
    // nil.
    Do("value = node.GetUserData() group = nil collectgarbage()");
    EXPECT_EQ(Eval("hobe.IntToIntTreeNode(value)"), "nil");
    EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
