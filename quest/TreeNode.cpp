/*
 * Hands out the node's life token, made on first request.
 */
#include "quest/TreeNode.h"

namespace hobe {

std::weak_ptr<const char> CTreeNode::GetLifeToken() const
{
    if (!m_Life) m_Life = std::make_shared<const char>(0);
    return m_Life;
}

}  // namespace hobe
