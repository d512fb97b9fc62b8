#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/ClassConvertAdapter.h"
#include "script/DeclaratedClass.h"
#include "script/GenericConstant.h"
#include "script/GenericConstructor.h"
#include "script/GenericMember.h"
#include "script/GenericMethod.h"
#include "script/LuaApi.h"
#include "script/TypeKey.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

struct ObjectRecord;

// Operator codes and their metamethods.
enum OperatorCode {
    OpAdd = 0,
    OpSub = 1,
    OpMul = 2,
    OpDiv = 3,
    OpMod = 4,
    OpUnm = 5,
    OpEq = 6,
    OpLt = 7,
    OpLe = 8,
    OpToString = 9,
    OpConcat = 10,
    OpCall = 11,
};
constexpr int kOperatorCount = 12;
const char* MetamethodName(int code);

// The class record of one bound native type: methods, operators,
// constructors, members, constants and convert adapters (bases, holder to
// pointee). Filled by CustomClass<T>, then installed into a host.
class GenericClass : public DeclaratedClass {
public:
    using DestroyFunction = void (*)(void*);
    using LifeTokenFunction = std::weak_ptr<const char> (*)(const void*);

    // The overloads of one method name or operator code.
    struct MethodEntry {
        std::string name;
        std::vector<std::unique_ptr<GenericMethod>> overloads;
    };

    GenericClass(const char* luaName, TypeKey key, DestroyFunction destroy);
    GenericClass(GenericClass&&) = default;
    ~GenericClass() override;

    TypeKey GetTypeKey() const { return m_Key; }

    void AddMethod(std::unique_ptr<GenericMethod> method);
    void AddOperator(int code, std::unique_ptr<GenericMethod> method);
    void AddConstructor(std::unique_ptr<GenericConstructor> constructor);
    // Replaces an earlier member or constant of the same name.
    void AddMember(const char* name, std::unique_ptr<GenericMember> member);
    void AddConstant(std::unique_ptr<GenericConstant> constant);
    // One adapter per target: a second one for the same target is dropped.
    void AddConvertAdapter(std::unique_ptr<ClassConvertAdapter> adapter);
    // Values of this class returned by a method refer into the object they
    // came from (iterators, list cursors): they keep that object alive.
    void SetKeepsSourceAlive() { m_KeepsSourceAlive = true; }
    void SetDestroy(DestroyFunction destroy) { m_Destroy = destroy; }
    bool KeepsSourceAlive() const { return m_KeepsSourceAlive; }
    // A holder class (a pointer type holding a reference to its pointee).
    void SetHolder() { m_Holder = true; }
    bool IsHolder() const { return m_Holder; }
    // Objects carrying their own reference count: the record Lua owns holds
    // one reference (taken by TakeOwnership, given back at collection)
    // instead of deleting the object.
    void SetCounted(DestroyFunction addReference, DestroyFunction releaseReference)
    {
        m_AddReference = addReference;
        m_ReleaseReference = releaseReference;
    }
    bool IsCounted() const { return m_AddReference != nullptr; }
    void AddReference(void* object) const { m_AddReference(object); }
    void ReleaseReference(void* object) const { m_ReleaseReference(object); }
    // Objects carrying a life token (GetLifeToken): the records that do not
    // own one watch it.
    void SetLifeToken(LifeTokenFunction lifeToken) { m_LifeToken = lifeToken; }
    bool HasLifeToken() const { return m_LifeToken != nullptr; }
    std::weak_ptr<const char> LifeTokenOf(const void* object) const { return m_LifeToken(object); }

    bool HasConstructors() const { return !m_Constructors.empty(); }
    bool HasOperator(int code) const { return code >= 0 && code < kOperatorCount && m_Operators[code]; }
    void Destroy(void* object) const
    {
        if (m_Destroy) m_Destroy(object);
    }

    // Casts (built at installation).
    void BuildCastPaths(CHost& host);
    bool CanCastTo(TypeKey key) const { return key == m_Key || FindPath(key) != nullptr; }
    void* CastPointerTo(CHost& host, TypeKey key, void* object) const;
    void* DynamicCastTo(CHost& host, TypeKey key, void* object) const;

    // Implicit creation of a temporary from one Lua value.
    bool CanConstructObjectFrom(CHost& host, lua_State* L, int index) const;
    void* ConstructObjectFrom(CHost& host, lua_State* L, int index);

