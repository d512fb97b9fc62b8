#pragma once
#include <memory>

namespace hobe {

// A non-owning link to a node of the quest model (a scene's level, a state's
// group, a level's focused object): it keeps nothing alive and reads null
// once the node it points at has been destroyed.
template <class T>
class CNodeLink {
public:
    CNodeLink() = default;
    CNodeLink(T* node) { Set(node); }
    CNodeLink& operator=(T* node)
    {
        Set(node);
        return *this;
    }

    void Set(T* node)
    {
        m_Node = node;
        m_Life = node ? node->GetLifeToken() : std::weak_ptr<const char>();
    }
    T* Get() const { return m_Node && !m_Life.expired() ? m_Node : nullptr; }

private:
    T* m_Node = nullptr;
    std::weak_ptr<const char> m_Life;
};

}  // namespace hobe
