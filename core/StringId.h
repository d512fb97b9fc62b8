#pragma once
#include <cstddef>
#include <functional>
#include <string>

// An interned wide string: one pointer into StringIdPool. Two identifiers are
// equal exactly when their texts are; sorted containers order them by text.
class CStringId {
public:
    CStringId();
    CStringId(const std::wstring& text);
    CStringId(const wchar_t* text);

    const std::wstring& GetString() const { return *m_Text; }
    operator const std::wstring&() const { return *m_Text; }
    const wchar_t* c_str() const { return m_Text->c_str(); }
    bool empty() const { return m_Text->empty(); }

    bool operator==(const CStringId& o) const { return m_Text == o.m_Text; }
    bool operator!=(const CStringId& o) const { return m_Text != o.m_Text; }
    // Ordinal order of the texts, not of the addresses.
    bool operator<(const CStringId& o) const { return m_Text != o.m_Text && *m_Text < *o.m_Text; }

    size_t Hash() const { return std::hash<const void*>()(m_Text); }

private:
    const std::wstring* m_Text;
};

template <>
struct std::hash<CStringId> {
    size_t operator()(const CStringId& id) const { return id.Hash(); }
};
