#pragma once
#include "script/GenericMethod.h"
#include "script/Invoke.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {

// A member function of T (or of a base of T) as a method or operator.
template <class T, class F>
class MethodClass : public GenericMethod {
    using Traits = FunctionTraits<F>;
    using C = typename Traits::Class;
    using Args = typename Traits::Args;
    static_assert(std::is_base_of_v<C, T>, "the member function belongs to neither the class nor a base of it");

public:
    MethodClass(const char* name, F function, bool selfArgument, PolicyPtr policy)
        : GenericMethod(name, Traits::kConst, selfArgument, std::move(policy)), m_Function(function)
    {
    }

protected:
    int MatchParams(CHost& host, lua_State* L, int first) const override
    {
        return ArgListOf<Args>::Type::Cost(host, L, first, true);
    }
    void AppendParamTypes(CHost& host, std::string& out) const override { ArgListOf<Args>::Type::AppendTypes(host, out); }
    int Invoke(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first) override
    {
        if (!CheckObject(host, self, GetName())) return -1;
        C* object = static_cast<T*>(self.object);
        return InvokeAndPush<typename Traits::Result, Args>(
            host, L, first, selfIndex,
            [&](auto&&... args) -> decltype(auto) { return (object->*m_Function)(std::forward<decltype(args)>(args)...); });
    }

private:
    F m_Function;
};

}  // namespace quillet::impl
