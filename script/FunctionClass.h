/*
 * Wraps one native free function as a GenericFunction overload; a captureless lambda is first
 * turned into a function pointer. Arguments are costed from stack index 1, converted and passed to
 * the function, and InvokeAndPush pushes its result. Function() is the factory that makes such a
 * record, with its policies, for a namespace batch.
 */
#pragma once
#include "script/Dispatch.h"
#include "script/GenericFunction.h"
#include "script/Invoke.h"

namespace quillet::impl {

// A native free function (or captureless lambda) as one overload.
template <class F>
class FunctionClass : public GenericFunction {
    using Traits = FunctionTraits<F>;
    using Args = typename Traits::Args;

public:
    FunctionClass(const char* name, F function, PolicyPtr policy)
        : GenericFunction(name, std::move(policy)), m_Function(function)
    {
    }

    // Equal only for the same F and the same pointer. dynamic_cast gives null for another wrapper
    // type, including a FunctionClass over a different signature.
    bool IsSameAs(const GenericFunction& other) const override
    {
        const auto* same = dynamic_cast<const FunctionClass*>(&other);
        return same && same->m_Function == m_Function;
    }

    // The single overload of a name: costed, scoped and called in one step.
    int CallIfFits(CHost& host, lua_State* L) override
    {
        // Any policy sends the call through the base class's CallIfFits instead of this fast path.
        if (HasPolicy()) return GenericFunction::CallIfFits(host, L);
        // A result of -1 tells the caller that these arguments do not fit. A call that ran returns
        // at least 0, because a negative count from Invoke is clamped.
        if (ArgListOf<Args>::Type::Cost(host, L, 1, true) >= kNoMatch) return -1;
        ImplicitHoldersScope scope(host);
        const int count = FunctionClass::Invoke(host, L);
        return count < 0 ? 0 : count;
    }

protected:
    // The cost of the arguments from index 1; kNoMatch or above means they cannot be converted.
    int MatchParams(CHost& host, lua_State* L) const override { return ArgListOf<Args>::Type::Cost(host, L, 1, true); }
    void AppendParamTypes(CHost& host, std::string& out) const override
    {
        ArgListOf<Args>::Type::AppendTypes(host, out);
    }
    int Invoke(CHost& host, lua_State* L) override
    {
        // Arguments are read from index 1. The lambda forwards the converted values and, through
        // decltype(auto), keeps a reference result as a reference.
        return InvokeAndPush<typename Traits::Result, Args>(host, L, 1, 0, [&](auto&&... args) -> decltype(auto) {
            return m_Function(std::forward<decltype(args)>(args)...);
        });
    }

private:
    F m_Function;
};

}  // namespace quillet::impl

namespace quillet {

// A function record for a namespace batch: Function("GetLog", &GetLog).
template <class F, class... P>
std::unique_ptr<impl::GenericFunction> Function(const char* name, F function, P... policies)
{
    // A captureless lambda becomes its function pointer here, so FunctionClass is instantiated on
    // a pointer type that IsSameAs can compare with ==.
    auto pointer = impl::ToFunctionPointer(function);
    return std::make_unique<impl::FunctionClass<decltype(pointer)>>(name, pointer,
                                                                    impl::MakePolicyList(std::move(policies)...));
}

}  // namespace quillet
