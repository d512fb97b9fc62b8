/*
 * Formats Windows-style printf strings for both character widths through one template, FormatImpl.
 * It walks the format, parses each conversion into a Spec and checks it against the kind of the
 * next FormatArg. Numbers are rebuilt as a narrow printf spec, rendered by snprintf and widened by
 * Out<Ch>::Append. Characters and strings are padded here and converted through the CP_ACP
 * functions of Text.h. A mismatch clears the ok flag instead of stopping.
 */
#include "platform/system/Format.h"

#include <algorithm>
#include <cstdio>

#include "platform/system/Text.h"

namespace platform {
namespace {

// One parsed conversion; flags keeps each flag character once, in first-seen order, for snprintf,
// and -1 means no width or precision.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    int bits = 32;  // width of the integer the length modifier names
    bool leftAlign = false;
    bool zeroPad = false;
    bool narrowString = false;  // h or S in a wide format
    bool wideString = false;    // l, w or S in a narrow format
};

template <class Ch>
struct Out;

template <>
struct Out<wchar_t> {
    static void Append(std::wstring& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }
    static void AppendText(std::wstring& out, const FormatArg& a, size_t limit)
    {
        // Narrow text is converted in full before cutting, so the precision counts wide
        // characters, not bytes.
        std::wstring text =
            a.GetKind() == FormatArg::Kind::Wide ? std::wstring(a.Wide()) : MultiByteToWide(a.Narrow(), CP_ACP);
        out.append(text, 0, std::min(limit, text.size()));
    }
    static size_t TextLength(const FormatArg& a, size_t limit)
    {
        const size_t n =
            a.GetKind() == FormatArg::Kind::Wide ? a.Wide().size() : MultiByteToWide(a.Narrow(), CP_ACP).size();
        return std::min(n, limit);
    }
    static void AppendChar(std::wstring& out, int64_t c) { out.push_back(static_cast<wchar_t>(c)); }
};

template <>
struct Out<char> {
    static void Append(std::string& out, std::string_view ascii) { out.append(ascii); }
    static std::string Text(const FormatArg& a)
    {
        // Wide text is converted first, so in a narrow format the precision counts bytes of the
        // converted result.
        return a.GetKind() == FormatArg::Kind::Narrow ? std::string(a.Narrow()) : WideToMultiByte(a.Wide(), CP_ACP);
    }
    static void AppendText(std::string& out, const FormatArg& a, size_t limit)
    {
        const std::string text = Text(a);
        out.append(text, 0, std::min(limit, text.size()));
    }
    static size_t TextLength(const FormatArg& a, size_t limit) { return std::min(Text(a).size(), limit); }
    static void AppendChar(std::string& out, int64_t c)
    {
        // The code is taken as one wide character and converted, so one %c may add more than one
        // byte.
        const std::wstring one(1, static_cast<wchar_t>(c));
        out += WideToMultiByte(one, CP_ACP);
    }
};

std::string PrintfNumber(const std::string& spec, int64_t value, bool isSigned)
{
    char small[128];
    // snprintf returns the full length needed. Only when that does not fit the 128 bytes, e.g. a
    // width of 500, is a second pass made into n + 1 bytes, the extra one for the terminator that
    // resize drops.
    int n = isSigned ? std::snprintf(small, sizeof small, spec.c_str(), static_cast<long long>(value))
                     : std::snprintf(small, sizeof small, spec.c_str(), static_cast<unsigned long long>(value));
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
    std::string big(static_cast<size_t>(n) + 1, '\0');
    isSigned ? std::snprintf(big.data(), big.size(), spec.c_str(), static_cast<long long>(value))
             : std::snprintf(big.data(), big.size(), spec.c_str(), static_cast<unsigned long long>(value));
    big.resize(n);
    return big;
}

std::string PrintfDouble(const std::string& spec, double value)
{
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    big.resize(n);
    return big;
}

std::string NumericSpec(const Spec& s, const char* length, char conv)
{
    // Flags "-0", width 8, precision 3, length "ll" and 'd' give "%-08.3lld".
    std::string spec = "%" + s.flags;
    if (s.width >= 0) spec += std::to_string(s.width);
    if (s.precision >= 0) spec += "." + std::to_string(s.precision);
    return spec + length + conv;
}

// Lies below every value readNumber stores, since those are clamped to ±kMaxFormatWidth, so it
// marks a width never given.
constexpr int kNone = -kMaxFormatWidth - 1;

uint64_t MaskToBits(uint64_t v, int bits)
{
    // -1 with bits 16 becomes 0xFFFF; 64 or more returns v unchanged, as a 64-bit shift is
    // undefined.
    return bits >= 64 ? v : (v & ((uint64_t(1) << bits) - 1));
}

template <class Ch>
std::basic_string<Ch> FormatImpl(std::basic_string_view<Ch> format, const FormatArg* args, size_t count, bool* okOut,
                                 size_t maxLength)
{
    using String = std::basic_string<Ch>;
    String out;
    bool ok = true;
    size_t next = 0;
    // Returns null once the arguments run out, so a format asking for more fails rather than
    // reading past the array.
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };

