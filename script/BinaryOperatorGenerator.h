#pragma once
#include "script/GenericMethod.h"
#include "script/Invoke.h"

namespace quillet::impl {

// An operator given by a free function of its operands: every operand is a
// parameter, so the types decide on which side the class stands. Registered
// const and without self argument.
template <class T, class F>
class BinaryOperatorGenerator : public GenericMethod {
    using Traits = FunctionTraits<F>;
    using Args = typename Traits::Args;

public:
    BinaryOperatorGenerator(const char* name, F function, PolicyPtr policy)
        : GenericMethod(name, true, false, std::move(policy)), m_Function(function)
    {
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
    int Invoke(CHost& host, lua_State* L, ObjectRecord&, int selfIndex, int first) override
    {
        return InvokeAndPush<typename Traits::Result, Args>(
            host, L, first, selfIndex,
            [&](auto&&... args) -> decltype(auto) { return m_Function(std::forward<decltype(args)>(args)...); });
    }

private:
    F m_Function;
};

}  // namespace quillet::impl
