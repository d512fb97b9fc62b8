/*
 * Implements the out-of-line halves of parameter handling: class-typed parameters are first given
 * a cost and later extracted, and wide text is converted from Lua strings through the system code
 * page. MatchObjectParam returns 1 for an exact class, 2 for nil or a castable class, and 3 for a
 * value the class can construct an object from. ExtractObjectParam repeats that match, with
 * implicit creation on, and then returns the cast pointer, a newly built object or null.
 */
#include "script/Params.h"

#include <cmath>

#include "core/StringConversion.h"
#include "script/GenericClass.h"
#include "script/Host.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {
namespace {

std::wstring WideFromLua(lua_State* L, int index)
{
    // Callers call this only for string values; the length is passed on, so embedded zero bytes
    // survive the conversion.
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return vorn::misc::ToWide(std::string(text, length), vorn::misc::kSystemCodePage);
}

}  // namespace

int MatchObjectParam(CHost& host, lua_State* L, int index, TypeKey key, bool constObjectAccepted, bool nilAccepted,
                     bool implicitCreation)
{
    const int type = lua_type(L, index);
    // nil is priced like a cast, not like an exact match.
    if (type == LUA_TNIL && nilAccepted) return 2;
    if (type == LUA_TUSERDATA) {
        const ObjectRecord* record = ToObject(L, index);
        // A const object is refused where a non-const one is required, even when its class is
        // exact.
        if (record && (constObjectAccepted || !record->isConst)) {
            if (record->cls->GetTypeKey() == key) return 1;
            if (record->cls->CanCastTo(key)) return 2;
        }
    }
    // Anything not accepted above can still match by construction, but only when implicit creation
    // is allowed.
    if (!implicitCreation) return kNoMatch;
    GenericClass* target = host.FindClass(key);
    if (!target) {
        host.Error("ParameterMatcherForClasses::MatchParam: panic - can't find generic class for '%s'.", TypeName(key));
        return kNoMatch;
    }
    // Costs multiply across a list, so two constructed arguments give 3 * 3 = 9.
    return target->CanConstructObjectFrom(host, L, index) ? 3 : kNoMatch;
}

void* ExtractObjectParam(CHost& host, lua_State* L, int index, TypeKey key, bool constObjectAccepted, bool nilAccepted,
                         bool& ok)
{
    ok = false;
    const int cost = MatchObjectParam(host, L, index, key, constObjectAccepted, nilAccepted, true);
    // Extraction should follow a successful match, so failing here is an internal error and ok
    // stays false.
    if (cost >= kNoMatch) {
        host.Error(
            "ParameterMatcher::ExtractParam: panic - Quillet internal error: trying to extract an unconvertable "
            "parameter!");
        return nullptr;
    }
    // nil yields null with ok true; the reference and value parameters turn that into
    // ReportNullObjectParam.
    if (nilAccepted && lua_isnil(L, index)) {
        ok = true;
        return nullptr;
    }
    // Cost 3 means no fitting userdata was there, so an object is built from the Lua value and ok
    // follows its success.
    if (cost == 3) {
        GenericClass* target = host.FindClass(key);
        if (!target) {
            host.Error("ParameterMatcher::ExtractParam: panic - can't find generic class for '%s'.", TypeName(key));
            return nullptr;
        }
        void* created = target->ConstructObjectFrom(host, L, index);
        ok = created != nullptr;
        return created;
    }
    const ObjectRecord* record = ToObject(L, index);
    if (!record) {
        host.Error("ParameterMatcher::ExtractParam: panic - CPP object is not a userdata!\n");
        return nullptr;
    }
    // A record whose object is already gone is reported, and ok stays false.
    if (ReportIfGone(host, *record, nullptr)) return nullptr;
    ok = true;
    // A live record holding a null object still gives ok true with a null result.
    return record->object ? record->cls->CastPointerTo(host, key, record->object) : nullptr;
}

void ReportNullObjectParam(CHost& host, TypeKey key)
{
    host.Error("ParameterMatcher::ExtractParam: panic - a null object can't be passed as '%s'!\n", TypeName(key));
}

void ReportNonFiniteInteger(CHost& host, int index, double value, const char* typeName)
{
    // NaN is tested first because it fails the comparison and would otherwise print as "-inf".
    const char* what = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    host.Error("ParameterMatcher::ExtractParam: argument %d is %s; '%s' takes only finite numbers.\n", index, what,
               typeName);
}

void AppendClassType(CHost& host, std::string& out, TypeKey key, bool isConst, bool isPointer)
{
    if (isConst) out += "const ";
    const GenericClass* cls = host.FindClass(key);
    if (cls) {
        out += cls->GetFullName().View();
    } else {
        out += "unknown type";
    }
    // For example, const and pointer on a class named Foo give "const Foo*".
    if (isPointer) out += '*';
}

int MatchWideCharacter(lua_State* L, int index)
{
    // A string matches only when it converts to exactly one wide unit, so a multi-byte narrow
    // character can qualify.
    if (lua_type(L, index) != LUA_TSTRING || lua_objlen(L, index) == 0) return kNoMatch;
    return WideFromLua(L, index).size() == 1 ? 1 : kNoMatch;
}

wchar_t ExtractWideCharacter(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING) return L'\0';
    const std::wstring text = WideFromLua(L, index);
    return text.size() == 1 ? text[0] : L'\0';
}

void ExtractWideText(lua_State* L, int index, std::wstring& text, bool& isNull)
{
    // Any non-string, nil included, gives isNull true and empty text.
    isNull = lua_type(L, index) != LUA_TSTRING;
    if (isNull) {
        text.clear();
    } else {
        text = WideFromLua(L, index);
    }
}

}  // namespace quillet::impl
