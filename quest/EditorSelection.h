#pragma once
#include "controls/TreeWidget.h"

namespace hobe {

// The selection of an editor tree and of the model objects its nodes keep as
// user data (numbers from CTreeNodeTable), made the same one way or the
// other: to the tree when toTree, else to the objects.

// Over every descendant of the node, each before its own children.
void SincSelection(vorn::gui::CTreeWidget::CNode* node, bool toTree);
// Over the node's direct children whose user data is a scene group.
void SincGroupSelection(vorn::gui::CTreeWidget::CNode* node, bool toTree);

}  // namespace hobe
