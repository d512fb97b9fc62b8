/*
 * Classifies wide characters through a locale's LC_CTYPE tables, loaded once by name; Default
 * shares one instance for "C.UTF-8", built on first use. If the locale cannot be loaded, each test
 * uses the C library's current locale instead and answers true only for ASCII characters.
 */
#include "platform/system/CharClasses.h"

#include <cstdio>
#include <cwctype>

namespace platform {
namespace {

// A code point outside Unicode (wchar_t is 32 bits here) is in no class.
bool InUnicodeRange(wchar_t c)
{
    return c >= 0 && c <= 0x10FFFF;
}

bool IsAscii(wchar_t c)
{
    return c >= 0 && c < 0x80;
}

}  // namespace

// A null m_Locale marks the ASCII fallback; the warning goes to stderr once per object.
CharClasses::CharClasses(const char* localeName) : m_Locale(newlocale(LC_CTYPE_MASK, localeName, locale_t(0)))
{
    if (!m_Locale) {
        std::fprintf(stderr,
                     "Character classes: locale \"%s\" is missing, only ASCII letters, digits and "
                     "punctuation are recognised\n",
                     localeName);
        std::fflush(stderr);
    }
}

CharClasses::~CharClasses()
{
    if (m_Locale) freelocale(m_Locale);
}

const CharClasses& CharClasses::Default()
{
    static const CharClasses classes("C.UTF-8");
    return classes;
}

// Without the tables the "C" locale answers, which knows ASCII only.
bool CharClasses::IsLetter(wchar_t c) const
{
    // The range check keeps negative values and values above 0x10FFFF away from the locale's
    // tables.
    if (m_Locale) return InUnicodeRange(c) && iswalpha_l(wint_t(c), m_Locale);
    return IsAscii(c) && std::iswalpha(wint_t(c));
}

bool CharClasses::IsDigit(wchar_t c) const
{
    if (m_Locale) return InUnicodeRange(c) && iswdigit_l(wint_t(c), m_Locale);
    return IsAscii(c) && std::iswdigit(wint_t(c));
}

bool CharClasses::IsPunctuation(wchar_t c) const
{
    if (m_Locale) return InUnicodeRange(c) && iswpunct_l(wint_t(c), m_Locale);
    return IsAscii(c) && std::iswpunct(wint_t(c));
}

bool CharClasses::IsSpace(wchar_t c) const
{
    if (m_Locale) return InUnicodeRange(c) && iswspace_l(wint_t(c), m_Locale);
    return IsAscii(c) && std::iswspace(wint_t(c));
}

}  // namespace platform
