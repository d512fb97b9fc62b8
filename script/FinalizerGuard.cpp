#include "script/FinalizerGuard.h"

#include <cstring>
#include <exception>
#include <string>

#include "script/Host.h"

namespace quillet {
namespace {

const char g_StateKey = 0;
// The field of a metatable the guard made that holds its facade; no script
// holds such a metatable, so none reads it.
const char g_FacadeKey = 0;

// The guard's tables: native metatables to their copies, facades to the
// metatables made for them, the facades newproxy made, and the forwarders by
// event name.
enum Slot { kCopies = 1, kMetatables, kProxies, kForwarders, kSlots = kForwarders };

void* Key(const char& key)
{
    return const_cast<char*>(&key);
}

int Absolute(lua_State* L, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

void PushSlot(lua_State* L, int slot)
{
    lua_pushlightuserdata(L, Key(g_StateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, kSlots, 0);
        const char* const modes[kSlots] = {"k", "kv", "k", nullptr};
        for (int i = 0; i < kSlots; ++i) {
            lua_newtable(L);
            if (modes[i]) {
                lua_createtable(L, 0, 1);
                lua_pushstring(L, modes[i]);
                lua_setfield(L, -2, "__mode");
                lua_setmetatable(L, -2);
            }
            lua_rawseti(L, -2, i + 1);
        }
        lua_pushlightuserdata(L, Key(g_StateKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, -1, slot);
    lua_remove(L, -2);
}

// Pushes the facade of a metatable the guard made; false (nothing pushed)
// for any other.
bool PushOwnFacade(lua_State* L, int metatable)
{
    lua_pushlightuserdata(L, Key(g_FacadeKey));
    lua_rawget(L, metatable);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// Pushes the copy scripts see of a metatable native code made; with refresh,
// its fields are copied again. A metatable that is its own field (an
// "__index" of itself) is the copy in the copy.
void PushNativeCopy(lua_State* L, int metatable, bool refresh)
{
    PushSlot(L, kCopies);
    lua_pushvalue(L, metatable);
    lua_rawget(L, -2);
    const bool made = lua_istable(L, -1);
    if (!made) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, metatable);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    if (made && !refresh) return;
    const int copy = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, metatable)) {
        if (lua_rawequal(L, -1, metatable)) {
            lua_pop(L, 1);
            lua_pushvalue(L, copy);
        }
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, copy);
    }
}

// Gives the userdata the metatable that answers through the facade: made
// once for it and the same for as long as a userdata has it. The facade is
// held by that metatable alone, so that a facade that holds the userdata (a
// finalizer's upvalue) lets it be collected.
void Forward(lua_State* L, int userdata, int facade)
{
    PushSlot(L, kMetatables);
    lua_pushvalue(L, facade);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 24);
        const int metatable = lua_gettop(L);
        PushSlot(L, kForwarders);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, metatable);
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, Key(g_FacadeKey));
        lua_pushvalue(L, facade);
        lua_rawset(L, metatable);
        lua_pushvalue(L, facade);
        lua_pushvalue(L, metatable);
        lua_rawset(L, metatable - 1);
    }
    lua_setmetatable(L, userdata);
    lua_pop(L, 1);
}

// Pushes what a script sees of a value's metatable; false (nothing pushed)
// for a value without one.
bool PushSeenMetatable(lua_State* L, int index)
{
    if (!lua_getmetatable(L, index)) return false;
    if (lua_type(L, index) != LUA_TUSERDATA) return true;
    const int metatable = lua_gettop(L);
    if (!PushOwnFacade(L, metatable)) PushNativeCopy(L, metatable, false);
    lua_remove(L, metatable);
    return true;
}

