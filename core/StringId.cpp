/*
 * Builds interned identifiers from the pool's pointer for their text; the default and a null C
 * string both take one cached pooled empty string.
 */
#include "core/StringId.h"

#include "core/StringIdPool.h"

namespace {
const std::wstring* EmptyText()
{
    static const std::wstring* empty = StringIdPool::Instance().Intern(std::wstring());
    return empty;
}
}  // namespace

CStringId::CStringId() : m_Text(EmptyText()) {}

CStringId::CStringId(const std::wstring& text) : m_Text(StringIdPool::Instance().Intern(text)) {}

CStringId::CStringId(const wchar_t* text) : m_Text(text ? StringIdPool::Instance().Intern(text) : EmptyText()) {}
