/*
 * Reads the numeric attributes of a clip file element through a settings group, checking the text
 * before use. Ints and floats go through the group's own converters, with a caught cast error.
 * Vectors and polys are parsed here by ParseFloats, and colours are checked by IsColorText before
 * conversion. A failure logs one error line naming the owner, element id, attribute, text and the
 * thread's innermost Place, and returns false with out untouched. Places form a thread-local stack
 * pushed and popped by Place's constructor and destructor, so they must nest in scope order.
 */
#include "anim/ClipValueReader.h"

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"

namespace vorn::misc::anim {

namespace {

// Up to count blank-separated numbers; those missing stay 0. False when
// anything else is in the text.
bool ParseFloats(const std::wstring& text, float* out, int count)
{
    // Zeroing first lets a short text such as "3" fill {3, 0} and still succeed.
    for (int i = 0; i < count; ++i) out[i] = 0;
    const wchar_t* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        while (std::iswspace(*p)) ++p;
        if (!*p) return true;
        wchar_t* end = nullptr;
        const float v = std::wcstof(p, &end);
        // No progress by wcstof, or a non-finite value such as "inf", rejects the text.
        if (end == p || !std::isfinite(v)) return false;
        out[i] = v;
        p = end;
    }
    while (std::iswspace(*p)) ++p;
    // Anything after the count-th number fails, for example a ninth number for a poly.
    return *p == 0;
}

bool IsWholeInt(const std::wstring& text)
{
    // A lone sign such as "-" is not an integer.
    size_t i = text[0] == L'-' || text[0] == L'+' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!std::iswdigit(text[i])) return false;
    return true;
}

// A packed signed decimal or "#" followed by up to four integers.
bool IsColorText(const std::wstring& text)
{
    if (text.empty()) return true;
    // Without "#" the text must be a whole signed integer; after "#" up to four numbers in any
    // form wcstol accepts with base 0 are allowed, e.g. "#255 0x10 010 1".
    if (text[0] != L'#') return IsWholeInt(text);
    const wchar_t* p = text.c_str() + 1;
    for (int i = 0; i < 4; ++i) {
        while (std::iswspace(*p)) ++p;
        if (!*p) return true;
        wchar_t* end = nullptr;
        std::wcstol(p, &end, 0);
        if (end == p) return false;
        p = end;
    }
    while (std::iswspace(*p)) ++p;
    return *p == 0;
}

// The places being loaded on this thread, innermost last.
std::vector<std::wstring>& Places()
{
    // thread_local keeps loads on different threads from mixing their places.
    thread_local std::vector<std::wstring> places;
    return places;
}

}  // namespace

CClipValueReader::Place::Place(const std::wstring& clip, const std::wstring& file)
{
    std::wstring text = L" (clip \"" + clip + L"\"";
    if (!file.empty()) text += L" of file \"" + file + L"\"";
    Places().push_back(text + L")");
}

CClipValueReader::Place::~Place()
{
    Places().pop_back();
}

bool CClipValueReader::GetInt(const core::CSettingsGroup& group, const std::wstring& name, int& out) const
{
    if (!group.IsValue(name)) return false;
    try {
        group.GetInt(name, out);
        return true;
    } catch (const core::BadCast&) {
        LogBad(group, name, group.GetValue(name));
        return false;
    }
}

bool CClipValueReader::GetFloat(const core::CSettingsGroup& group, const std::wstring& name, float& out) const
{
    if (!group.IsValue(name)) return false;
    float value = 0;
    try {
        group.GetFloat(name, value);
    } catch (const core::BadCast&) {
        // A cast error becomes NaN so it joins the non-finite check below and is logged the same
        // way.
        value = NAN;
    }
    if (!std::isfinite(value)) {
        LogBad(group, name, group.GetValue(name));
        return false;
    }
    out = value;
    return true;
}

bool CClipValueReader::GetVector(const core::CSettingsGroup& group, const std::wstring& name, Vector<float>& out) const
{
    if (!group.IsValue(name)) return false;
    float v[2];
    if (!ParseFloats(group.GetValue(name), v, 2)) {
        LogBad(group, name, group.GetValue(name));
        return false;
    }
    out = Vector<float>(v[0], v[1]);
    return true;
}

bool CClipValueReader::GetPoly(const core::CSettingsGroup& group, const std::wstring& name, Poly<4>& out) const
{
    if (!group.IsValue(name)) return false;
    float v[8];
    if (!ParseFloats(group.GetValue(name), v, 8)) {
        LogBad(group, name, group.GetValue(name));
        return false;
    }
    for (int i = 0; i < 4; ++i) out.Point(i) = Vector<float>(v[2 * i], v[2 * i + 1]);
    return true;
}

bool CClipValueReader::GetColor(const core::CSettingsGroup& group, const std::wstring& name, graphics::Color& out) const
{
    if (!group.IsValue(name)) return false;
    const std::wstring& text = group.GetValue(name);
    if (!IsColorText(text)) {
        LogBad(group, name, text);
        return false;
    }
    out = graphics::Color::FromString(text);
    return true;
}

void CClipValueReader::LogBad(const core::CSettingsGroup& group, const std::wstring& name,
                              const std::wstring& value) const
{
    // Outside any Place the suffix is empty.
    const std::wstring place = Places().empty() ? std::wstring() : Places().back();
    core::GetMiscLog().LogFormat(core::CLogClient::Error,
                                 L"Not a number in %s, element \"%s\", attribute \"%s\": \"%s\"%s", m_Owner,
                                 group.GetId(), name, value, place);
}

}  // namespace vorn::misc::anim
