#pragma once
// A walk over every group of a settings tree, breadth first: a deep tree must
// not cost the walk its stack.
#include <cstddef>
#include <vector>

#include "core/SettingsGroup.h"

namespace vorn::fuzz {

template <class Visit>
void ForEachGroup(const core::CSettingsGroup& root, Visit visit)
{
    std::vector<const core::CSettingsGroup*> pending{&root};
    for (size_t i = 0; i < pending.size(); ++i) {
        visit(*pending[i]);
        for (const core::SettingsGroupPtr& child : pending[i]->GetChildren()) pending.push_back(child.get());
    }
}

}  // namespace vorn::fuzz
