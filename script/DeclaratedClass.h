#pragma once
#include "script/SmallString.h"

namespace quillet::impl {

// Everything published under a name: the short name is the Lua key in its
// table, the full name the dotted path from the global table.
class DeclaratedClass {
public:
    explicit DeclaratedClass(const SmallString& name) : m_ShortName(name), m_FullName(name) {}
    virtual ~DeclaratedClass() = default;
    DeclaratedClass(DeclaratedClass&&) = default;
    DeclaratedClass& operator=(DeclaratedClass&&) = default;

    const SmallString& GetShortName() const { return m_ShortName; }
    const SmallString& GetFullName() const { return m_FullName; }
    // A batch's prefix goes before the full name only.
    void AddPrefix(const SmallString& prefix) { m_FullName = JoinName(prefix, m_FullName); }

protected:
    void SetName(const SmallString& name)
    {
        m_ShortName = name;
        m_FullName = name;
    }

private:
    SmallString m_ShortName;
    SmallString m_FullName;
};

}  // namespace quillet::impl
