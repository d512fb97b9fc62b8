/*
 * Orders wide strings as their UTF-16 encodings would sort: each side is expanded into code units
 * on the fly and the two are compared unit by unit.
 */
#include "core/StringCompare.h"

#include <cstdint>
#include <utility>

namespace vorn::misc {
namespace {

// The UTF-16 units of a text, one character at a time.
class Utf16Units {
public:
    explicit Utf16Units(const std::wstring& text) : m_Text(text) {}

    bool AtEnd() const { return m_Pending == 0 && m_Next == m_Text.size(); }

    char16_t Take()
    {
        if (m_Pending != 0) return std::exchange(m_Pending, 0);
        const auto c = static_cast<uint32_t>(m_Text[m_Next++]);
        if (c > 0x10FFFF) return 0xFFFD;
        if (c < 0x10000) return static_cast<char16_t>(c);
        // Example: U+1F600 is 0xF600 past the BMP, so the high surrogate 0xD83D is returned now
        // and the low 0xDE00 on the next Take.
        m_Pending = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    }

private:
    const std::wstring& m_Text;
    size_t m_Next = 0;
    char16_t m_Pending = 0;
};

}  // namespace

bool StringCompare(const std::wstring& a, const std::wstring& b)
{
    Utf16Units left(a);
    Utf16Units right(b);
    while (!left.AtEnd() && !right.AtEnd()) {
        const char16_t l = left.Take();
        const char16_t r = right.Take();
        if (l != r) return l < r;
    }
    // Here one side has run out; a left side that ended first, or together with the right, sorts
    // first or equal.
    return left.AtEnd();
}

}  // namespace vorn::misc
