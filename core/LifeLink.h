#pragma once
#include <memory>

namespace vorn::misc {

// A non-owning link to an object that carries a life token (CLifeToken): it
// keeps nothing alive and reads null once the object has been destroyed.
template <class T>
class CLifeLink {
public:
    CLifeLink() = default;
    CLifeLink(T* object) { Set(object); }
    CLifeLink& operator=(T* object)
    {
        Set(object);
        return *this;
    }

    void Set(T* object)
    {
        m_Object = object;
        m_Life = object ? object->GetLifeToken() : std::weak_ptr<const char>();
    }
    T* Get() const { return m_Object && !m_Life.expired() ? m_Object : nullptr; }

private:
    T* m_Object = nullptr;
    std::weak_ptr<const char> m_Life;
};

}  // namespace vorn::misc
