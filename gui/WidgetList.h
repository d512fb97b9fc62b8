#pragma once
// A widget's child list: a deque, so that a child inserted at the front moves
// no other. The library's clear() walks the block map of a list that never
// held an element as if there were one (arithmetic on a null pointer), and so
// does everything that ends in it: an erase of the whole list, an assignment,
// a move. Here each of those leaves an empty list as it is.
#include <boost/container/deque.hpp>
#include <boost/intrusive_ptr.hpp>
#include <initializer_list>

namespace vorn::gui {

class CWidget;
using WidgetPtr = boost::intrusive_ptr<CWidget>;

class CWidgetList : public boost::container::deque<WidgetPtr> {
    using Base = boost::container::deque<WidgetPtr>;

public:
    using Base::Base;
    CWidgetList() = default;
    CWidgetList(const CWidgetList&) = default;
    CWidgetList(CWidgetList&&) = default;
    CWidgetList& operator=(const CWidgetList& other);
    CWidgetList& operator=(CWidgetList&& other) noexcept;
    CWidgetList& operator=(std::initializer_list<WidgetPtr> list);

    void clear() noexcept;
    iterator erase(const_iterator position);
    iterator erase(const_iterator first, const_iterator last);
    template <class Iterator>
    void assign(Iterator first, Iterator last)
    {
        if (first == last) clear();
        else Base::assign(first, last);
    }
    void assign(size_type count, const WidgetPtr& widget);
    void assign(std::initializer_list<WidgetPtr> list);
};

}  // namespace vorn::gui
