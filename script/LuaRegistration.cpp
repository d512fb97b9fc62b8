/*
 * Installs the vorn.lua namespace into a state: a CLua class scripts may construct, a GetLog
 * function, and CLua.GetLua, whose result goes through BorrowPolicy. For a state other than the
 * calling host, the policy stores a borrow userdata, registered with that state, in the result's
 * keeper table, and the userdata's __gc releases it once that table is collected.
 */
#include "script/LuaRegistration.h"

#include <memory>
#include <string>

#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "script/Lua.h"
#include "script/ObjectRecord.h"
#include "script/Quillet.h"

namespace vorn::lua {
namespace {

// Only the address matters: it is the registry key under which the borrow metatable is cached.
const char g_BorrowMetatableKey = 0;

// Collector metamethod of a borrow userdata; a borrow whose state is null is skipped.
int CollectBorrow(lua_State* L)
{
    auto* borrow = static_cast<CLua::Borrow*>(lua_touserdata(L, 1));
    if (borrow && borrow->state) borrow->state->ReleaseBorrow(*borrow);
    return 0;
}

// Leaves exactly one table on the stack, the cached metatable or one built and cached on first
// use; its __metatable of false makes getmetatable return false to scripts.
void PushBorrowMetatable(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&g_BorrowMetatableKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, &CollectBorrow);
    lua_setfield(L, -2, "__gc");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pushlightuserdata(L, const_cast<char*>(&g_BorrowMetatableKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// A state found by GetLua from another state is borrowed: the result's keeper
// table, which everything taken from the result shares, holds the borrow.
// A state's own values die with it and borrow nothing.
class BorrowPolicy : public quillet::impl::GenericMethodPolicy {
public:
    // Acts only on a single object result that is not the calling host; the keeper table gets the
    // result at slot 1 and the borrow at slot 2, then is popped, leaving the result on top.
    int AfterCall(const quillet::impl::PolicyContext& context, int resultCount) override
    {
        lua_State* L = context.L;
        quillet::impl::ObjectRecord* record = resultCount == 1 ? quillet::impl::ToObject(L, -1) : nullptr;
        if (!record || !record->object) return resultCount;
        auto* state = static_cast<CLua*>(record->object);
        if (static_cast<quillet::CHost*>(state) == &context.host) return resultCount;
        const int index = lua_gettop(L);
        if (!quillet::impl::PushOwnEnvironment(L, index)) return resultCount;
        lua_pushvalue(L, index);
        lua_rawseti(L, -2, 1);
        // Userdata memory starts uninitialized; a null state makes CollectBorrow skip it unless
        // AddBorrow sets one.
        auto* borrow = static_cast<CLua::Borrow*>(lua_newuserdata(L, sizeof(CLua::Borrow)));
        borrow->state = nullptr;
        PushBorrowMetatable(L);
        lua_setmetatable(L, -2);
        state->AddBorrow(*borrow);
        lua_rawseti(L, -2, 2);
        lua_pop(L, 1);
        // Marks the result as a keeper root, so KeepSourceAlive hands this same table to records
        // later taken from it.
        record->kept = 1;
        return resultCount;
    }
};

void LoadNarrowScript(CLua& state, const char* path)
{
    if (!path) {
        state.Error("CLua::LoadScript: error - no script path given.");
        return;
    }
    state.LoadScript(misc::ToWide(path, misc::kSystemCodePage));
}

}  // namespace

void RegisterLuaForLua(CLua& lua)
{
    using quillet::Overload;
    quillet::Namespace classBatch("CLua");
    classBatch.AddFunction(quillet::Function(
        "GetLua", +[](const std::wstring& name) { return CLua::GetLua(name); }, std::make_unique<BorrowPolicy>()));

    quillet::Namespace luaBatch("lua");
    luaBatch.AddFunction(quillet::Function(
        "GetLog", +[]() -> core::CSubSystemLogClient& { return core::GetLog(); }));
    // A Lua string fits both forms of Run equally well; they run the same
    // chunk, and the narrow form takes it without a conversion.
    luaBatch.AddClass(quillet::Class<CLua>("CLua")
                          .Constructor<const std::wstring&, bool>()
                          .Deleter(&CLua::ReleaseScriptOwnership)
                          .Method("LoadScript", &LoadNarrowScript)
                          .Method("LoadScript", &CLua::LoadScript)
                          .Method("Run", Overload<bool(const std::wstring&)>(&CLua::Run))
                          .PreferredMethod("Run", Overload<bool(const std::string&)>(&CLua::Run))
                          .Method("CheckFileChanges", &CLua::CheckFileChanges)
                          .Method("GetId", &CLua::GetId));
    // GetLua takes the lua prefix here and vorn's below; each merge leaves its source batch empty.
    luaBatch.Merge(classBatch);

    quillet::Namespace vornBatch("vorn");
    vornBatch.Merge(luaBatch);
    lua.Install(vornBatch);
}

}  // namespace vorn::lua
