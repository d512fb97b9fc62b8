/*
 * Implements a bound native class. It collects methods, operators, constructors, members,
 * constants and adapters to other classes, works out cast paths through those adapters, and serves
 * the Lua metamethods of its instances. A string key for index or assignment is resolved once into
 * a Resolution: what the key names and the chain of adapters to the class that declares it. That
 * Resolution is cached per class in a registry table keyed by the Lua string. Methods come back as
 * closures over the object userdata, cached in the object's environment, and every call goes
 * through MethodCallDispatcher, which picks an overload by cost. BuildCastPaths reads each adapter
 * target's own paths, so targets must build theirs first.
 */
#include "script/GenericClass.h"

#include "script/Dispatch.h"
#include "script/FinalizerGuard.h"
#include "script/Host.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {
namespace {

// Slot i holds the metamethod name of operator code i. AddOperator, MetamethodName and
// SetInstanceMetatable all index it by code, so its order is tied to the code values.
constexpr const char* kMetamethodNames[kOperatorCount] = {
    "__add", "__sub", "__mul", "__div", "__mod", "__unm", "__eq", "__lt", "__le", "__tostring", "__concat", "__call"};
// The global table through which scripts see copies of the class metatables, keyed by each class's
// full name.
constexpr const char* kStorageName = "__QUILLET_LUAOPERATORCLOSURESSTORAGE";
// Only its address matters: as a light userdata, it keys the registry table that holds the real
// metatables by full class name.
const char g_MetatablesKey = 0;

// The object of an index operation whose key is a string; null after a report.
ObjectRecord* IndexedObject(CHost& host, lua_State* L, const char* function)
{
    // Argument 1 must be a bound object and argument 2 a string. Either failure is reported under
    // the given function name.
    ObjectRecord* record = ToObject(L, 1);
    if (!record) {
        host.Error("%s: panic - the indexed value is not a bound object.\n", function);
        return nullptr;
    }
    if (lua_type(L, 2) != LUA_TSTRING) {
        host.Error("%s: panic - currently supports only string indexes.\n", function);
        return nullptr;
    }
    return record;
}

}  // namespace

const char* MetamethodName(int code)
{
    // An out-of-range code gives "?", so messages never read past the table.
    return code >= 0 && code < kOperatorCount ? kMetamethodNames[code] : "?";
}

// A null or empty Lua name falls back to the name TypeName gives for the key.
GenericClass::GenericClass(const char* luaName, TypeKey key, DestroyFunction destroy)
    : DeclaratedClass(luaName && *luaName ? SmallString(luaName) : SmallString(TypeName(key))),
      m_Key(key),
      m_Destroy(destroy)
{
}

GenericClass::~GenericClass() = default;

void GenericClass::AddMethod(std::unique_ptr<GenericMethod> method)
{
    // Overloads are grouped by name in registration order, so a method added twice is offered
    // twice.
    const std::string name(method->GetName().View());
    auto& entry = m_Methods[name];
    if (!entry) {
        entry = std::make_unique<MethodEntry>();
        entry->name = name;
    }
    entry->overloads.push_back(std::move(method));
}

void GenericClass::AddOperator(int code, std::unique_ptr<GenericMethod> method)
{
    // An out-of-range code is dropped silently, and the method is destroyed with it.
    if (code < 0 || code >= kOperatorCount) return;
    auto& entry = m_Operators[code];
    if (!entry) {
        entry = std::make_unique<MethodEntry>();
        entry->name = kMetamethodNames[code];
    }
    // The method takes the metamethod name, so reports about it name the metamethod, such as
    // "__add".
    method->SetName(kMetamethodNames[code]);
    entry->overloads.push_back(std::move(method));
}

void GenericClass::AddConstructor(std::unique_ptr<GenericConstructor> constructor)
{
    m_Constructors.push_back(std::move(constructor));
}

void GenericClass::AddMember(const char* name, std::unique_ptr<GenericMember> member)
{
    // A later member of the same name replaces the earlier one. Constants, keyed by their short
    // name, behave the same way.
    m_Members[name] = std::move(member);
}

void GenericClass::AddConstant(std::unique_ptr<GenericConstant> constant)
{
    const std::string name(constant->GetShortName().View());
    m_Constants[name] = std::move(constant);
}

