/*
 * Assignment, clear, erase and assign for the widget child list, each routed so that an empty list
 * or an empty range reaches no base operation that would change it.
 */
#include "gui/WidgetList.h"

#include "gui/Widget.h"

namespace vorn::gui {

CWidgetList& CWidgetList::operator=(const CWidgetList& other)
{
    // Self-assignment is skipped. Otherwise the contents are replaced element by element.
    if (this != &other) assign(other.begin(), other.end());
    return *this;
}

CWidgetList& CWidgetList::operator=(CWidgetList&& other) noexcept
{
    if (this != &other) {
        // This list is cleared before the swap, so the moved-from list ends up empty.
        clear();
        Base::swap(other);
    }
    return *this;
}

CWidgetList& CWidgetList::operator=(std::initializer_list<WidgetPtr> list)
{
    assign(list.begin(), list.end());
    return *this;
}

void CWidgetList::clear() noexcept
{
    // The base clear runs only on a non-empty list, so an empty list is left exactly as it is.
    if (!empty()) Base::clear();
}

CWidgetList::iterator CWidgetList::erase(const_iterator position)
{
    return Base::erase(position);
}

CWidgetList::iterator CWidgetList::erase(const_iterator first, const_iterator last)
{
    // An empty range returns its position, made mutable, without calling the base erase.
    if (first == last) return first.unconst();
    return Base::erase(first, last);
}

void CWidgetList::assign(size_type count, const WidgetPtr& widget)
{
    // A zero count is routed to clear instead of the base assign.
    if (count == 0) clear();
    else Base::assign(count, widget);
}

void CWidgetList::assign(std::initializer_list<WidgetPtr> list)
{
    assign(list.begin(), list.end());
}

}  // namespace vorn::gui
