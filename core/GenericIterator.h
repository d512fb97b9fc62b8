#pragma once

namespace vorn::misc {

// A cursor over a list that an object owns: the owner's Get method builds it
// at the list's first element, and its user walks it with IsEnd, Get and
// Next. It refers into the list without holding it.
template <class List>
class CGenericIterator {
public:
    using Element = typename List::value_type;
    using Position = typename List::iterator;

    // A cursor that was never attached: it is at its end.
    CGenericIterator() = default;
    explicit CGenericIterator(List& list) : m_Container(&list), m_Current(list.begin()) {}

    bool IsEnd() const { return !m_Container || m_Current == m_Container->end(); }
    // Only before the end.
    void Next() { ++m_Current; }
    Element& Get() { return *m_Current; }
    const Element& Get() const { return *m_Current; }

    List* GetContainer() const { return m_Container; }
    const Position& GetCurrent() const { return m_Current; }

private:
    List* m_Container = nullptr;
    Position m_Current{};
};

}  // namespace vorn::misc
