#pragma once
#include "script/Dispatch.h"
#include "script/GenericMethod.h"
#include "script/Invoke.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {

// A method of T: a member function of T (or of a base of T), or a free
// function taking the object first by reference or pointer, which is const
// when it takes a const object.
template <class T, class F>
class MethodClass : public GenericMethod {
    using Traits = FunctionTraits<F>;
    using Args = ObjectCallArgs<F>;

public:
    MethodClass(const char* name, F function, bool selfArgument, PolicyPtr policy)
        : GenericMethod(name, IsConstCall<T, F>(), selfArgument, std::move(policy)), m_Function(function)
    {
    }

    // The single overload of a name: checked, costed, scoped and called in one step.
    int CallIfFits(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first) override
    {
        if (HasPolicy() || HasSelfArgument()) return GenericMethod::CallIfFits(host, L, self, selfIndex, first);
        if (self.isConst && !IsConst()) return -1;
        if (ArgListOf<Args>::Type::Cost(host, L, first, true) >= kNoMatch) return -1;
        ImplicitHoldersScope scope(host);
        const int count = MethodClass::Invoke(host, L, self, selfIndex, first);
        return count < 0 ? 0 : count;
    }

protected:
    int MatchParams(CHost& host, lua_State* L, int first) const override
    {
        return ArgListOf<Args>::Type::Cost(host, L, first, true);
    }
    void AppendParamTypes(CHost& host, std::string& out) const override
    {
        ArgListOf<Args>::Type::AppendTypes(host, out);
    }
    int Invoke(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first) override
    {
        if (!CheckObject(host, self, GetName())) return -1;
        T* object = static_cast<T*>(self.object);
        return InvokeAndPush<typename Traits::Result, Args>(
            host, L, first, selfIndex, [&](auto&&... args) -> decltype(auto) {
                return CallOnObject(m_Function, object, std::forward<decltype(args)>(args)...);
            });
    }

private:
    F m_Function;
};

}  // namespace quillet::impl
