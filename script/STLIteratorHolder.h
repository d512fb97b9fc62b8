#pragma once
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

#include "script/Misuse.h"
#include "script/TrackedIterator.h"

namespace quillet::impl {

// The forward iterator under a reverse one.
template <class Iterator>
struct ForwardIteratorOf {
    using Type = Iterator;
    static constexpr bool kReverse = false;
};
template <class Base>
struct ForwardIteratorOf<std::reverse_iterator<Base>> {
    using Type = Base;
    static constexpr bool kReverse = true;
};

// A standard iterator of a container, as a script holds it. Every step is
// checked against the container it came from: a position that left its
// container (moved past an end, taken before the container changed) is
// reported as a misuse instead of being read or moved.
//
// Positions are counted in the iterator's own direction: 0 designates the
// first element it visits, size() is its end ("_end" or "rend").
template <class Container, class Iterator>
class STLIteratorHolder : public TrackedIterator<Container> {
    static constexpr bool kReverse = ForwardIteratorOf<Iterator>::kReverse;
    using Forward = typename ForwardIteratorOf<Iterator>::Type;

public:
    static constexpr bool kRandomAccess =
        std::is_base_of_v<std::random_access_iterator_tag, typename std::iterator_traits<Forward>::iterator_category>;
    static constexpr bool kConstKind = std::is_same_v<Forward, typename Container::const_iterator>;
    static constexpr bool kReverseKind = kReverse;
    using ContainerType = Container;
    using Element = typename Container::value_type;
    using Reference = std::conditional_t<kConstKind, const Element&, Element&>;

    STLIteratorHolder(Container& container, Iterator position)
        : TrackedIterator<Container>(&container), m_Iterator(position)
    {
    }

    const Iterator& Get() const { return m_Iterator; }
    Container& GetOwner() const { return *this->GetContainer(); }

    // The position in the iterator's own container; a misuse when it is none.
    size_t Position(const char* operation) const
    {
        const size_t position = PositionIn(GetOwner());
        if (position == kNone) Fail(operation, "the iterator is no longer a position of its container.");
        return position;
    }
    // The same, for an iterator that must belong to the given container.
    size_t PositionOf(const Container& container, const char* operation) const
    {
        if (this->GetContainer() != &container) Fail(operation, "the iterator belongs to another container.");
        return Position(operation);
    }
    // A position that designates an element.
    size_t ElementPosition(const char* operation) const
    {
        const size_t position = Position(operation);
        if (position >= GetOwner().size()) Fail(operation, "the iterator is at the end of its container.");
        return position;
    }

    // The iterator at a position of its own container.
    Iterator At(size_t position) const
    {
        Container& container = GetOwner();
        Forward it = Begin(container);
        std::advance(it, static_cast<std::ptrdiff_t>(kReverse ? container.size() - position : position));
        if constexpr (kReverse) {
            return Iterator(it);
        } else {
            return it;
        }
    }
    // The checked iterator itself, fresh from its container.
    Iterator Checked(const char* operation) const { return At(Position(operation)); }

    Reference Value() const { return *At(ElementPosition("value")); }
    void SetValue(const Element& value) const { *At(ElementPosition("value")) = value; }

    void Inc()
    {
        const size_t position = Position("inc");
        if (position >= GetOwner().size()) Fail("inc", "the iterator would leave its container.");
        m_Iterator = At(position + 1);
    }
    void Dec()
    {
        const size_t position = Position("dec");
        if (position == 0) Fail("dec", "the iterator would leave its container.");
        m_Iterator = At(position - 1);
    }
    STLIteratorHolder Moved(long long offset, const char* operation) const
    {
        const long long target = static_cast<long long>(Position(operation)) + offset;
        if (target < 0 || target > static_cast<long long>(GetOwner().size()))
            Fail(operation, "the iterator would leave its container.");
        return STLIteratorHolder(GetOwner(), At(static_cast<size_t>(target)));
    }

    bool operator==(const STLIteratorHolder& other) const
    {
        return this->GetContainer() == other.GetContainer() && m_Iterator == other.m_Iterator;
    }
    // Order in the iterators' direction; only within one container.
    bool Before(const STLIteratorHolder& other, bool orSame, const char* operation) const
    {
        if (this->GetContainer() != other.GetContainer())
            Fail(operation, "iterators of different containers can't be compared.");
        const size_t a = Position(operation);
        const size_t b = other.Position(operation);
        return orSame ? a <= b : a < b;
    }

    // Copies of the elements from first up to last, which must be positions
    // of one container in that order.
    static std::vector<Element> CopyRange(const STLIteratorHolder& first, const STLIteratorHolder& last,
                                          const char* operation)
    {
        if (first.GetContainer() != last.GetContainer())
            first.Fail(operation, "the range's iterators belong to different containers.");
        const size_t from = first.Position(operation);
        const size_t to = last.Position(operation);
        if (from > to) first.Fail(operation, "the range ends before it begins.");
        std::vector<Element> copy;
        copy.reserve(to - from);
        Iterator it = first.At(from);
        for (size_t n = from; n < to; ++n, ++it) copy.push_back(*it);
        return copy;
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    static Forward Begin(Container& container)
    {
        if constexpr (kConstKind) {
            return container.cbegin();
        } else {
            return container.begin();
        }
    }
    static Forward End(Container& container)
    {
        if constexpr (kConstKind) {
            return container.cend();
        } else {
            return container.end();
        }
    }

    [[noreturn]] void Fail(const char* operation, const char* problem) const
    {
        ThrowMisuse(ContainerKind<Container>::kName, operation, problem);
    }

    bool IsPositionIn(const Container& container) const override { return PositionIn(container) != kNone; }

    // Only the iterator's own fields are read until it is known to be a
    // position of the container (a vector's or deque's from before a
    // reallocation holds pointers into freed storage).
    size_t PositionIn(const Container& container) const
    {
        Container& c = const_cast<Container&>(container);
        Forward position;
        if constexpr (kReverse) {
            position = m_Iterator.base();
        } else {
            position = m_Iterator;
        }
        const Forward first = Begin(c);
        size_t index = 0;
        if constexpr (kRandomAccess) {
            const auto distance = position - first;
            if (distance < 0 || static_cast<size_t>(distance) > c.size()) return kNone;
            if (!(first + distance == position)) return kNone;
            index = static_cast<size_t>(distance);
        } else {
            const Forward end = End(c);
            for (Forward it = first;; ++it, ++index) {
                if (it == position) break;
                if (it == end) return kNone;
            }
        }
        return kReverse ? c.size() - index : index;
    }

    Iterator m_Iterator;
};

template <class Container>
using IteratorOf = STLIteratorHolder<Container, typename Container::iterator>;
template <class Container>
using ConstIteratorOf = STLIteratorHolder<Container, typename Container::const_iterator>;
template <class Container>
using ReverseIteratorOf = STLIteratorHolder<Container, typename Container::reverse_iterator>;
template <class Container>
using ConstReverseIteratorOf = STLIteratorHolder<Container, typename Container::const_reverse_iterator>;

}  // namespace quillet::impl
