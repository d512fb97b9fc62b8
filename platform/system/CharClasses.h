#pragma once
// Which characters are letters, digits or punctuation, after the C.UTF-8 tables
// of the C library, without touching the process locale (which stays "C").
// Where those tables are missing only ASCII is classified, with one warning on
// standard error.
#include <locale.h>

namespace platform {

class CharClasses {
public:
    // A locale of the given name; a name the system does not know gives the
    // ASCII fallback.
    explicit CharClasses(const char* localeName);
    ~CharClasses();
    CharClasses(const CharClasses&) = delete;
    CharClasses& operator=(const CharClasses&) = delete;

    // The one made for the process, on first use.
    static const CharClasses& Default();

    bool HasUnicodeTables() const { return m_Locale != locale_t(0); }
    bool IsLetter(wchar_t c) const;
    bool IsDigit(wchar_t c) const;
    bool IsPunctuation(wchar_t c) const;
    bool IsSpace(wchar_t c) const;

private:
    locale_t m_Locale;
};

}  // namespace platform
