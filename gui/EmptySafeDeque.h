#pragma once
// A boost deque whose emptying leaves an empty list as it is. The library's
// clear() walks the block map of a list that never held an element as if there
// were one (arithmetic on a null pointer), and so does everything that ends in
// it: an erase of the whole list, an assignment, a move. Here none of those
// reaches the library's clear() with nothing to clear. The deque is a
// parameter so that a test can stand a checking one in for it.
#include <initializer_list>

namespace vorn::gui {

template <class Deque>
class CEmptySafeDeque : public Deque {
    using Base = Deque;

public:
    using typename Base::const_iterator;
    using typename Base::iterator;
    using typename Base::size_type;
    using typename Base::value_type;

    using Base::Base;
    CEmptySafeDeque() = default;
    CEmptySafeDeque(const CEmptySafeDeque&) = default;
    CEmptySafeDeque(CEmptySafeDeque&&) = default;

    CEmptySafeDeque& operator=(const CEmptySafeDeque& other)
    {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    CEmptySafeDeque& operator=(CEmptySafeDeque&& other) noexcept
    {
        if (this != &other) {
            clear();
            Base::swap(other);
        }
        return *this;
    }
    CEmptySafeDeque& operator=(std::initializer_list<value_type> list)
    {
        assign(list.begin(), list.end());
        return *this;
    }

    void clear() noexcept
    {
        if (!this->empty()) Base::clear();
    }
    iterator erase(const_iterator position) { return Base::erase(position); }
    iterator erase(const_iterator first, const_iterator last)
    {
        if (first == last) return first.unconst();
        return Base::erase(first, last);
    }
    template <class Iterator>
    void assign(Iterator first, Iterator last)
    {
        if (first == last) clear();
        else Base::assign(first, last);
    }
    void assign(size_type count, const value_type& value)
    {
        if (count == 0) clear();
        else Base::assign(count, value);
    }
    void assign(std::initializer_list<value_type> list) { assign(list.begin(), list.end()); }
};

}  // namespace vorn::gui
