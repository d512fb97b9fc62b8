#pragma once
#include "core/RefCountedObj.h"

namespace hobe {

// The base of every class of the quest model (quest, level, scene, scene
// objects): counted through intrusive pointers, selectable in the editor, and
// watched through its life token by the plain links of the model
// (misc::CLifeLink), which read null once the node is gone.
class CTreeNode : public vorn::misc::CRefCountedObj {
public:
    CTreeNode() = default;
    // A copy is a node of its own: its count and its watchers start afresh.
    CTreeNode(const CTreeNode&) : CRefCountedObj() {}
    CTreeNode& operator=(const CTreeNode&) { return *this; }
    ~CTreeNode() override = default;

    virtual bool IsSelected() const { return false; }
    virtual void SetSelected(bool selected) {}
};

}  // namespace hobe
