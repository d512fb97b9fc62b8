#pragma once
#include <unordered_map>
#include <vector>

namespace quillet::impl {

// The base of the binding's iterator objects: the container an iterator
// walks, with every living iterator of a container type listed by container,
// so that an operation moving elements between two containers (swap, merge)
// moves their iterators with them. Main thread only, like every script call.
template <class Container>
class TrackedIterator {
public:
    Container* GetContainer() const { return m_Container; }

    // After elements moved between a and b: each iterator of either that is
    // now a position of the other one follows its element there.
    static void FollowElements(Container& a, Container& b)
    {
        std::vector<TrackedIterator*> iterators;
        for (Container* container : {&a, &b}) {
            const auto head = Heads().find(container);
            if (head == Heads().end()) continue;
            for (TrackedIterator* it = head->second; it; it = it->m_Next) iterators.push_back(it);
        }
        for (TrackedIterator* it : iterators) {
            Container& own = *it->m_Container;
            Container& other = &own == &a ? b : a;
            // A position of both (an empty vector's) stays where it is.
            if (!it->IsPositionIn(other) || it->IsPositionIn(own)) continue;
            it->Detach();
            it->Attach(&other);
        }
    }

protected:
    explicit TrackedIterator(Container* container) { Attach(container); }
    TrackedIterator(const TrackedIterator& other) { Attach(other.m_Container); }
    TrackedIterator& operator=(const TrackedIterator& other)
    {
        if (this != &other) {
            Detach();
            Attach(other.m_Container);
        }
        return *this;
    }
    virtual ~TrackedIterator() { Detach(); }

    virtual bool IsPositionIn(const Container& container) const = 0;

private:
    // Never destroyed: iterators may outlive the statics.
    static std::unordered_map<const Container*, TrackedIterator*>& Heads()
    {
        static auto* heads = new std::unordered_map<const Container*, TrackedIterator*>();
        return *heads;
    }

    void Attach(Container* container)
    {
        m_Container = container;
        TrackedIterator*& head = Heads()[container];
        m_Prev = nullptr;
        m_Next = head;
        if (head) head->m_Prev = this;
        head = this;
    }

    void Detach()
    {
        if (m_Next) m_Next->m_Prev = m_Prev;
        if (m_Prev) {
            m_Prev->m_Next = m_Next;
        } else if (m_Next) {
            Heads()[m_Container] = m_Next;
        } else {
            Heads().erase(m_Container);
        }
        m_Prev = m_Next = nullptr;
    }

    Container* m_Container = nullptr;
    TrackedIterator* m_Prev = nullptr;
    TrackedIterator* m_Next = nullptr;
};

}  // namespace quillet::impl
