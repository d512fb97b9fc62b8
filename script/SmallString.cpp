/*
 * Keeps a short text inside the object and a longer one in a heap block, choosing only by length.
 * Moves hand over either the inline bytes or the heap pointer and leave the source empty. JoinName
 * builds dotted names from two of these strings.
 */
#include "script/SmallString.h"

#include <cstring>

namespace quillet::impl {

SmallString::SmallString(SmallString&& other) noexcept
{
    TakeFrom(other);
}

SmallString& SmallString::operator=(const SmallString& other)
{
    if (this != &other) {
        // Copying into a temporary first leaves this string untouched if the allocation throws.
        SmallString copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SmallString& SmallString::operator=(SmallString&& other) noexcept
{
    if (this != &other) {
        Release();
        TakeFrom(other);
    }
    return *this;
}

void SmallString::TakeFrom(SmallString& other) noexcept
{
    m_Length = other.m_Length;
    if (other.IsInline()) {
        std::memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
    } else {
        m_Heap = other.m_Heap;
    }
    // Emptying the source makes it inline again, so its later Release does not free the block this
    // string now owns.
    other.m_Length = 0;
    other.m_Inline[0] = '\0';
}

void SmallString::Assign(std::string_view text)
{
    const size_t length = text.size() > kMaxLength ? kMaxLength : text.size();
    // m_Length is set first because IsInline reads it: 20 characters give a heap block of 21.
    m_Length = static_cast<uint16_t>(length);
    char* target = m_Inline;
    if (!IsInline()) {
        m_Heap = new char[length + 1];
        target = m_Heap;
    }
    if (length) std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

void SmallString::Release()
{
    if (!IsInline()) delete[] m_Heap;
    m_Length = 0;
    m_Inline[0] = '\0';
}

SmallString JoinName(const SmallString& prefix, const SmallString& name)
{
    if (prefix.empty()) return name;
    std::string joined(prefix.View());
    joined += '.';
    joined += name.View();
    return SmallString(joined);
}

}  // namespace quillet::impl
