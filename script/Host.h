#pragma once
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/BoundedFormat.h"
#include "script/LuaApi.h"
#include "script/TypeKey.h"

namespace quillet {

class Namespace;

namespace impl {
class GenericClass;
class GenericConstant;
class GenericFunction;
struct FunctionEntry;
}  // namespace impl

// The binding host of one Lua state: owns the records of everything published
// into it, finds them again when Lua calls back, keeps the temporaries of the
// calls in progress and receives every error of the binding.
class CHost {
public:
    // The state must use the host's allocator (CHost::Allocate); the host
    // makes itself findable through it and sets the binding's globals.
    explicit CHost(lua_State* L);
    virtual ~CHost();
    CHost(const CHost&) = delete;
    CHost& operator=(const CHost&) = delete;

    // The most characters of a report kept; an error text is cut to it.
    static constexpr size_t kMaxReportLength = 65535;

    // The error report of the binding, printf-style (Windows-style formats),
    // cut to kMaxReportLength; its arguments are cut before they are
    // formatted, so that a report costs no more than the text it keeps.
    template <class... A>
    void Error(const char* format, const A&... args)
    {
        // One byte past the most kept: a report cut here is cut again where
        // no UTF-8 sequence is split.
        ReportError(vorn::misc::FormatNarrowBounded(kMaxReportLength + 1, format, args...));
    }
    // The base raises a Lua error with the text (cut to 4095 characters), so
    // it never returns; a host that reports and returns overrides it.
    virtual void ReportError(const std::string& text);
    // The error of a script's finalizer, which ran protected (FinalizerGuard);
    // nothing may be raised from here. The base, whose reports raise, drops it.
    virtual void ReportFinalizerError(const std::string& text);

    lua_State* GetLuaState() const { return m_State; }
    // The error value at the index as text ("(error object is a nil value)"
    // for one that is none), cut to kMaxReportLength. It makes nothing in the
    // state: a number is formatted as Lua formats it, so that an error can be
    // read where no protected call would take a memory error.
    static std::string ErrorText(lua_State* L, int index);
    // The host of a state; null for a state that has none.
    static CHost* GetHost(lua_State* L)
    {
        void* ud = nullptr;
        return lua_getallocf(L, &ud) == &CHost::Allocate ? static_cast<CHost*>(ud) : nullptr;
    }
    // The standard allocator, which also carries the host to every C function.
    static void* Allocate(void* ud, void* ptr, size_t oldSize, size_t newSize);

    // Caps the memory of the state at a number of bytes (0: no cap). Growth
    // past the cap is refused, which Lua raises as its memory error; what the
    // state already holds is kept.
    void SetMemoryLimit(size_t bytes) { m_MemoryLimit = bytes; }
    size_t GetMemoryLimit() const { return m_MemoryLimit; }
    // The bytes the state holds, as its allocator counts them.
    size_t GetMemoryUse() const { return m_MemoryUse; }

    impl::GenericClass* FindClass(impl::TypeKey key) const
    {
        return key->index < m_ClassesByKey.size() ? m_ClassesByKey[key->index] : nullptr;
    }
    impl::GenericClass* FindClassByName(std::string_view fullName) const;

    // Installs every record of the batch into the state and takes them over;
    // the batch is left empty.
    void Install(Namespace& batch);
    void Install(Namespace&& batch) { Install(batch); }
    // Installs one function at its full name from the global table.
    void InstallFunction(std::unique_ptr<impl::GenericFunction> function);

    // Temporaries made for the calls in progress, deleted newest first.
    void PushImplicitHolder(void* object, void (*destroy)(void*)) { m_ImplicitHolders.push_back({object, destroy}); }
    size_t GetImplicitHolderCount() const { return m_ImplicitHolders.size(); }
    void PopImplicitHolders(size_t count);

    // Pushes the one closure that every class metatable holds for an operator code.
    void PushOperatorClosure(lua_State* L, int code) const;

protected:
    // The state was closed by its owner: nothing is installed into it any more.
    void ForgetState() { m_State = nullptr; }

private:
    struct ImplicitHolder {
        void* object;
        void (*destroy)(void*);
    };

    // Runs an installation step, step(L), in protected mode: a Lua error
    // while installing is reported instead of ending the process.
    template <class Step>
    void ProtectedInstall(Step& step);
    // Pushes the table the last segment of a dotted name goes into, making
    // the tables along the path; false (reported) when a segment is in the way.
    bool PushPathTable(lua_State* L, std::string_view fullName, std::string_view& leaf);
    void InstallClass(lua_State* L, std::unique_ptr<impl::GenericClass> cls);
    void InstallFunctionAt(lua_State* L, std::unique_ptr<impl::GenericFunction> function);
    void InstallConstant(lua_State* L, std::unique_ptr<impl::GenericConstant> constant);

    lua_State* m_State;
    size_t m_MemoryUse = 0;
    size_t m_MemoryLimit = 0;
    // Every class record ever installed: a record replaced by a later
    // installation stays alive for the objects that still point at it.
    std::vector<std::unique_ptr<impl::GenericClass>> m_Classes;
    std::vector<impl::GenericClass*> m_ClassesByKey;
    std::unordered_map<std::string, impl::GenericClass*> m_ClassesByName;
    std::unordered_map<std::string, std::unique_ptr<impl::FunctionEntry>> m_Functions;
    std::vector<ImplicitHolder> m_ImplicitHolders;
    std::vector<int> m_OperatorClosures;
};

}  // namespace quillet

namespace quillet::impl {

// Every C function the binding hands to Lua runs its body through this: it
// finds the host and turns a native exception into an error report (Lua's
// own errors pass through untouched). Without a host nothing is done.
template <int (*Body)(CHost&, lua_State*)>
int Guarded(lua_State* L)
{
    CHost* host = CHost::GetHost(L);
    if (!host) return 0;
    try {
        return Body(*host, L);
    } catch (const std::exception& e) {
        host->Error("%s\n", e.what());
        return 0;
    }
}

}  // namespace quillet::impl
