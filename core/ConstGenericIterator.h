#pragma once

namespace vorn::misc {

// The cursor of CGenericIterator over a list that may only be read.
template <class List>
class CConstGenericIterator {
public:
    using Element = typename List::value_type;
    using Position = typename List::const_iterator;

    CConstGenericIterator() = default;
    explicit CConstGenericIterator(const List& list) : m_Container(&list), m_Current(list.begin()) {}

    bool IsEnd() const { return !m_Container || m_Current == m_Container->end(); }
    // Only before the end.
    void Next() { ++m_Current; }
    const Element& Get() const { return *m_Current; }

    const List* GetContainer() const { return m_Container; }
    const Position& GetCurrent() const { return m_Current; }

private:
    const List* m_Container = nullptr;
    Position m_Current{};
};

}  // namespace vorn::misc
