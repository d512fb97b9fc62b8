/*
 * Each CLocalString registers itself with the process-wide string table when constructed and
 * unregisters when destroyed, so the table knows it for exactly as long as it lives; the expansion
 * of m_Source always comes from the table's FormatByStringsID.
 */
#include "core/LocalString.h"

#include "core/StringTable.h"

namespace vorn::misc {

CLocalString::CLocalString()
{
    CStringTable::Instance().Register(this);
}

// The copy takes the other's expansion as it stands rather than expanding the source again.
CLocalString::CLocalString(const CLocalString& other) : m_Source(other.m_Source), m_Text(other.m_Text)
{
    CStringTable::Instance().Register(this);
}

CLocalString::CLocalString(const std::wstring& text) : m_Source(text)
{
    CStringTable::Instance().Register(this);
    Update();
}

CLocalString::~CLocalString()
{
    CStringTable::Instance().Unregister(this);
}

// Assignment leaves registration alone, since this object is already registered under its own
// address.
CLocalString& CLocalString::operator=(const CLocalString& other)
{
    m_Source = other.m_Source;
    m_Text = other.m_Text;
    return *this;
}

CLocalString& CLocalString::operator=(const std::wstring& text)
{
    m_Source = text;
    Update();
    return *this;
}

void CLocalString::Update()
{
    m_Text = CStringTable::Instance().FormatByStringsID(m_Source);
}

}  // namespace vorn::misc
