#pragma once
#include <cstdint>
#include <map>
#include <memory>

namespace hobe {

class CTreeNode;

// Model objects stored as numbers (an editor tree node's user data): the
// number is the object's address, and the table of the objects handed out
// gives an object back only while it lives, so a stale or made-up number
// reads as none.
class CTreeNodeTable {
public:
    // 0 for null.
    static std::intptr_t TreeNodeToInt(CTreeNode* node);
    // Null unless the number came from TreeNodeToInt for an object still alive.
    static CTreeNode* IntToTreeNode(std::intptr_t value);

private:
    static std::map<std::intptr_t, std::weak_ptr<const char>>& Table();
    static void DropExpired();
};

}  // namespace hobe
