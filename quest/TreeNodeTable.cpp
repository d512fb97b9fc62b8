/*
 * Keeps node addresses with weak life tokens in one static map. A lookup checks the token, and
 * sweeps keep expired entries bounded.
 */
#include "quest/TreeNodeTable.h"

#include <algorithm>

#include "quest/TreeNode.h"

namespace hobe {
namespace {

// Entries of destroyed objects are swept when the table has doubled since
// the last sweep.
size_t g_SweepAt = 64;

}  // namespace

std::map<std::intptr_t, std::weak_ptr<const char>>& CTreeNodeTable::Table()
{
    static std::map<std::intptr_t, std::weak_ptr<const char>> table;
    return table;
}

void CTreeNodeTable::DropExpired()
{
    auto& table = Table();
    for (auto entry = table.begin(); entry != table.end();) {
        if (entry->second.expired()) entry = table.erase(entry);
        else ++entry;
    }
    // The next sweep comes when the size doubles, and not below 64: with 40 entries left the
    // threshold becomes 80.
    g_SweepAt = std::max<size_t>(64, table.size() * 2);
}

std::intptr_t CTreeNodeTable::TreeNodeToInt(CTreeNode* node)
{
    if (!node) return 0;
    const auto value = reinterpret_cast<std::intptr_t>(node);
    // Registering an address again overwrites its token, so a new node at a freed address replaces
    // the stale entry.
    Table()[value] = node->GetLifeToken();
    if (Table().size() >= g_SweepAt) DropExpired();
    return value;
}

CTreeNode* CTreeNodeTable::IntToTreeNode(std::intptr_t value)
{
    auto& table = Table();
    const auto entry = table.find(value);
    if (entry == table.end()) return nullptr;
    // An expired entry is erased on the spot and reads as none.
    if (entry->second.expired()) {
        table.erase(entry);
        return nullptr;
    }
    return reinterpret_cast<CTreeNode*>(value);
}

}  // namespace hobe
