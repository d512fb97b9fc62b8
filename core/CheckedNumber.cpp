#include "core/CheckedNumber.h"

#include <cwchar>

namespace vorn::misc {

std::wstring NumberText(double value)
{
    if (std::isnan(value)) return L"nan";
    if (std::isinf(value)) return value > 0 ? L"inf" : L"-inf";
    wchar_t text[64];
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
    return std::wstring();
}

}  // namespace vorn::misc
