#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet::impl {

// The binding's narrow string for names and texts: up to 13 characters live
// in the object itself, longer texts in a heap block of exactly length + 1.
class SmallString {
public:
    static constexpr size_t kInlineCapacity = 13;
    static constexpr size_t kMaxLength = 0xFFFF;

    SmallString() { m_Inline[0] = '\0'; }
    SmallString(std::string_view text) { Assign(text); }
    SmallString(const char* text) { Assign(text ? std::string_view(text) : std::string_view()); }
    SmallString(const SmallString& other) { Assign(other.View()); }
    SmallString(SmallString&& other) noexcept;
    SmallString& operator=(const SmallString& other);
    SmallString& operator=(SmallString&& other) noexcept;
    ~SmallString() { Release(); }

    const char* c_str() const { return IsInline() ? m_Inline : m_Heap; }
    size_t size() const { return m_Length; }
    bool empty() const { return m_Length == 0; }
    std::string_view View() const { return std::string_view(c_str(), m_Length); }
    std::string ToString() const { return std::string(View()); }
    bool IsInline() const { return m_Length <= kInlineCapacity; }

    bool operator==(const SmallString& o) const { return View() == o.View(); }
    bool operator!=(const SmallString& o) const { return View() != o.View(); }
    bool operator<(const SmallString& o) const { return View() < o.View(); }

private:
    // Texts longer than the 16-bit length are cut to it.
    void Assign(std::string_view text);
    void Release();
    // Takes the other's text over (this one holds none), leaving it empty.
    void TakeFrom(SmallString& other) noexcept;

    union {
        char m_Inline[kInlineCapacity + 1];
        char* m_Heap;
    };
    uint16_t m_Length = 0;
};

// A prefix joined to a name with "." (the name alone when the prefix is empty).
SmallString JoinName(const SmallString& prefix, const SmallString& name);

}  // namespace quillet::impl
