/*
 * Builds the texts of failed calls: one line per argument's Lua type (naming the class of a bound
 * object) and candidate signatures clipped to a buffer size.
 */
#include "script/Dispatch.h"

#include "script/GenericClass.h"
#include "script/Host.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {

std::string DescribeLuaArguments(lua_State* L, int first)
{
    const int top = lua_gettop(L);
    // A negative first counts back from the top: with 5 values, -2 becomes 4.
    if (first < 0) first = top + first + 1;
    if (first < 1) first = 1;
    if (first > top) return "None\n";
    std::string text;
    for (int index = first; index <= top; ++index) {
        text += "* ";
        switch (lua_type(L, index)) {
            case LUA_TNIL: text += "lua type: nil"; break;
            case LUA_TBOOLEAN: text += "boolean"; break;
            case LUA_TLIGHTUSERDATA: text += "raw pointer"; break;
            case LUA_TNUMBER: text += "number"; break;
            case LUA_TSTRING: text += "string"; break;
            case LUA_TTABLE: text += "table"; break;
            case LUA_TUSERDATA:
                // A userdata that is not a bound object is reported as plain "userdata".
                if (const ObjectRecord* record = ToObject(L, index)) {
                    text += "custom class: ";
                    if (record->isConst) text += "const ";
                    text += record->cls->GetFullName().View();
                } else {
                    text += "userdata";
                }
                break;
            default: text += "unknown"; break;
        }
        text += '\n';
    }
    return text;
}

void AppendCandidate(std::string& text, const std::string& signature, size_t bufferSize)
{
    // Room is what is left below bufferSize - 1: with bufferSize 10 and 7 characters of text, only
    // 2 characters of the signature are kept.
    const size_t room = bufferSize - 1 > text.size() ? bufferSize - 1 - text.size() : 0;
    text.append(signature, 0, room);
    // The line break is added only while room remains, so a clipped signature gets none.
    if (text.size() < bufferSize - 1) text += '\n';
}

}  // namespace quillet::impl