void GenericClass::AddConvertAdapter(std::unique_ptr<ClassConvertAdapter> adapter)
{
    // Only the first adapter to a given target is kept; a later one is destroyed here.
    if (FindAdapter(adapter->GetTargetKey())) return;
    m_Adapters.push_back(std::move(adapter));
}

const GenericClass::Path* GenericClass::FindPath(TypeKey key) const
{
    for (const auto& [target, path] : m_CastPaths) {
        if (target == key) return &path;
    }
    return nullptr;
}

ClassConvertAdapter* GenericClass::FindAdapter(TypeKey key) const
{
    for (const auto& adapter : m_Adapters) {
        if (adapter->GetTargetKey() == key) return adapter.get();
    }
    return nullptr;
}

// A path lists classes from the one that holds the direct adapter to the target up to this class,
// which is always last. Direct adapters give paths of length 1 and are entered first. An inherited
// path is the target's path plus this class, and it replaces an existing path only if it is
// shorter. Example: C adapts to B and B adapts to A; B has {A:[B]}, so C gets {B:[C], A:[B,C]}.
void GenericClass::BuildCastPaths(CHost& host)
{
    m_CastPaths.clear();
    for (const auto& adapter : m_Adapters) m_CastPaths.push_back({adapter->GetTargetKey(), Path{this}});
    for (const auto& adapter : m_Adapters) {
        GenericClass* target = adapter->GetTargetGenericClass(host);
        if (!target) continue;
        for (const auto& [key, path] : target->m_CastPaths) {
            // A path that leads back to this class's own key is not a cast.
            if (key == m_Key) continue;
            Path extended = path;
            extended.push_back(this);
            bool found = false;
            for (auto& [ownKey, ownPath] : m_CastPaths) {
                if (ownKey != key) continue;
                found = true;
                if (extended.size() < ownPath.size()) ownPath = std::move(extended);
                break;
            }
            if (!found) m_CastPaths.push_back({key, std::move(extended)});
        }
    }
}

// Walks one adapter at a time. With path [B,C] from C to A, the next class is path[size-2], which
// is B. C's adapter to B converts first, then B's own path to A, of length 1, does the rest.
// Returns null where a step has no path or adapter.
void* GenericClass::CastPointerTo(CHost& host, TypeKey key, void* object) const
{
    const GenericClass* current = this;
    while (current->m_Key != key) {
        const Path* path = current->FindPath(key);
        if (!path || path->empty()) return nullptr;
        if (path->size() == 1) {
            ClassConvertAdapter* adapter = current->FindAdapter(key);
            return adapter ? adapter->Convert(object) : nullptr;
        }
        const GenericClass* next = (*path)[path->size() - 2];
        ClassConvertAdapter* adapter = current->FindAdapter(next->m_Key);
        if (!adapter) return nullptr;
        object = adapter->Convert(object);
        current = next;
    }
    return object;
}

void* GenericClass::DynamicCastTo(CHost& host, TypeKey key, void* object) const
{
    if (!object) return nullptr;
    if (key == m_Key) return object;
    // An upward path is followed as CastPointerTo does.
    if (FindPath(key)) return CastPointerTo(host, key, object);

    // Downwards: the target is a class derived from this one.
    if (const GenericClass* target = host.FindClass(key)) {
        if (const Path* down = target->FindPath(m_Key)) {
            TypeKey from = m_Key;
            void* converted = object;
            for (const GenericClass* element : *down) {
                ClassConvertAdapter* adapter = element->FindAdapter(from);
                converted = adapter && adapter->CanConvertDownwards() ? adapter->DownConvert(converted) : nullptr;
                if (!converted) break;
                from = element->m_Key;
            }
            if (converted) return converted;
        }
    }
    // Across: up through each adapter, then again from there.
    for (const auto& adapter : m_Adapters) {
        GenericClass* target = adapter->GetTargetGenericClass(host);
        if (!target) continue;
        // Each base is searched recursively, with all three strategies, from its converted
        // pointer. The first non-null result wins, in adapter order.
        if (void* result = target->DynamicCastTo(host, key, adapter->Convert(object))) return result;
    }
    return nullptr;
}

