#pragma once
// The one way a number from outside (a script argument, a property file, a
// settings value, a sum of such numbers) becomes a number the engine computes
// with. Every conversion here is defined for every input and says what was
// wrong with it, so the caller can log it once or raise a script error.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace vorn::misc {

// The farthest a property file may place or size anything, in pixels: far
// beyond any screen, exact in float, and small enough that sums of a few such
// values stay within int.
constexpr float kMaxCoordinate = 16777216.0f;

// What was wrong with a number, as the first check that failed found it.
enum class NumberFault { None, NotANumber, Infinite, TooSmall, TooLarge };

template <class T>
struct Checked {
    T Value{};
    NumberFault Fault = NumberFault::None;

    bool IsExact() const { return Fault == NumberFault::None; }
};

namespace checked_detail {

// Whether the whole number w (a double) is exactly n.
template <class N>
bool IsExactly(double w, N n)
{
    if constexpr (std::is_signed_v<N>) {
        if (!(w >= -9223372036854775808.0 && w < 9223372036854775808.0)) return false;
        return static_cast<int64_t>(w) == static_cast<int64_t>(n);
    } else {
        if (!(w >= 0 && w < 18446744073709551616.0)) return false;
        return static_cast<uint64_t>(w) == static_cast<uint64_t>(n);
    }
}

template <class T>
T NearestToZero(T low, T high)
{
    if (low > T(0)) return low;
    if (high < T(0)) return high;
    return T(0);
}

}  // namespace checked_detail

// Truncated toward zero and kept within [low, high]. NaN gives the value of
// the range nearest 0; infinities and values beyond the range give its nearer
// end.
template <class N>
Checked<N> CheckWhole(double value, N low = std::numeric_limits<N>::lowest(), N high = std::numeric_limits<N>::max())
{
    static_assert(std::is_integral_v<N> && !std::is_same_v<N, bool>, "a whole-number target");
    Checked<N> result;
    if (std::isnan(value)) {
        result.Value = checked_detail::NearestToZero(low, high);
        result.Fault = NumberFault::NotANumber;
        return result;
    }
    const double whole = std::trunc(value);
    const double top = static_cast<double>(high);
    const double bottom = static_cast<double>(low);
    if (whole >= top) {
        result.Value = high;
        if (std::isinf(value)) result.Fault = NumberFault::Infinite;
        else if (!(whole == top && checked_detail::IsExactly(top, high))) result.Fault = NumberFault::TooLarge;
        return result;
    }
    if (whole <= bottom) {
        result.Value = low;
        if (std::isinf(value)) result.Fault = NumberFault::Infinite;
        else if (!(whole == bottom && checked_detail::IsExactly(bottom, low))) result.Fault = NumberFault::TooSmall;
        return result;
    }
    // Strictly between two values of N: the cast is exact.
    result.Value = static_cast<N>(whole);
    return result;
}

// A finite number within [low, high] of a floating-point target. NaN gives
// the value of the range nearest 0; infinities and values beyond the range
// give its nearer end.
template <class F>
Checked<F> CheckReal(double value, F low = std::numeric_limits<F>::lowest(), F high = std::numeric_limits<F>::max())
{
    static_assert(std::is_floating_point_v<F>, "a floating-point target");
    Checked<F> result;
    if (std::isnan(value)) {
        result.Value = checked_detail::NearestToZero(low, high);
        result.Fault = NumberFault::NotANumber;
    } else if (value > static_cast<double>(high)) {
        result.Value = high;
        result.Fault = std::isinf(value) ? NumberFault::Infinite : NumberFault::TooLarge;
    } else if (value < static_cast<double>(low)) {
        result.Value = low;
        result.Fault = std::isinf(value) ? NumberFault::Infinite : NumberFault::TooSmall;
    } else {
        result.Value = static_cast<F>(value);
    }
    return result;
}

// Float to int, truncated toward zero: NaN gives 0 and values beyond the int
// range saturate.
inline int TruncateToInt(double value)
{
    return CheckWhole<int>(value).Value;
}

// A wide sum or product of outside integers brought back to int.
inline int SaturateToInt(int64_t value)
{
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

inline int SaturatingAdd(int a, int b)
{
    return SaturateToInt(int64_t(a) + b);
}

// What was wrong, for a log line or a script error: "is not a number",
// "is infinite", "is below -5", "is above 100".
std::wstring DescribeNumberFault(NumberFault fault, double low, double high);
// A number as a log line shows it: whole numbers in full, others with %g.
std::wstring NumberText(double value);
// What is wrong with a text that did not convert to a number within
// [low, high] (whole: a whole number): "is not a number", "is infinite",
// "is below -5", "is above 100", or, for a number within the range written
// in a form the conversion does not take (1.5 or 1e3 for a whole number, a
// space around it), "is not written as a whole number" or "is not written as
// a plain number".
std::wstring DescribeNumberText(const std::wstring& text, double low, double high, bool whole);

}  // namespace vorn::misc