    // Gives the userdata on top of the stack the class metatable.
    void SetInstanceMetatable(CHost& host, lua_State* L);
    // Copies the constants (own, then those of the bases) into the table at index.
    void CopyConstantsInto(CHost& host, lua_State* L, int table) const;
    // The names an object of this class answers to: its methods, members and
    // constants, then those reached through its adapters (bases, a holder's
    // pointee), for tools that explore the binding.
    void CollectNames(CHost& host, std::vector<std::string>& names) const;

    static int MethodCallDispatcher(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first,
                                    MethodEntry& entry);

    // The C functions of the metatables and class tables.
    // The "__index" of every class metatable: cached method closures first.
    static int MetaOperatorIndexEntry(lua_State* L);
    static int MetaOperatorIndex(CHost& host, lua_State* L);
    static int MetaOperatorNewIndex(CHost& host, lua_State* L);
    static int MetaGarbageCollect(CHost& host, lua_State* L);
    static int LuaMethodCallProxieFunction(CHost& host, lua_State* L);
    // A method reached through adapters (a base's, a holder's pointee's): the
    // object is converted at every call.
    static int LuaAdaptedMethodCallProxieFunction(CHost& host, lua_State* L);
    static int LuaOperatorCallProxieFunction(CHost& host, lua_State* L);
    static int ConstructorCallDispatcher(CHost& host, lua_State* L);

private:
    using Path = std::vector<GenericClass*>;

    // Where a name leads from this class: a method, member or constant, found
    // on this class or through a chain of adapters.
    struct Resolution {
        enum class Kind { Method, Member, Constant } kind = Kind::Method;
        std::vector<std::pair<ClassConvertAdapter*, GenericClass*>> steps;
        MethodEntry* method = nullptr;
        GenericMember* member = nullptr;
        GenericConstant* constant = nullptr;
        bool lasting = false;  // kept for the class's life (not a scratch lookup)
    };
    struct ResolutionCache {
        int ref = LUA_NOREF;  // Lua table: name -> light userdata Resolution
        std::map<std::string, std::unique_ptr<Resolution>, std::less<>> resolutions;
        std::unique_ptr<Resolution> scratch;
    };

    const Path* FindPath(TypeKey key) const;
    ClassConvertAdapter* FindAdapter(TypeKey key) const;
    const Resolution* Resolve(CHost& host, lua_State* L, int keyIndex, bool forAssignment);
    // Depth-first searches for a method, or for a member (and constant); a
    // lookup that met a missing adapter target is not complete.
    bool FindMethod(CHost& host, Resolution& resolution, bool& complete, std::string_view name, bool membersOnly);
    bool FindValue(CHost& host, Resolution& resolution, bool& complete, std::string_view name, bool membersOnly);
    bool SearchAdapters(CHost& host, Resolution& resolution, bool& complete,
                        bool (GenericClass::*search)(CHost&, Resolution&, bool&, std::string_view, bool),
                        std::string_view name, bool membersOnly);
    static void* ApplySteps(const Resolution& resolution, void* object);

    std::vector<std::unique_ptr<ClassConvertAdapter>> m_Adapters;
    TypeKey m_Key;
    DestroyFunction m_Destroy;
    DestroyFunction m_AddReference = nullptr;
    DestroyFunction m_ReleaseReference = nullptr;
    LifeTokenFunction m_LifeToken = nullptr;
    std::map<std::string, std::unique_ptr<MethodEntry>, std::less<>> m_Methods;
    std::vector<std::unique_ptr<GenericConstructor>> m_Constructors;
    std::map<std::string, std::unique_ptr<GenericMember>, std::less<>> m_Members;
    std::map<std::string, std::unique_ptr<GenericConstant>, std::less<>> m_Constants;
    std::array<std::unique_ptr<MethodEntry>, kOperatorCount> m_Operators;
    std::vector<std::pair<TypeKey, Path>> m_CastPaths;
    bool m_KeepsSourceAlive = false;
    bool m_Holder = false;
    int m_MetatableRef = LUA_NOREF;
    std::unique_ptr<ResolutionCache> m_IndexCache;
    std::unique_ptr<ResolutionCache> m_NewIndexCache;
};

}  // namespace quillet::impl