// Pushes the handler a value has for the event (a name at the index): its
// facade's field for a userdata a script gave a metatable, its metatable's
// field otherwise, nil without a metatable.
void PushHandler(lua_State* L, int index, int event)
{
    if (!lua_getmetatable(L, index)) {
        lua_pushnil(L);
        return;
    }
    if (PushOwnFacade(L, lua_gettop(L))) lua_remove(L, -2);
    lua_pushvalue(L, event);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

int TypeError(lua_State* L, int index, const char* operation)
{
    return luaL_error(L, "attempt to %s a %s value", operation, luaL_typename(L, index));
}

// The forwarders: upvalue 1 is the event's name, upvalue 2 what else it needs.

// "__index" and "__newindex" (upvalue 2 not 0): a function handler is called,
// any other value is indexed in the object's place.
int Access(lua_State* L)
{
    const bool write = lua_tointeger(L, lua_upvalueindex(2)) != 0;
    const int arguments = write ? 3 : 2;
    const int results = write ? 0 : 1;
    lua_settop(L, arguments);
    PushHandler(L, 1, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_insert(L, 1);
        lua_call(L, arguments, results);
        return results;
    }
    if (lua_isnil(L, -1)) return TypeError(L, 1, "index");
    lua_replace(L, 1);
    if (write) {
        lua_settable(L, 1);
    } else {
        lua_gettable(L, 1);
    }
    return results;
}

// The function a call of the value goes to: as in Lua, only a function. The
// call itself is made by a Lua function, so that the handler may yield.
int CallTarget(lua_State* L)
{
    lua_settop(L, 1);
    PushHandler(L, 1, lua_upvalueindex(1));
    if (lua_isfunction(L, 2)) return 1;
    luaL_where(L, 2);
    lua_pushfstring(L, "attempt to call a %s value", luaL_typename(L, 1));
    lua_concat(L, 2);
    return lua_error(L);
}

int Equal(lua_State* L)
{
    lua_settop(L, 2);
    PushHandler(L, 1, lua_upvalueindex(1));
    PushHandler(L, 2, lua_upvalueindex(1));
    if (lua_isnil(L, 3) || !lua_rawequal(L, 3, 4)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pop(L, 1);
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    lua_pushboolean(L, lua_toboolean(L, -1));
    return 1;
}

// An order through the handler both values share: -1 when they share none.
int CallOrder(lua_State* L, int left, int right, int event)
{
    PushHandler(L, left, event);
    PushHandler(L, right, event);
    if (lua_isnil(L, -2) || !lua_rawequal(L, -2, -1)) {
        lua_pop(L, 2);
        return -1;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, left);
    lua_pushvalue(L, right);
    lua_call(L, 2, 1);
    const int result = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return result;
}

int OrderError(lua_State* L)
{
    const char* left = luaL_typename(L, 1);
    const char* right = luaL_typename(L, 2);
    if (std::strcmp(left, right) == 0) return luaL_error(L, "attempt to compare two %s values", left);
    return luaL_error(L, "attempt to compare %s with %s", left, right);
}

int LessThan(lua_State* L)
{
    lua_settop(L, 2);
    const int result = CallOrder(L, 1, 2, lua_upvalueindex(1));
    if (result < 0) return OrderError(L);
    lua_pushboolean(L, result);
    return 1;
}

// Without a shared "__le", not (right < left) through a shared "__lt" (upvalue 2).
int LessEqual(lua_State* L)
{
    lua_settop(L, 2);
    int result = CallOrder(L, 1, 2, lua_upvalueindex(1));
    if (result < 0) {
        result = CallOrder(L, 2, 1, lua_upvalueindex(2));
        if (result >= 0) result = !result;
    }
    if (result < 0) return OrderError(L);
    lua_pushboolean(L, result);
    return 1;
}

enum Operation { kArithmetic, kConcatenation, kLength };

// The first operand's handler, else the second's (Lua passes the operand of
// "__unm" twice, and nil as the second of "__len"); upvalue 2 tells the
// error without one.
int Operator(lua_State* L)
{
    lua_settop(L, 2);
    PushHandler(L, 1, lua_upvalueindex(1));
    if (lua_isnil(L, 3)) {
        lua_pop(L, 1);
        PushHandler(L, 2, lua_upvalueindex(1));
    }
    if (!lua_isnil(L, 3)) {
        lua_insert(L, 1);
        lua_call(L, 2, 1);
        return 1;
    }
    switch (static_cast<Operation>(lua_tointeger(L, lua_upvalueindex(2)))) {
        case kArithmetic:
            return TypeError(L, lua_isnumber(L, 1) ? 2 : 1, "perform arithmetic on");
        case kConcatenation: {
            const int type = lua_type(L, 1);
            return TypeError(L, type == LUA_TSTRING || type == LUA_TNUMBER ? 2 : 1, "concatenate");
        }
        case kLength:
            break;
    }
    return TypeError(L, 1, "get length of");
}

int ToString(lua_State* L)
{
    lua_settop(L, 1);
    PushHandler(L, 1, lua_upvalueindex(1));
    if (lua_isnil(L, 2)) {
        lua_pushfstring(L, "%s: %p", luaL_typename(L, 1), lua_topointer(L, 1));
        return 1;
    }
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// The finalizer: the handler runs protected, and its error goes to the host
// here, inside the collection step that ran it.
int Collect(lua_State* L)
{
    lua_settop(L, 1);
    PushHandler(L, 1, lua_upvalueindex(1));
    if (lua_isnil(L, 2)) return 0;
    lua_insert(L, 1);
    if (lua_pcall(L, 1, 0, 0) == 0) return 0;
    const std::string text = CHost::ErrorText(L, -1);
    lua_pop(L, 1);
    CHost* host = CHost::GetHost(L);
    try {
        if (host) host->ReportFinalizerError(text);
    } catch (const std::exception&) {
        // Nothing may unwind from a finalizer, a failed report included.
    }
    return 0;
}

// Whether native code reads the value's environment or needs its
// metatable: a C function (the io library's hold the closer their files
// take and the default files), or a userdata with a metatable the guard did
// not make (an engine object's environment keeps its root alive, a file's
// holds its closer, and their metatables' finalizers free them).
bool IsNative(lua_State* L, int index)
{
    if (lua_iscfunction(L, index)) return true;
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
    const bool guarded = PushOwnFacade(L, lua_gettop(L));
    lua_pop(L, guarded ? 2 : 1);
    return !guarded;
}

int RefuseNative(lua_State* L, const char* call, const char* part)
{
    return luaL_error(L, "%s: the %s of this %s is the engine's", call, part, luaL_typename(L, 1));
}

// The forwarders through which a handler is called: the C ones, and the Lua
// one of "__call" (upvalue 1 of the function asking).
bool IsForwarder(lua_State* L, int index)
{
    const lua_CFunction forwarders[] = {&Access,    &CallTarget, &Equal,    &LessThan,
                                        &LessEqual, &Operator,   &ToString, &Collect};
    const lua_CFunction function = lua_tocfunction(L, index);
    for (const lua_CFunction forwarder : forwarders) {
        if (function == forwarder) return true;
    }
    return lua_rawequal(L, index, lua_upvalueindex(1)) != 0;
}

// Lua's error, whose level counts no forwarder: a handler's error at level 2
// names the line that raised the event, as it does without the guard.
int Error(lua_State* L)
{
    int level = luaL_optint(L, 2, 1);
    lua_settop(L, 1);
    if (lua_isstring(L, 1) && level > 0) {
        lua_Debug frame;
        int at = 0;
        while (level > 0 && lua_getstack(L, ++at, &frame)) {
            lua_getinfo(L, "f", &frame);
            if (!IsForwarder(L, -1)) --level;
            lua_pop(L, 1);
        }
        luaL_where(L, at);
        lua_pushvalue(L, 1);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

int GetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (!PushSeenMetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushliteral(L, "__metatable");
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    return 1;
}

int DebugGetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (!PushSeenMetatable(L, 1)) lua_pushnil(L);
    return 1;
}

int DebugSetMetatable(lua_State* L)
{
    const int type = lua_type(L, 2);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    if (lua_type(L, 1) == LUA_TUSERDATA && IsNative(L, 1)) return RefuseNative(L, "debug.setmetatable", "metatable");
    lua_settop(L, 2);
    if (type == LUA_TTABLE && lua_type(L, 1) == LUA_TUSERDATA) {
        Forward(L, 1, 2);
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, lua_setmetatable(L, 1));
    return 1;
}

int DebugGetEnvironment(lua_State* L)
{
    luaL_checkany(L, 1);
    if (IsNative(L, 1)) return RefuseNative(L, "debug.getfenv", "environment");
    lua_getfenv(L, 1);
    return 1;
}

int DebugSetEnvironment(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    if (IsNative(L, 1)) return RefuseNative(L, "debug.setfenv", "environment");
    lua_settop(L, 2);
    if (lua_setfenv(L, 1) == 0) return luaL_error(L, "'setfenv' cannot change environment of given object");
    return 1;
}

int NewProxy(lua_State* L)
{
    lua_settop(L, 1);
    lua_newuserdata(L, 0);
    if (!lua_toboolean(L, 1)) return 1;
    if (lua_isboolean(L, 1)) {
        lua_newtable(L);
        PushSlot(L, kProxies);
        lua_pushvalue(L, -2);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    } else {
        // Only a value whose metatable newproxy made shares it.
        bool valid = false;
        if (lua_getmetatable(L, 1)) {
            if (PushOwnFacade(L, lua_gettop(L))) lua_remove(L, -2);
            PushSlot(L, kProxies);
            lua_pushvalue(L, -2);
            lua_rawget(L, -2);
            valid = lua_toboolean(L, -1);
            lua_pop(L, 2);
        }
        luaL_argcheck(L, valid, 1, "boolean or proxy expected");
    }
    Forward(L, 2, 3);
    lua_settop(L, 2);
    return 1;
}

void SetField(lua_State* L, int table, const char* name, lua_CFunction function)
{
    lua_pushcfunction(L, function);
    lua_setfield(L, table, name);
}

}  // namespace

void FinalizerGuard::Install(lua_State* L)
{
    struct Event {
        const char* name;
        lua_CFunction forward;
        int detail;  // upvalue 2
    };
    const Event events[] = {
        {"__index", &Access, 0},         {"__newindex", &Access, 1},         {"__gc", &Collect, 0},
        {"__tostring", &ToString, 0},    {"__eq", &Equal, 0},                {"__lt", &LessThan, 0},
        {"__add", &Operator, kArithmetic}, {"__sub", &Operator, kArithmetic}, {"__mul", &Operator, kArithmetic},
        {"__div", &Operator, kArithmetic}, {"__mod", &Operator, kArithmetic}, {"__pow", &Operator, kArithmetic},
        {"__unm", &Operator, kArithmetic}, {"__concat", &Operator, kConcatenation}, {"__len", &Operator, kLength},
    };
    PushSlot(L, kForwarders);
    const int forwarders = lua_gettop(L);
    for (const Event& event : events) {
        lua_pushstring(L, event.name);
        lua_pushinteger(L, event.detail);
        lua_pushcclosure(L, event.forward, 2);
        lua_setfield(L, forwarders, event.name);
    }
    lua_pushliteral(L, "__le");
    lua_pushliteral(L, "__lt");
    lua_pushcclosure(L, &LessEqual, 2);
    lua_setfield(L, forwarders, "__le");
    // The handler is called from this function, not in its place: a tail
    // call would leave a level a handler's error could not name.
    const char call[] = "local target = ... local function pass(...) return ... end"
                        " return function(self, ...) return pass(target(self)(self, ...)) end";
    if (luaL_loadbuffer(L, call, sizeof call - 1, "=__call") != 0) lua_error(L);
    lua_pushliteral(L, "__call");
    lua_pushcclosure(L, &CallTarget, 1);
    lua_call(L, 1, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, forwarders, "__call");
    lua_pushcclosure(L, &Error, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, "error");
    lua_pop(L, 1);

    SetField(L, LUA_GLOBALSINDEX, "getmetatable", &GetMetatable);
    SetField(L, LUA_GLOBALSINDEX, "newproxy", &NewProxy);
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    const int debug = lua_gettop(L);
    if (lua_istable(L, debug)) {
        SetField(L, debug, "getmetatable", &DebugGetMetatable);
        SetField(L, debug, "setmetatable", &DebugSetMetatable);
        SetField(L, debug, "getfenv", &DebugGetEnvironment);
        SetField(L, debug, "setfenv", &DebugSetEnvironment);
    }
    lua_pop(L, 1);
}

void FinalizerGuard::PushCopy(lua_State* L, int metatable)
{
    PushNativeCopy(L, Absolute(L, metatable), true);
}

}  // namespace quillet
