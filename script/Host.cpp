/*
 * Implements the host of one Lua state. The constructor switches the state to the counting
 * allocator, which also makes the host findable, and sets the script services and one closure per
 * operator. Install runs each record of a batch in its own protected call, walks or makes the
 * tables of its dotted name, and keeps the record in the lookup maps that the dispatchers consult.
 * Allocate keeps the byte count and refuses growth past the limit.
 */
#include "script/Host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "script/GenericClass.h"
#include "script/GenericConstant.h"
#include "script/GenericFunction.h"
#include "script/Namespace.h"
#include "script/TypeQueries.h"

namespace quillet {
namespace {

// Errors raised by the base host are cut to one byte less than this, 4095 bytes.
constexpr size_t kBaseErrorBuffer = 4096;
constexpr const char* kHostGlobal = "___QUILLET_HOST_PTR";

// Carries the host, a type-erased step and its data through the single pointer that lua_cpcall
// passes.
struct InstallJob {
    CHost* host;
    void (*work)(CHost&, lua_State*, void*);
    void* data;
};

}  // namespace

CHost::CHost(lua_State* L) : m_State(L)
{
    // Lua counts its bytes exactly; the count takes over from there, so that
    // what was allocated before the host came is freed from the same count.
    m_MemoryUse =
        static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
    // The count is read before the allocator is switched. Bytes allocated earlier are then in it
    // when they are freed through Allocate, so the unsigned count does not wrap; for example, 20
    // KB plus 300 bytes counts as 20780.
    lua_setallocf(L, &CHost::Allocate, this);
    const lua_CFunction services[] = {
        &impl::Guarded<&impl::LuaGetRttiType>, &impl::Guarded<&impl::LuaGetType>, &impl::Guarded<&impl::LuaGetTypeEx>,
        &impl::Guarded<&impl::LuaCastUnsafe>,  &impl::Guarded<&impl::LuaConst>,   &impl::Guarded<&impl::LuaCast>,
    };
    const char* const names[] = {"__get_rtti_type", "__get_type", "__get_typeex", "__cast_unsafe", "__const", "__cast"};
    // Services and names are paired by index, so a new service needs its name at the same
    // position.
    for (size_t i = 0; i < std::size(services); ++i) {
        lua_pushcfunction(L, services[i]);
        lua_setfield(L, LUA_GLOBALSINDEX, names[i]);
    }
    // Part of the layout every state shows its scripts; the binding itself
    // finds its host through the allocator, which no script can replace.
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_GLOBALSINDEX, kHostGlobal);
    // One closure per operator code, shared by every class metatable: Lua
    // compares two objects only when both have the same metamethod.
    for (int code = 0; code < impl::kOperatorCount; ++code) {
        // The operator code becomes the closure's upvalue, which tells the shared dispatcher which
        // operator it runs.
        lua_pushinteger(L, code);
        lua_pushcclosure(L, &impl::Guarded<&impl::GenericClass::LuaOperatorCallProxieFunction>, 1);
        // The registry keeps each closure alive; its reference sits at the position equal to its
        // code, which PushOperatorClosure relies on.
        m_OperatorClosures.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    }
}

CHost::~CHost()
{
    // Temporaries still pending are destroyed, newest first, before the records they may belong to
    // are freed.
    PopImplicitHolders(0);
    m_Functions.clear();
    m_Classes.clear();
}

void CHost::ReportError(const std::string& text)
{
    // A 5000-byte text is pushed as its first 4095 bytes; lua_error does not return.
    const size_t length = text.size() < kBaseErrorBuffer - 1 ? text.size() : kBaseErrorBuffer - 1;
    lua_pushlstring(m_State, text.data(), length);
    lua_error(m_State);
}

void CHost::ReportFinalizerError(const std::string&) {}

std::string CHost::ErrorText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING) {
        size_t length = 0;
        const char* message = lua_tolstring(L, index, &length);
        return std::string(vorn::misc::CutUtf8(std::string_view(message, length), kMaxReportLength));
    }
    if (type == LUA_TNUMBER) {
        char number[LUAI_MAXNUMBER2STR];
        // The number is formatted into a local buffer rather than through lua_tostring, so nothing
        // is allocated in the state; a negative snprintf result gives an empty string.
        const int length = std::snprintf(number, sizeof number, LUA_NUMBER_FMT, lua_tonumber(L, index));
        return std::string(number, static_cast<size_t>(std::max(length, 0)));
    }
    return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

