#pragma once
#include <algorithm>
#include <iterator>

namespace hobe {

// The insertion rule of every list of the quest model: directly after the
// first element equal to the reference (searching from the front), or at the
// front when the reference is null or not in the list.
template <class List, class Element, class Reference>
void InsertAfterReference(List& list, const Element& element, const Reference* reference)
{
    auto at = list.begin();
    if (reference) {
        auto found = std::find_if(list.begin(), list.end(), [reference](const auto& e) { return e.get() == reference; });
        if (found != list.end()) at = std::next(found);
    }
    list.insert(at, element);
}

// Removes every element equal to the given one.
template <class List, class Reference>
void RemoveEvery(List& list, const Reference* element)
{
    list.remove_if([element](const auto& e) { return e.get() == element; });
}

}  // namespace hobe
