/*
 * Wraps a free function as a method overload. Its first parameter is split off as the object, and
 * only the remaining parameters are matched and listed in the signature. Invoke passes the object
 * by pointer or by reference, as the function declares it. The overload's const flag comes from
 * the constness of that object parameter.
 */
#pragma once
#include "script/GenericMethod.h"
#include "script/Invoke.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {

// A free function taking the object first (a reference or pointer to T or to
// a base of T) as a method; it is const when it takes a const object.
template <class T, class F>
class GlobalMethodClass : public GenericMethod {
    using Traits = FunctionTraits<F>;
    using Self = typename FirstOf<typename Traits::Args>::Type;
    using Args = typename FirstOf<typename Traits::Args>::RestList;
    using SelfObject = std::remove_pointer_t<std::remove_reference_t<Self>>;
    static_assert(std::is_reference_v<Self> || std::is_pointer_v<Self>,
                  "a function bound as a method takes the object first, by reference or pointer");
    // Together with the cast in Invoke, this lets a function that takes a base class serve as a
    // method of T.
    static_assert(std::is_base_of_v<std::remove_cv_t<SelfObject>, T>,
                  "the first parameter is neither the class nor a base of it");

public:
    GlobalMethodClass(const char* name, F function, bool selfArgument, PolicyPtr policy)
        : GenericMethod(name, std::is_const_v<SelfObject>, selfArgument, std::move(policy)), m_Function(function)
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
        // A null object is reported, and the call is abandoned with -1, which Call turns into no
        // results.
        if (!CheckObject(host, self, GetName())) return -1;
        // Casting to T* first matters: the stored pointer addresses a T, and converting that to a
        // base pointer adjusts the address for the base.
        SelfObject* object = static_cast<T*>(self.object);
        return InvokeAndPush<typename Traits::Result, Args>(host, L, first, selfIndex, [&](auto&&... args) -> decltype(auto) {
            // Chosen at compile time: a pointer parameter gets the object's address, a reference
            // parameter gets the object.
            if constexpr (std::is_pointer_v<Self>) {
                return m_Function(object, std::forward<decltype(args)>(args)...);
            } else {
                return m_Function(*object, std::forward<decltype(args)>(args)...);
            }
        });
    }

private:
    F m_Function;
};

}  // namespace quillet::impl
