#pragma once
#include <memory>

namespace vorn::misc {

// What an object hands to those who point at it without owning it (plain
// links, script values): a token that expires when the object is destroyed,
// however that happens. A base (or member) of every class whose objects
// native code deletes while others may still point at them. The token is made
// at the first request, so an object nobody watches pays one empty pointer;
// the loader thread may ask for it while the main thread does. A copy is an
// object of its own: its token starts afresh, and assignment keeps the token
// of the object assigned to.
class CLifeToken {
public:
    CLifeToken() = default;
    CLifeToken(const CLifeToken&) noexcept {}
    CLifeToken& operator=(const CLifeToken&) noexcept { return *this; }
    ~CLifeToken() = default;

    std::weak_ptr<const char> GetLifeToken() const
    {
        std::shared_ptr<const char> life = std::atomic_load(&m_Life);
        if (life) return life;
        auto made = std::make_shared<const char>(0);
        // Another thread may have made one meanwhile: then life is that one.
        if (std::atomic_compare_exchange_strong(&m_Life, &life, made)) return made;
        return life;
    }

private:
    mutable std::shared_ptr<const char> m_Life;
};

}  // namespace vorn::misc
