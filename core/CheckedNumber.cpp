/*
 * Turns numbers and number faults into the texts of log lines and script errors, and finds why a
 * text did not convert by reparsing it with wcstod.
 */
#include "core/CheckedNumber.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>

namespace vorn::misc {

std::wstring NumberText(double value)
{
    if (std::isnan(value)) return L"nan";
    if (std::isinf(value)) return value > 0 ? L"inf" : L"-inf";
    wchar_t text[64];
    // Whole values below 1e18 print in full, where %g would show a million as 1e+06; others use
    // %g.
    if (value == std::trunc(value) && std::fabs(value) < 1e18) std::swprintf(text, std::size(text), L"%.0f", value);
    else std::swprintf(text, std::size(text), L"%g", value);
    return text;
}

std::wstring DescribeNumberFault(NumberFault fault, double low, double high)
{
    switch (fault) {
        case NumberFault::None: return L"is fine";
        case NumberFault::NotANumber: return L"is not a number";
        case NumberFault::Infinite: return L"is infinite";
        case NumberFault::TooSmall: return L"is below " + NumberText(low);
        case NumberFault::TooLarge: return L"is above " + NumberText(high);
    }
    // Only a value outside the enumerators reaches here.
    return std::wstring();
}

std::wstring DescribeNumberText(const std::wstring& text, double low, double high, bool whole)
{
    const wchar_t* const begin = text.c_str();
    wchar_t* end = nullptr;
    // Cleared so that an ERANGE left by an earlier call is not taken for overflow.
    errno = 0;
    const double value = std::wcstod(begin, &end);
    // A finite number beyond the doubles comes back infinite, with ERANGE.
    const bool overflow = errno == ERANGE && std::isinf(value);
    while (end != begin && std::iswspace(*end)) ++end;
    if (end == begin || *end != L'\0' || std::isnan(value))
        return DescribeNumberFault(NumberFault::NotANumber, low, high);
    if (std::isinf(value) && !overflow) return DescribeNumberFault(NumberFault::Infinite, low, high);
    if (value > high) return DescribeNumberFault(NumberFault::TooLarge, low, high);
    if (value < low) return DescribeNumberFault(NumberFault::TooSmall, low, high);
    return whole ? L"is not written as a whole number" : L"is not written as a plain number";
}

}  // namespace vorn::misc
