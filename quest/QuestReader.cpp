/*
 * Implements the quest readers on top of the settings tree. Each reader looks up one attribute by
 * name; for numbers, it converts the wide text to ASCII and parses it with from_chars. A file
 * scope keeps a pointer to the current file name in a module global, so the log line for a bad
 * number can name the file. Scopes nest, and each restores the previous name when it ends.
 */
#include "quest/QuestReader.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"

namespace hobe {

using vorn::core::CSettingsGroup;

namespace {

// Points at a string owned by the innermost FileScope; null when none is open.
const std::wstring* g_FileName = nullptr;  // main thread only, as loading is

// Good: parsed and usable. NotANumber: not a whole number token, and the output is untouched.
// Unusable: a number that overflows or is infinite or NaN, and the output is set to zero.
enum class Number { Good, NotANumber, Unusable };

// A value as ASCII bytes; false when it holds anything else (then it is no number).
bool ToAscii(const wchar_t* begin, const wchar_t* end, std::string& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(end - begin));
    for (const wchar_t* p = begin; p != end; ++p) {
        // Any non-ASCII code unit, and NUL, ends the conversion, since from_chars only reads char.
        if (*p <= 0 || *p > 0x7F) return false;
        out.push_back(static_cast<char>(*p));
    }
    return true;
}

// The settings getters' number syntax accepts a leading plus sign; from_chars does not.
const char* SkipPlus(const std::string& text)
{
    const char* p = text.data();
    // A plus followed by a minus is kept, so "+-5" fails to parse; a lone "+" is skipped and
    // leaves nothing.
    if (!text.empty() && text[0] == '+' && (text.size() == 1 || text[1] != '-')) ++p;
    return p;
}

// A whole decimal integer or a number of the settings getters' syntax.
template <class T>
Number ParseNumber(const wchar_t* begin, const wchar_t* end, T& out)
{
    std::string text;
    if (!ToAscii(begin, end, text)) return Number::NotANumber;
    const char* first = SkipPlus(text);
    const char* last = text.data() + text.size();
    // Empty, or just "+", is no number.
    if (first == last) return Number::NotANumber;
    T value{};
    const std::from_chars_result result = std::from_chars(first, last, value);
    // Trailing text fails the whole token: for "12px", from_chars stops at p, so the result is
    // NotANumber.
    if (result.ec == std::errc::invalid_argument || result.ptr != last) return Number::NotANumber;
    // For floats, "inf" and "nan" parse but are not finite, and "1e99" overflows float; both read
    // 0. Integer values are always finite, so for int only overflow applies.
    if (result.ec == std::errc::result_out_of_range || !std::isfinite(static_cast<double>(value))) {
        out = T{};
        return Number::Unusable;
    }
    out = value;
    return Number::Good;
}

void LogBadNumber(const CSettingsGroup& element, const std::wstring& name, const std::wstring& value)
{
    // Static, so the attribute name is built once.
    static const std::wstring id = L"id";
    vorn::core::GetCoreLog().LogFormat(vorn::core::CLogClient::Error,
                                       L"Quest file \"%s\", element %s, id \"%s\": bad number in %s=\"%s\"",
                                       CQuestReader::GetFileName(), element.GetId(), element.GetValue(id), name, value);
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Absent leaves the output as it is; empty reads 0.
template <class T>
void ReadNumber(const CSettingsGroup& element, const std::wstring& name, T& out)
{
    const CSettingsGroup::Attribute* a = element.FindAttribute(name);
    if (!a) return;
    const std::wstring& value = a->value.Get();
    if (value.empty()) {
        out = T{};
        return;
    }
    // The parse has already left out alone or zeroed it, as its Number result says; only the log
    // line is added here.
    if (ParseNumber(value.data(), value.data() + value.size(), out) != Number::Good) LogBadNumber(element, name, value);
}

}  // namespace

CQuestReader::FileScope::FileScope(const std::wstring& fileName) : m_Previous(g_FileName)
{
    // Only the address is kept, so the caller's string must outlive the scope.
    g_FileName = &fileName;
}

CQuestReader::FileScope::~FileScope()
{
    // Restores the outer scope's name, so nested loads log the right file after returning.
    g_FileName = m_Previous;
}

const std::wstring& CQuestReader::GetFileName()
{
    // A static empty string is returned when no scope is open, keeping the returned reference
    // valid.
    static const std::wstring none;
    return g_FileName ? *g_FileName : none;
}

void CQuestReader::ReadText(const CSettingsGroup& element, const std::wstring& name, std::wstring& out)
{
    if (const CSettingsGroup::Attribute* a = element.FindAttribute(name)) out = a->value.Get();
}

void CQuestReader::ReadScript(const CSettingsGroup& element, const std::wstring& name, std::string& out)
{
    // Converted from wide to narrow in the system code page.
    if (const CSettingsGroup::Attribute* a = element.FindAttribute(name))
        out = vorn::misc::ToNarrow(a->value.Get(), vorn::misc::kSystemCodePage);
}

void CQuestReader::ReadInt(const CSettingsGroup& element, const std::wstring& name, int& out)
{
    ReadNumber(element, name, out);
}

void CQuestReader::ReadFloat(const CSettingsGroup& element, const std::wstring& name, float& out)
{
    ReadNumber(element, name, out);
}

void CQuestReader::ReadVector(const CSettingsGroup& element, const std::wstring& name, vorn::misc::Vector<float>& out)
{
    const CSettingsGroup::Attribute* a = element.FindAttribute(name);
    if (!a) return;
    const std::wstring& value = a->value.Get();
    const wchar_t* p = value.data();
    const wchar_t* const end = p + value.size();
    // Unfilled slots stay 0, so "3" reads as (3, 0).
    float numbers[2] = {0.0f, 0.0f};
    bool unusable = false;
    int count = 0;
    while (true) {
        while (p != end && IsBlank(*p)) ++p;
        if (p == end) break;
        const wchar_t* tokenEnd = p;
        while (tokenEnd != end && !IsBlank(*tokenEnd)) ++tokenEnd;
        // A third token is an error: "1 2 3" logs and leaves out unchanged.
        if (count == 2) {
            LogBadNumber(element, name, value);
            return;
        }
        const Number number = ParseNumber(p, tokenEnd, numbers[count++]);
        // A token that is not a number abandons the whole attribute, and out keeps its old value.
        if (number == Number::NotANumber) {
            LogBadNumber(element, name, value);
            return;
        }
        // An unusable token still fills its slot with 0 and reading goes on: "inf 4" gives (0, 4)
        // and then a log line.
        unusable = unusable || number == Number::Unusable;
        p = tokenEnd;
    }
    // An attribute of only blanks yields (0, 0).
    out = vorn::misc::Vector<float>(numbers[0], numbers[1]);
    if (unusable) LogBadNumber(element, name, value);
}

void CQuestReader::ReadColor(const CSettingsGroup& element, const std::wstring& name, vorn::graphics::Color& out)
{
    static const std::wstring absent;
    const CSettingsGroup::Attribute* a = element.FindAttribute(name);
    // Absent is read through a static empty string, so it takes the same path as an empty value.
    const std::wstring& value = a ? a->value.Get() : absent;
    if (value.empty() || value[0] == L'#') {
        out = vorn::graphics::Color::FromString(value);
        return;
    }
    int packed = 0;
    // On failure, packed stays 0 or is zeroed, so the colour unpacks from 0.
    if (ParseNumber(value.data(), value.data() + value.size(), packed) != Number::Good)
        LogBadNumber(element, name, value);
    // The signed value is reinterpreted as unsigned: "-1" becomes 0xFFFFFFFF.
    out = vorn::graphics::Color::Unpack(static_cast<uint32_t>(packed));
}

bool CQuestReader::ReadBool(const CSettingsGroup& element, const std::wstring& name)
{
    const CSettingsGroup::Attribute* a = element.FindAttribute(name);
    // Case-sensitive: "True" or "1" read false.
    return a && a->value.Get() == L"true";
}

}  // namespace hobe
