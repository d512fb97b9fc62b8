/*
 * Copies the selection between tree widget nodes and the model objects whose numbers they keep as
 * user data, in the direction toTree picks. A node whose user data maps to no object is passed
 * over.
 */
#include "quest/EditorSelection.h"

#include "quest/SceneGroup.h"
#include "quest/TreeNode.h"
#include "quest/TreeNodeTable.h"

namespace hobe {
namespace {

using CNode = vorn::gui::CTreeWidget::CNode;

void Sinc(CNode& node, CTreeNode& object, bool toTree)
{
    if (!toTree) {
        object.SetSelected(node.ReadFlag(CNode::FlagSelected));
    } else if (object.IsSelected()) {
        node.RaiseFlag(CNode::FlagSelected);
    } else {
        node.ClearFlag(CNode::FlagSelected);
    }
}

}  // namespace

void SincSelection(CNode* top, bool toTree)
{
    if (!top) return;
    CNode* node = top->GetFirstChild();
    while (node) {
        if (CTreeNode* object = CTreeNodeTable::IntToTreeNode(node->GetUserData())) Sinc(*node, *object, toTree);
        if (node->GetFirstChild()) {
            node = node->GetFirstChild();
            continue;
        }
        while (node && node != top && !node->GetNextSibling()) node = node->GetParent();
        node = node && node != top ? node->GetNextSibling() : nullptr;
    }
}

void SincGroupSelection(CNode* top, bool toTree)
{
    if (!top) return;
    // Only top's direct children are looked at; groups nested deeper keep their selection.
    for (CNode* node = top->GetFirstChild(); node; node = node->GetNextSibling())
        if (auto* group = dynamic_cast<CSceneGroup*>(CTreeNodeTable::IntToTreeNode(node->GetUserData())))
            Sinc(*node, *group, toTree);
}

}  // namespace hobe