bool GenericClass::CanConstructObjectFrom(CHost& host, lua_State* L, int index) const
{
    for (const auto& constructor : m_Constructors) {
        if (constructor->CanCreateFrom(host, L, index)) return true;
    }
    return false;
}

void* GenericClass::ConstructObjectFrom(CHost& host, lua_State* L, int index)
{
    // Takes the first constructor, in registration order, that accepts the value.
    // ConstructorCallDispatcher instead weighs all constructors by cost. A null from Create is
    // returned without a report.
    for (const auto& constructor : m_Constructors) {
        if (!constructor->CanCreateFrom(host, L, index)) continue;
        void* object = constructor->Create(host, L, index);
        if (!object) return nullptr;
        // A counted temporary is released, not deleted: the call may have kept a reference.
        if (IsCounted()) {
            AddReference(object);
            host.PushImplicitHolder(object, m_ReleaseReference);
        } else {
            host.PushImplicitHolder(object, m_Destroy);
        }
        return object;
    }
    host.Error("GenericClass::ConstructObjectFrom: panic - can't find constructor to impicity create object '%s'",
               GetFullName().c_str());
    return nullptr;
}

// Expects the userdata on top of the stack and leaves the stack as it found it. The first call per
// class finds or builds the metatable and keeps a reference to it. Later calls only set that
// reference, so the storage copy is brought up to date on the first call only.
void GenericClass::SetInstanceMetatable(CHost& host, lua_State* L)
{
    if (m_MetatableRef != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_MetatableRef);
        lua_setmetatable(L, -2);
        return;
    }
    // The metatables themselves are kept where no script reaches them; the
    // storage global shows the scripts copies (FinalizerGuard), so that no
    // script replaces a class's "__gc" or any other of its entries.
    lua_pushlightuserdata(L, const_cast<char*>(&g_MetatablesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The holding table is made on first use and stored in the registry under g_MetatablesKey.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(&g_MetatablesKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_getfield(L, -1, GetFullName().c_str());
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        // Slot 1 holds MetatableMarker as a light userdata. __index is the unwrapped entry
        // function, which calls the guarded lookup itself only when its cached-closure check
        // fails.
        lua_createtable(L, 1, 4);
        lua_pushlightuserdata(L, const_cast<void*>(MetatableMarker()));
        lua_rawseti(L, -2, 1);
        lua_pushcfunction(L, &Guarded<&GenericClass::MetaGarbageCollect>);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, &GenericClass::MetaOperatorIndexEntry);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, &Guarded<&GenericClass::MetaOperatorNewIndex>);
        lua_setfield(L, -2, "__newindex");
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, GetFullName().c_str());
    }
    // Removes the holding table, leaving the metatable directly above the userdata.
    lua_remove(L, -2);
    // A class installed again under the same name shares the first one's
    // metatable; it still gets the operators the first one lacked.
    for (int code = 0; code < kOperatorCount; ++code) {
        if (!m_Operators[code]) continue;
        lua_getfield(L, -1, kMetamethodNames[code]);
        const bool missing = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!missing) continue;
        // Only nil slots are filled, so an existing metamethod of a shared metatable is never
        // replaced.
        host.PushOperatorClosure(L, code);
        lua_setfield(L, -2, kMetamethodNames[code]);
    }
    lua_getfield(L, LUA_GLOBALSINDEX, kStorageName);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
    }
    // The stack here is userdata, metatable, storage table. The metatable at -2 is copied into
    // storage under the full name. Storage, created above if it was missing, is then written back
    // as the global.
    FinalizerGuard::PushCopy(L, -2);
    lua_setfield(L, -2, GetFullName().c_str());
    lua_setfield(L, LUA_GLOBALSINDEX, kStorageName);
    lua_pushvalue(L, -1);
    // A copy is referenced so that the original stays on the stack for lua_setmetatable.
    m_MetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
}