void* CHost::Allocate(void* ud, void* ptr, size_t oldSize, size_t newSize)
{
    auto* host = static_cast<CHost*>(ud);
    // A null block holds nothing, so its old size counts as zero whatever Lua passes.
    if (!ptr) oldSize = 0;
    if (newSize == 0) {
        std::free(ptr);
        if (host) host->m_MemoryUse -= oldSize;
        return nullptr;
    }
    // Only growth is refused: Lua expects shrinking and freeing to succeed.
    if (host && host->m_MemoryLimit != 0 && newSize > oldSize &&
        newSize - oldSize > host->m_MemoryLimit - std::min(host->m_MemoryUse, host->m_MemoryLimit)) {
        // Example: with a limit of 1000 and a use of 900, growing a block from 100 to 250 bytes
        // asks for 150 more than the 100 left, so it is refused and Lua raises its memory error.
        // The min keeps the room at 0, not wrapped, when the use already exceeds a newly lowered
        // limit.
        return nullptr;
    }
    void* block = std::realloc(ptr, newSize);
    // The count changes only on success; a failed realloc leaves both the block and the count as
    // they were.
    if (block && host) host->m_MemoryUse = host->m_MemoryUse - oldSize + newSize;
    return block;
}

impl::GenericClass* CHost::FindClassByName(std::string_view fullName) const
{
    const auto found = m_ClassesByName.find(std::string(fullName));
    return found == m_ClassesByName.end() ? nullptr : found->second;
}

void CHost::PopImplicitHolders(size_t count)
{
    // Pops down to count entries; count 0 destroys them all.
    while (m_ImplicitHolders.size() > count) {
        const ImplicitHolder holder = m_ImplicitHolders.back();
        m_ImplicitHolders.pop_back();
        holder.destroy(holder.object);
    }
}

void CHost::PushOperatorClosure(lua_State* L, int code) const
{
    // The code must be below kOperatorCount.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_OperatorClosures[static_cast<size_t>(code)]);
}

template <class Step>
void CHost::ProtectedInstall(Step& step)
{
    // The captureless lambda converts to a plain function pointer that calls the step through the
    // untyped data.
    InstallJob job{this, [](CHost&, lua_State* L, void* data) { (*static_cast<Step*>(data))(L); }, &step};
    const auto run = [](lua_State* L) -> int {
        auto* current = static_cast<InstallJob*>(lua_touserdata(L, 1));
        try {
            // A native exception is turned into a report inside the protected call, so it never
            // crosses Lua's frames.
            current->work(*current->host, L, current->data);
        } catch (const std::exception& e) {
            current->host->Error("%s\n", e.what());
        }
        return 0;
    };
    // The error value is read as text and popped before it is reported, so the stack is left as it
    // was.
    if (lua_cpcall(m_State, run, &job) != 0) {
        const std::string message = ErrorText(m_State, -1);
        lua_pop(m_State, 1);
        Error("%s\n", message);
    }
}

void CHost::Install(Namespace& batch)
{
    if (!m_State) {
        Error("Install: error - the state is closed.\n");
        // The batch is emptied even then, so its records are dropped.
        batch.Clear();
        return;
    }
    // Each record in a protected call of its own: an error while one is
    // installed (a memory error) does not keep the rest of the batch out.
    const auto installEach = [this](auto& records, auto install) {
        for (auto& record : records) {
            // Each record is moved into its own step, and the step applies the member function
            // install to this host.
            auto step = [&](lua_State* L) { (this->*install)(L, std::move(record)); };
            ProtectedInstall(step);
        }
    };
    installEach(batch.GetClasses(), &CHost::InstallClass);
    installEach(batch.GetFunctions(), &CHost::InstallFunctionAt);
    installEach(batch.GetConstants(), &CHost::InstallConstant);
    // The batch is emptied even when some steps failed.
    batch.Clear();
}

void CHost::InstallFunction(std::unique_ptr<impl::GenericFunction> function)
{
    if (!m_State) {
        Error("Install: error - the state is closed.\n");
        return;
    }
    auto step = [&](lua_State* L) { InstallFunctionAt(L, std::move(function)); };
    ProtectedInstall(step);
}

