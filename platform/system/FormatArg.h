/*
 * Wraps one printf argument as a tagged value: each constructor picks a Kind and stores the value
 * in the integer, the double or one of the two string views. The accessors let the formatter check
 * a conversion against the Kind and read the value as it needs, converting integers and doubles
 * both ways.
 */
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// One argument of a Windows-style printf format, carrying its kind so the
// formatter can check every conversion against what it was really given.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Double, Char, Narrow, Wide, Pointer };

    // char and wchar_t are left to their own constructors, which mark them as characters.
    template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> &&
                                            !std::is_same_v<T, wchar_t>,
                                        int> = 0>
    FormatArg(T v) : m_Kind(Kind::Signed), m_Int(static_cast<int64_t>(v))
    {
    }
    // An unsigned value is stored as its bit pattern, so UINT64_MAX reads back from Int() as -1;
    // the Unsigned kind keeps the formatter from treating that as negative.
    template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool> &&
                                            !std::is_same_v<T, wchar_t>,
                                        int> = 0>
    FormatArg(T v) : m_Kind(Kind::Unsigned), m_Int(static_cast<int64_t>(v))
    {
    }
    // bool is excluded from the unsigned template and stored as 0 or 1.
    FormatArg(bool v) : m_Kind(Kind::Signed), m_Int(v ? 1 : 0) {}
    // Going through unsigned char keeps a byte such as 0xE9 at 233 instead of a negative value.
    FormatArg(char v) : m_Kind(Kind::Char), m_Int(static_cast<unsigned char>(v)) {}
    FormatArg(wchar_t v) : m_Kind(Kind::Char), m_Int(static_cast<int64_t>(v)) {}
    FormatArg(double v) : m_Kind(Kind::Double), m_Double(v) {}
    FormatArg(float v) : m_Kind(Kind::Double), m_Double(v) {}
    // A null pointer becomes an empty view with m_Null set, which the formatter prints as
    // "(null)".
    FormatArg(const char* v) : m_Kind(Kind::Narrow), m_Narrow(v ? v : std::string_view()), m_Null(!v) {}
    FormatArg(const std::string& v) : m_Kind(Kind::Narrow), m_Narrow(v) {}
    FormatArg(std::string_view v) : m_Kind(Kind::Narrow), m_Narrow(v) {}
    FormatArg(const wchar_t* v) : m_Kind(Kind::Wide), m_Wide(v ? v : std::wstring_view()), m_Null(!v) {}
    FormatArg(const std::wstring& v) : m_Kind(Kind::Wide), m_Wide(v) {}
    FormatArg(std::wstring_view v) : m_Kind(Kind::Wide), m_Wide(v) {}
    FormatArg(const void* v) : m_Kind(Kind::Pointer), m_Int(static_cast<int64_t>(reinterpret_cast<uintptr_t>(v))) {}

    Kind GetKind() const { return m_Kind; }
    bool IsInteger() const { return m_Kind == Kind::Signed || m_Kind == Kind::Unsigned || m_Kind == Kind::Char; }
    bool IsText() const { return m_Kind == Kind::Narrow || m_Kind == Kind::Wide; }
    bool IsNull() const { return m_Null; }
    // A double is cut toward zero; NaN reads as 0 and what lies beyond the
    // 64-bit range as its nearest end.
    int64_t Int() const { return m_Kind == Kind::Double ? SaturatedInt(m_Double) : m_Int; }
    double Double() const { return m_Kind == Kind::Double ? m_Double : static_cast<double>(m_Int); }
    std::string_view Narrow() const { return m_Narrow; }
    std::wstring_view Wide() const { return m_Wide; }

private:
    // -3.7 becomes -3 and 1e19 becomes INT64_MAX. 2^63 is exact as a double, so the bounds compare
    // exactly and -2^63 itself converts directly.
    static int64_t SaturatedInt(double v)
    {
        constexpr double kTwoTo63 = 9223372036854775808.0;
        // Only NaN compares unequal to itself.
        if (v != v) return 0;
        if (v >= kTwoTo63) return std::numeric_limits<int64_t>::max();
        if (v < -kTwoTo63) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(v);
    }

    Kind m_Kind;
    int64_t m_Int = 0;
    double m_Double = 0;
    // The views do not own their text; what was passed in must outlive the FormatArg.
    std::string_view m_Narrow;
    std::wstring_view m_Wide;
    bool m_Null = false;
};

}  // namespace platform