// table must be an absolute index, because a key and a value are pushed above it before each
// rawset. A constant whose Push does not give exactly one value is skipped and its key popped. The
// constants of each adapter target that PassesConstants are then copied the same way, recursively.
void GenericClass::CopyConstantsInto(CHost& host, lua_State* L, int table) const
{
    for (const auto& [name, constant] : m_Constants) {
        lua_pushlstring(L, name.data(), name.size());
        if (constant->Push(host, L) == 1) {
            lua_rawset(L, table);
        } else {
            lua_pop(L, 1);
        }
    }
    // A missing target was reported when the cast paths were built.
    for (const auto& adapter : m_Adapters) {
        if (!adapter->PassesConstants()) continue;
        if (const GenericClass* target = host.FindClass(adapter->GetTargetKey()))
            target->CopyConstantsInto(host, L, table);
    }
}

void GenericClass::CollectNames(CHost& host, std::vector<std::string>& names) const
{
    // Adds own methods, members and constants, then each adapter target's names. Duplicates stay,
    // and operators are not included.
    for (const auto& entry : m_Methods) names.push_back(entry.first);
    for (const auto& entry : m_Members) names.push_back(entry.first);
    for (const auto& entry : m_Constants) names.push_back(entry.first);
    for (const auto& adapter : m_Adapters) {
        if (const GenericClass* target = host.FindClass(adapter->GetTargetKey())) target->CollectNames(host, names);
    }
}

// Searches depth-first through the adapters in order. Each adapter tried is pushed with its target
// as a step and popped again on a miss, so on success resolution.steps is the chain from this
// class to the one that declares the name. A target that cannot be found is skipped and clears
// complete.
bool GenericClass::SearchAdapters(CHost& host, Resolution& resolution, bool& complete,
                                  bool (GenericClass::*search)(CHost&, Resolution&, bool&, std::string_view, bool),
                                  std::string_view name, bool membersOnly)
{
    for (const auto& adapter : m_Adapters) {
        GenericClass* target = adapter->GetTargetGenericClass(host);
        if (!target) {
            complete = false;
            continue;
        }
        resolution.steps.emplace_back(adapter.get(), target);
        if ((target->*search)(host, resolution, complete, name, membersOnly)) return true;
        resolution.steps.pop_back();
    }
    return false;
}

bool GenericClass::FindMethod(CHost& host, Resolution& resolution, bool& complete, std::string_view name, bool)
{
    // Own methods shadow those reached through adapters; membersOnly has no effect on the method
    // search.
    const auto found = m_Methods.find(name);
    if (found != m_Methods.end()) {
        resolution.kind = Resolution::Kind::Method;
        resolution.method = found->second.get();
        return true;
    }
    return SearchAdapters(host, resolution, complete, &GenericClass::FindMethod, name, false);
}

bool GenericClass::FindValue(CHost& host, Resolution& resolution, bool& complete, std::string_view name,
                             bool membersOnly)
{
    // In each class, members come before constants. With membersOnly, as for assignment, constants
    // are never found.
    const auto member = m_Members.find(name);
    if (member != m_Members.end()) {
        resolution.kind = Resolution::Kind::Member;
        resolution.member = member->second.get();
        return true;
    }
    if (!membersOnly) {
        const auto constant = m_Constants.find(name);
        if (constant != m_Constants.end()) {
            resolution.kind = Resolution::Kind::Constant;
            resolution.constant = constant->second.get();
            return true;
        }
    }
    return SearchAdapters(host, resolution, complete, &GenericClass::FindValue, name, membersOnly);
}