bool CHost::PushPathTable(lua_State* L, std::string_view fullName, std::string_view& leaf)
{
    // Example: "a.b.C" finds or makes the global a, then a.b, leaves a.b on the stack and sets
    // leaf to "C". On success one table is left on the stack; on failure none is.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    for (;;) {
        const size_t dot = fullName.find('.', start);
        if (dot == std::string_view::npos) {
            leaf = fullName.substr(start);
            return true;
        }
        const std::string segment(fullName.substr(start, dot - start));
        lua_getfield(L, -1, segment.c_str());
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            // The copy stays on the stack for the walk while the original is stored into the
            // parent at -3.
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, segment.c_str());
        } else if (!lua_istable(L, -1)) {
            // Pops both the segment's value and the current table, leaving the stack as it was on
            // entry.
            lua_pop(L, 2);
            Error("Install: panic - can't install %s: '%s' is not a table!\n", std::string(fullName), segment);
            return false;
        }
        // Drops the parent, so the walk uses one stack slot whatever the depth.
        lua_remove(L, -2);
        start = dot + 1;
    }
}

void CHost::InstallClass(lua_State* L, std::unique_ptr<impl::GenericClass> cls)
{
    const std::string fullName(cls->GetFullName().View());
    std::string_view leafView;
    if (!PushPathTable(L, fullName, leafView)) return;
    const std::string leaf(leafView);
    // An absolute index, since more values are pushed above it.
    const int parent = lua_gettop(L);

    impl::GenericClass* record = cls.get();
    record->BuildCastPaths(*this);
    const size_t index = record->GetTypeKey()->index;
    // Example: index 7 with 3 slots grows to 8; slots 3 to 6 stay null, and FindClass returns null
    // for them.
    if (m_ClassesByKey.size() <= index) m_ClassesByKey.resize(index + 1, nullptr);
    m_ClassesByKey[index] = record;
    m_ClassesByName[fullName] = record;
    m_Classes.push_back(std::move(cls));

    // A table already at the name, such as one made for a dotted name, is reused, so its entries
    // are kept.
    lua_getfield(L, parent, leaf.c_str());
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
    }
    const int table = lua_gettop(L);
    lua_pushstring(L, impl::kClassTag);
    lua_pushlstring(L, fullName.data(), fullName.size());
    lua_rawset(L, table);
    // An existing metatable is reused, and __call is added to it only when the class has
    // constructors.
    if (!lua_getmetatable(L, table)) lua_newtable(L);
    if (record->HasConstructors()) {
        lua_pushstring(L, "__call");
        lua_pushlightuserdata(L, record);
        // The record travels as the closure's upvalue, so calling the class table constructs
        // through that record.
        lua_pushcclosure(L, &impl::Guarded<&impl::GenericClass::ConstructorCallDispatcher>, 1);
        lua_rawset(L, -3);
    }
    lua_setmetatable(L, table);
    record->CopyConstantsInto(*this, L, table);
    // Stores the class table and pops it; the next line pops the path table.
    lua_setfield(L, parent, leaf.c_str());
    lua_pop(L, 1);
}

void CHost::InstallFunctionAt(lua_State* L, std::unique_ptr<impl::GenericFunction> function)
{
    const std::string fullName(function->GetFullName().View());
    std::string_view leafView;
    if (!PushPathTable(L, fullName, leafView)) return;
    const std::string leaf(leafView);

    // A new full name gets an empty slot here, which is filled just below.
    auto& entry = m_Functions[fullName];
    if (!entry) {
        entry = std::make_unique<impl::FunctionEntry>();
        entry->fullName = fullName;
    }
    bool replaced = false;
    for (auto& overload : entry->overloads) {
        // The same function installed again takes the old overload's place, keeping its position;
        // others are appended in installation order.
        if (overload->IsSameAs(*function)) {
            overload = std::move(function);
            replaced = true;
            break;
        }
    }
    if (!replaced) entry->overloads.push_back(std::move(function));

    lua_pushlstring(L, fullName.data(), fullName.size());
    // The entry is a separate heap object owned through unique_ptr, so this pointer stays valid as
    // the map grows; the closure is rebuilt on each installation.
    lua_pushlightuserdata(L, entry.get());
    lua_pushcclosure(L, &impl::Guarded<&impl::GenericFunction::LuaGlobalFunctionDispatcher>, 2);
    lua_setfield(L, -2, leaf.c_str());
    lua_pop(L, 1);
}

void CHost::InstallConstant(lua_State* L, std::unique_ptr<impl::GenericConstant> constant)
{
    std::string_view leaf;
    if (!PushPathTable(L, constant->GetFullName().View(), leaf)) return;
    lua_pushlstring(L, leaf.data(), leaf.size());
    // Only exactly one pushed value is stored; any other count leaves the constant out and pops
    // the key.
    if (constant->Push(*this, L) == 1) {
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace quillet