    size_t i = 0;
    while (i < format.size() && out.size() < maxLength) {
        const Ch c = format[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        const size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        Spec s;
        for (; i < format.size(); ++i) {
            const Ch f = format[i];
            if (f == '-') s.leftAlign = true;
            else if (f == '0') s.zeroPad = true;
            else if (f != '+' && f != ' ' && f != '#') break;
            // A repeated flag is kept once, so "%--5d" hands "%-5lld" to snprintf.
            if (s.flags.find(static_cast<char>(f)) == std::string::npos) s.flags.push_back(static_cast<char>(f));
        }
        auto readNumber = [&](int& target) {
            // A '*' takes the next argument, a double cut toward zero, clamped to
            // ±kMaxFormatWidth; a missing or unsuitable one clears ok and leaves the target
            // unchanged.
            if (i < format.size() && format[i] == '*') {
                ++i;
                const FormatArg* a = take();
                if (!a || !(a->IsInteger() || a->GetKind() == FormatArg::Kind::Double)) {
                    ok = false;
                    return;
                }
                target = static_cast<int>(std::clamp<int64_t>(a->Int(), -kMaxFormatWidth, kMaxFormatWidth));
                return;
            }
            int64_t v = 0;
            bool any = false;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                // Digits saturate, so "%99999999999d" gets width 65535 instead of overflowing.
                v = std::min<int64_t>(v * 10 + (format[i] - '0'), kMaxFormatWidth);
                any = true;
                ++i;
            }
            if (any) target = static_cast<int>(v);
        };
        int width = kNone;
        readNumber(width);
        if (width != kNone && width < 0) {
            // A negative width from an argument means left alignment.
            s.leftAlign = true;
            if (s.flags.find('-') == std::string::npos) s.flags.push_back('-');
            // The lowest value here is -kMaxFormatWidth, so the negation cannot overflow.
            width = -width;
        }
        s.width = width == kNone ? -1 : width;
        if (i < format.size() && format[i] == '.') {
            ++i;
            int precision = 0;
            readNumber(precision);
            s.precision = precision < 0 ? -1 : precision;
        }
        // Length modifiers: Windows ones (I64, I32, I, w) and the C ones.
        for (bool more = true; more && i < format.size();) {
            const Ch f = format[i];
            if (f == 'h') {
                // One h gives 16 bits and a second gives 8, as "hh" does in C.
                s.bits = s.bits == 16 ? 8 : 16;
                s.narrowString = true;
                ++i;
            } else if (f == 'l') {
                // One l gives 32 bits and a second 64.
                s.bits = s.wideString ? 64 : 32;
                s.wideString = true;
                ++i;
            } else if (f == 'w') {
                s.wideString = true;
                ++i;
            } else if (f == 'L' || f == 'q' || f == 'j' || f == 'z' || f == 't') {
                s.bits = 64;
                ++i;
            } else if (f == 'I') {
                if (i + 2 < format.size() && format[i + 1] == '6' && format[i + 2] == '4') {
                    s.bits = 64;
                    i += 3;
                } else if (i + 2 < format.size() && format[i + 1] == '3' && format[i + 2] == '2') {
                    s.bits = 32;
                    i += 3;
                } else {
                    s.bits = 64;
                    ++i;
                }
            } else more = false;
        }
        if (i >= format.size()) {
            // A conversion cut off by the end of the format, e.g. "%-5", is copied out as it
            // stands.
            for (size_t k = start; k < format.size(); ++k) out.push_back(format[k]);
            ok = false;
            break;
        }
        const Ch conv = format[i++];
        const FormatArg* a = nullptr;
        // Width padding for %c and %s only; numbers get theirs from snprintf. Zeros go only on the
        // left, and length is the count of characters the body adds.
        auto pad = [&](String& body, size_t length, auto appendBody) {
            const size_t width = s.width > 0 ? static_cast<size_t>(s.width) : 0;
            const size_t fill = width > length ? width - length : 0;
            if (!s.leftAlign) body.append(fill, s.zeroPad ? Ch('0') : Ch(' '));
            appendBody();
            if (s.leftAlign) body.append(fill, Ch(' '));
        };
        switch (conv) {
            case 'd':
            case 'i':
                a = take();
                if (!a || !(a->IsInteger() || a->GetKind() == FormatArg::Kind::Double)) {
                    ok = false;
                    break;
                }
                // Always "ll" with a long long, so the value prints in full whatever the modifiers
                // said.
                Out<Ch>::Append(out, PrintfNumber(NumericSpec(s, "ll", 'd'), a->Int(), true));
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                a = take();
                if (!a || !(a->IsInteger() || a->GetKind() == FormatArg::Kind::Double ||
                            a->GetKind() == FormatArg::Kind::Pointer)) {
                    ok = false;
                    break;
                }
                uint64_t v = static_cast<uint64_t>(a->Int());
                // Only a negative value not built as unsigned is masked: -1 prints ffffffff under
                // %x, ffff under %hx and sixteen f digits under %llx.
                if (a->GetKind() != FormatArg::Kind::Unsigned && a->Int() < 0) v = MaskToBits(v, s.bits);
                Out<Ch>::Append(
                    out, PrintfNumber(NumericSpec(s, "ll", static_cast<char>(conv)), static_cast<int64_t>(v), false));
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                a = take();
                if (!a || !(a->IsInteger() || a->GetKind() == FormatArg::Kind::Double)) {
                    ok = false;
                    break;
                }
                // Integer arguments become doubles, so %f with 3 prints 3.000000.
                Out<Ch>::Append(out, PrintfDouble(NumericSpec(s, "", static_cast<char>(conv)), a->Double()));
                break;
            case 'c':
            case 'C':
                a = take();
                if (!a || !a->IsInteger()) {
                    ok = false;
                    break;
                }
                pad(out, 1, [&] { Out<Ch>::AppendChar(out, a->Int()); });
                break;
            case 's':
            case 'S':
            case 'Z': {
                a = take();
                if (!a || !a->IsText()) {
                    ok = false;
                    break;
                }
                // Without a precision npos keeps the whole string.
                const size_t limit = s.precision >= 0 ? static_cast<size_t>(s.precision) : String::npos;
                if (a->IsNull()) {
                    const std::string_view null = "(null)";
                    const size_t n = std::min(limit, null.size());
                    pad(out, n, [&] { Out<Ch>::Append(out, null.substr(0, n)); });
                } else {
                    pad(out, Out<Ch>::TextLength(*a, limit), [&] { Out<Ch>::AppendText(out, *a, limit); });
                }
                break;
            }
            case 'p':
                a = take();
                if (!a || !(a->GetKind() == FormatArg::Kind::Pointer || a->IsInteger())) {
                    ok = false;
                    break;
                }
                // Always 16 upper-case hex digits with leading zeros; flags, width and precision
                // are ignored.
                Out<Ch>::Append(out, PrintfNumber("%016llX", a->Int(), false));
                break;
            case 'n':
                // The argument is consumed so later ones stay aligned, but nothing is written.
                take();
                ok = false;
                break;
            default:
                // An unknown conversion is copied back from the '%' through its character.
                for (size_t k = start; k < i; ++k) out.push_back(format[k]);
                ok = false;
                break;
        }
    }
    // One append can pass maxLength, so the result is cut here.
    if (out.size() > maxLength) out.resize(maxLength);
    if (okOut) *okOut = ok;
    return out;
}

}  // namespace

std::wstring FormatWideArgs(std::wstring_view format, const FormatArg* args, size_t count, bool* ok, size_t maxLength)
{
    return FormatImpl<wchar_t>(format, args, count, ok, maxLength);
}

std::string FormatNarrowArgs(std::string_view format, const FormatArg* args, size_t count, bool* ok, size_t maxLength)
{
    return FormatImpl<char>(format, args, count, ok, maxLength);
}

}  // namespace platform