// The cache for each direction is a registry table mapping the Lua key string to a light userdata
// pointer to its Resolution, which cache->resolutions owns. keyIndex must be absolute, since the
// cache table is pushed first, and it must hold a string. The stack is left as it was, and the
// result is null when the name is found nowhere.
const GenericClass::Resolution* GenericClass::Resolve(CHost& host, lua_State* L, int keyIndex, bool forAssignment)
{
    auto& cache = forAssignment ? m_NewIndexCache : m_IndexCache;
    if (!cache) cache = std::make_unique<ResolutionCache>();
    if (cache->ref == LUA_NOREF) {
        lua_newtable(L);
        cache->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cache->ref);
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, -2);
    const auto* cached = static_cast<const Resolution*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (cached) {
        lua_pop(L, 1);
        return cached;
    }

    size_t length = 0;
    const char* text = lua_tolstring(L, keyIndex, &length);
    const std::string_view name(text, length);
    auto resolution = std::make_unique<Resolution>();
    bool complete = true;
    bool found;
    if (forAssignment) {
        found = FindValue(host, *resolution, complete, name, true);
    } else {
        // Methods first, through every adapter, then members and constants.
        found = FindMethod(host, *resolution, complete, name, false);
        if (!found) {
            resolution->steps.clear();
            found = FindValue(host, *resolution, complete, name, false);
        }
    }
    if (!found) {
        lua_pop(L, 1);
        return nullptr;
    }
    Resolution* result = resolution.get();
    // A lookup that met a missing adapter target is not kept: the target may
    // be installed later, and the miss is reported at every lookup.
    if (complete) {
        // lasting tells MetaOperatorIndex that this pointer outlives any closure made over it.
        result->lasting = true;
        cache->resolutions[std::string(name)] = std::move(resolution);
        lua_pushvalue(L, keyIndex);
        lua_pushlightuserdata(L, result);
        lua_rawset(L, -3);
    } else {
        // Each cache keeps one unkept resolution at a time. The next incomplete lookup replaces
        // it, so its pointer is good only until then.
        cache->scratch = std::move(resolution);
    }
    lua_pop(L, 1);
    return result;
}

void* GenericClass::ApplySteps(const Resolution& resolution, void* object)
{
    // Converts through each step's adapter in order; a null pointer stays null through the
    // remaining steps.
    for (const auto& step : resolution.steps) object = object ? step.first->Convert(object) : nullptr;
    return object;
}

int GenericClass::MethodCallDispatcher(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first,
                                       MethodEntry& entry)
{
    // A single overload is tried by CallIfFits first. A negative count means it did not fit, and
    // the general path below then reports the failure with that candidate.
    if (entry.overloads.size() == 1) {
        const int count = entry.overloads.front()->CallIfFits(host, L, self, selfIndex, first);
        if (count >= 0) return count;
    }
    OverloadChoice<GenericMethod, kMethodCandidates> choice;
    for (const auto& overload : entry.overloads) {
        // Each overload is offered with its match cost and its tie preference. When Chosen gives
        // null, the error below lists the candidates and the arguments.
        choice.Offer(overload.get(), overload->Match(host, L, self, selfIndex, first), overload->IsPreferredOnTie());
    }
    if (GenericMethod* chosen = choice.Chosen()) {
        ImplicitHoldersScope scope(host);
        return chosen->Call(host, L, self, selfIndex, first);
    }
    host.Error("Can't match method to call '%s.%s%s', candidates are:\n%sParameters are:\n%sCaused by: %s.\n",
               self.cls->GetFullName().c_str(), entry.name, self.isConst ? " const" : "",
               choice.Candidates(host, kMethodCandidateBuffer), DescribeLuaArguments(L, first),
               FailureReason(choice.best));
    return 0;
}

// Not wrapped in Guarded, because the fast path does only raw reads. When the environment holds,
// under the key, a proxy closure bound to argument 1, the stack is environment, closure, and that
// closure is returned.
int GenericClass::MetaOperatorIndexEntry(lua_State* L)
{
    // A method looked up on this object before: the closure kept in its own
    // environment (not the globals every object starts with), recognised as a
    // method closure bound to this very value.
    lua_getfenv(L, 1);
    if (lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_GLOBALSINDEX)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        // lua_tocfunction gives null for any value that is not a C function, so such a value fails
        // the test.
        const lua_CFunction function = lua_tocfunction(L, -1);
        if ((function == &Guarded<&GenericClass::LuaMethodCallProxieFunction> ||
             function == &Guarded<&GenericClass::LuaAdaptedMethodCallProxieFunction>)&&lua_getupvalue(L, -1, 1)) {
            const bool bound = lua_rawequal(L, -1, 1) != 0;
            lua_pop(L, 1);
            if (bound) return 1;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return Guarded<&GenericClass::MetaOperatorIndex>(L);
}

// A method with no adapter steps, or with a lasting resolution, gets a closure without the object
// being checked. Every other result first checks that the object is still there.
int GenericClass::MetaOperatorIndex(CHost& host, lua_State* L)
{
    ObjectRecord* record = IndexedObject(host, L, "MetaOperatorIndex");
    if (!record) return 0;
    const Resolution* resolution = record->cls->Resolve(host, L, 2, false);
    if (!resolution) {
        host.Error("MetaOperatorIndex: error - unknown symbol %s.\n", lua_tostring(L, 2));
        return 0;
    }
    // Looking a method up touches nothing: its call checks the object.
    const bool closure =
        resolution->kind == Resolution::Kind::Method && (resolution->steps.empty() || resolution->lasting);
    if (!closure && ReportIfGone(host, *record, lua_tostring(L, 2))) return 0;
    switch (resolution->kind) {
        case Resolution::Kind::Method:
            if (closure) {
                // One closure per object and method name, kept in the object's own
                // environment; a record that shares a keeper's makes one each time.
                const bool cached = PushOwnEnvironment(L, 1);
                lua_pushvalue(L, 1);
                if (resolution->steps.empty()) {
                    lua_pushlightuserdata(L, resolution->method);
                    // Upvalue 1 is the object userdata itself, which keeps the object alive while
                    // the closure lives. Upvalue 2 is the MethodEntry, or the lasting Resolution
                    // for an adapted method.
                    lua_pushcclosure(L, &Guarded<&GenericClass::LuaMethodCallProxieFunction>, 2);
                } else {
                    lua_pushlightuserdata(L, const_cast<Resolution*>(resolution));
                    lua_pushcclosure(L, &Guarded<&GenericClass::LuaAdaptedMethodCallProxieFunction>, 2);
                }
                if (cached) {
                    lua_pushvalue(L, 2);
                    lua_pushvalue(L, -2);
                    lua_rawset(L, -4);
                }
                return 1;
            }
            // A lookup that is not kept binds a view of the converted object,
            // watching what the object's record watches.
            PushObject(host, L, ApplySteps(*resolution, record->object), resolution->steps.back().second, false,
                       record->isConst);
            KeepSourceAlive(L, 1);
            ShareWatch(L, 1);
            lua_pushlightuserdata(L, resolution->method);
            lua_pushcclosure(L, &Guarded<&GenericClass::LuaMethodCallProxieFunction>, 2);
            return 1;
        case Resolution::Kind::Member:
            if (resolution->steps.empty()) return resolution->member->Get(host, L, *record, 1);
            {
                // A member found through adapters is read through a temporary view of the
                // converted pointer, typed as the declaring class. Source index 1 is still the
                // original object.
                const ObjectRecord view =
                    MakeView(ApplySteps(*resolution, record->object), resolution->steps.back().second, record->isConst);
                return resolution->member->Get(host, L, view, 1);
            }
        case Resolution::Kind::Constant: return resolution->constant->Push(host, L);
    }
    return 0;
}

int GenericClass::MetaOperatorNewIndex(CHost& host, lua_State* L)
{
    ObjectRecord* record = IndexedObject(host, L, "MetaOperatorNewIndex");
    if (!record) return 0;
    // A const object is refused before the key is resolved.
    if (record->isConst) {
        host.Error("MetaOperatorNewIndex: can't assign a value to a member '%s' of a const object.\n",
                   lua_tostring(L, 2));
        return 0;
    }
    // Extra arguments are dropped, so the value stays at index 3.
    lua_settop(L, 3);
    // An assignment resolution is always a member, because FindValue with membersOnly finds no
    // constants, so member is never null below.
    const Resolution* resolution = record->cls->Resolve(host, L, 2, true);
    if (!resolution) {
        host.Error("MetaOperatorIndex: error - unknown symbol %s.\n", lua_tostring(L, 2));
        return 0;
    }
    if (ReportIfGone(host, *record, lua_tostring(L, 2))) return 0;
    if (resolution->steps.empty()) return resolution->member->Set(host, L, *record, 3);
    const ObjectRecord view =
        MakeView(ApplySteps(*resolution, record->object), resolution->steps.back().second, record->isConst);
    return resolution->member->Set(host, L, view, 3);
}

int GenericClass::MetaGarbageCollect(CHost&, lua_State* L)
{
    ObjectRecord* record = ToObject(L, 1);
    if (!record) return 0;
    // Lua frees the userdata without a destructor: the watch lets go here. A
    // watched record reads as gone from now on.
    record->life.reset();
    record->place.reset();
    // Object and owned are cleared before the object is ended, so a second collection call finds
    // nothing to free. A record that does not own its object only lets its watch go.
    if (!record->owned || !record->object) return 0;
    void* object = record->object;
    record->object = nullptr;
    record->owned = 0;
    // A counted class releases its reference instead of destroying the object.
    if (record->cls->IsCounted()) {
        record->cls->ReleaseReference(object);
    } else {
        record->cls->Destroy(object);
    }
    return 0;
}

int GenericClass::LuaMethodCallProxieFunction(CHost& host, lua_State* L)
{
    // The ObjectRecord is the block of the object userdata in upvalue 1. Its pseudo-index is
    // passed as selfIndex, so the dispatch can refer to the object itself.
    auto* record = static_cast<ObjectRecord*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto* entry = static_cast<MethodEntry*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (!record || !entry) return 0;
    if (ReportIfGone(host, *record, entry->name.c_str())) return 0;
    return MethodCallDispatcher(host, L, *record, lua_upvalueindex(1), 1, *entry);
}

int GenericClass::LuaAdaptedMethodCallProxieFunction(CHost& host, lua_State* L)
{
    auto* record = static_cast<ObjectRecord*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto* resolution = static_cast<const Resolution*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (!record || !resolution) return 0;
    // Only closures over lasting resolutions reach this proxy, so upvalue 2 stays owned by the
    // class's index cache. The view is rebuilt on each call from the current object pointer.
    if (ReportIfGone(host, *record, resolution->method->name.c_str())) return 0;
    ObjectRecord view =
        MakeView(ApplySteps(*resolution, record->object), resolution->steps.back().second, record->isConst);
    return MethodCallDispatcher(host, L, view, lua_upvalueindex(1), 1, *resolution->method);
}

int GenericClass::LuaOperatorCallProxieFunction(CHost& host, lua_State* L)
{
    const int code = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    // Lua passes the single operand of a unary minus twice.
    if (code == OpUnm && lua_gettop(L) > 1) lua_pop(L, 1);
    ObjectRecord* record = nullptr;
    int objectIndex = 0;
    // Either operand can be the bound object: the first of up to two arguments whose class has
    // this operator is taken. For 5 + obj, obj at index 2 is chosen.
    for (int index = 1; index <= 2 && index <= lua_gettop(L); ++index) {
        ObjectRecord* candidate = ToObject(L, index);
        if (candidate && candidate->cls->HasOperator(code)) {
            record = candidate;
            objectIndex = index;
            break;
        }
    }
    if (!record) {
        host.Error(
            "GenericClass::LuaOperatorCallProxieFunction: panic - can't find a variable to call operator handler "
            "for '%s'",
            MetamethodName(code));
        return 0;
    }
    if (ReportIfGone(host, *record, MetamethodName(code))) return 0;
    // The object goes below the operands, where it stays for the results' keepers.
    lua_pushvalue(L, objectIndex);
    // For 5 + obj the stack becomes obj, 5, obj. The object at 1 serves as selfIndex, and the
    // operands are matched from index 2.
    lua_insert(L, 1);
    return MethodCallDispatcher(host, L, *record, 1, 2, *record->cls->m_Operators[code]);
}

int GenericClass::ConstructorCallDispatcher(CHost& host, lua_State* L)
{
    auto* cls = static_cast<GenericClass*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!cls) return 0;
    // The first argument is dropped, so constructor parameters are matched from index 1.
    if (lua_gettop(L) > 0) lua_remove(L, 1);
    OverloadChoice<GenericConstructor, kMethodCandidates> choice;
    // Every constructor is weighed by cost and the best one is called, unlike the first fit of
    // ConstructObjectFrom.
    for (const auto& constructor : cls->m_Constructors) choice.Offer(constructor.get(), constructor->Match(host, L, 1));
    if (GenericConstructor* chosen = choice.Chosen()) {
        ImplicitHoldersScope scope(host);
        return chosen->Call(host, L);
    }
    host.Error("Can't match constructor to create %s, candidates are:\n%sParameters are:\n%sCaused by: %s.",
               cls->GetFullName().c_str(), choice.Candidates(host, kMethodCandidateBuffer), DescribeLuaArguments(L, 1),
               FailureReason(choice.best));
    return 0;
}

}  // namespace quillet::impl
