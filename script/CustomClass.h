#pragma once
// The builder of a class record: CustomClass<T>("Name") followed by chained
// declarations, then added to a registration batch (quillet::Namespace).
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "script/BinaryOperatorGenerator.h"
#include "script/ClassInheritanceConvertAdapter.h"
#include "script/ConstructorClass.h"
#include "script/CustomConstant.h"
#include "script/FreePropertyClass.h"
#include "script/GenericClass.h"
#include "script/MemberClass.h"
#include "script/MethodClass.h"

namespace quillet::impl {

// The C++ operator of a binary operator code applied to two operands.
template <int Code, class A, class B>
auto ApplyOperator(const A& a, const B& b)
{
    static_assert(Code == OpAdd || Code == OpConcat || Code == OpSub || Code == OpMul || Code == OpDiv ||
                      Code == OpMod || Code == OpEq || Code == OpLt || Code == OpLe,
                  "not a binary operator code");
    if constexpr (Code == OpAdd || Code == OpConcat) {
        return a + b;
    } else if constexpr (Code == OpSub) {
        return a - b;
    } else if constexpr (Code == OpMul) {
        return a * b;
    } else if constexpr (Code == OpDiv) {
        return a / b;
    } else if constexpr (Code == OpMod) {
        return a % b;
    } else if constexpr (Code == OpEq) {
        return static_cast<bool>(a == b);
    } else if constexpr (Code == OpLt) {
        return static_cast<bool>(a < b);
    } else {
        return static_cast<bool>(a <= b);
    }
}

// Operands are taken by value for numbers and texts, by const reference for classes.
template <class X>
using OperandOf = std::conditional_t<std::is_class_v<X>, const X&, X>;

// A text operand may be nil (a null pointer): it counts as empty text.
template <class X>
decltype(auto) TextSafe(const X& operand)
{
    if constexpr (std::is_same_v<X, const char*>) {
        return operand ? operand : "";
    } else if constexpr (std::is_same_v<X, const wchar_t*>) {
        return operand ? operand : L"";
    } else {
        return (operand);
    }
}

template <int Code, class A, class B>
auto OperatorFunction(OperandOf<A> a, OperandOf<B> b)
{
    return ApplyOperator<Code>(TextSafe<A>(a), TextSafe<B>(b));
}

template <class A>
auto UnaryMinusFunction(const A& a)
{
    return -a;
}

enum class Side { Left, Right };

// T carries an intrusive reference count (boost::intrusive_ptr works with it).
template <class T, class = void>
struct IsIntrusivelyCounted : std::false_type {
};
template <class T>
struct IsIntrusivelyCounted<T, std::void_t<decltype(intrusive_ptr_add_ref(static_cast<T*>(nullptr))),
                                           decltype(intrusive_ptr_release(static_cast<T*>(nullptr)))>>
    : std::true_type {
};

// T tells when its objects are destroyed: GetLifeToken() gives a weak
// pointer that expires then (vorn::misc::CLifeToken).
template <class T, class = void>
struct HasLifeTokenOf : std::false_type {
};
template <class T>
struct HasLifeTokenOf<T, std::void_t<decltype(std::weak_ptr<const char>(std::declval<const T&>().GetLifeToken()))>>
    : std::true_type {
};

template <class T>
class CustomClass : public GenericClass {
public:
    // An empty name makes the type-name text the class's name.
    explicit CustomClass(const char* luaName) : GenericClass(luaName, KeyOf<T>(), &DestroyObject)
    {
        if constexpr (IsIntrusivelyCounted<T>::value) SetCounted(&AddObjectReference, &ReleaseObjectReference);
        if constexpr (HasLifeTokenOf<T>::value) SetLifeToken(&ObjectLifeToken);
    }

    // A member function of T (or of a base), or a free function (or
    // captureless lambda) taking the object first; appends one overload.
    template <class F, class... P>
    CustomClass& Method(const char* name, F function, P... policies)
    {
        auto pointer = ToFunctionPointer(function);
        AddMethod(std::make_unique<MethodClass<T, decltype(pointer)>>(name, pointer, false,
                                                                      MakePolicyList(std::move(policies)...)));
        return *this;
    }

    // A further overload that wins a tie with the other cheapest overloads,
    // where the tie would only be between equivalent native calls.
    template <class F, class... P>
    CustomClass& PreferredMethod(const char* name, F function, P... policies)
    {
        auto pointer = ToFunctionPointer(function);
        auto method = std::make_unique<MethodClass<T, decltype(pointer)>>(name, pointer, false,
                                                                          MakePolicyList(std::move(policies)...));
        method->SetPreferredOnTie();
        AddMethod(std::move(method));
        return *this;
    }

    // An operator: a member function (the object is operand 1 and is not
    // passed), or a free function of all the operands.
    template <class F, class... P>
    CustomClass& Operator(OperatorCode code, F function, P... policies)
    {
        auto pointer = ToFunctionPointer(function);
        using Pointer = decltype(pointer);
        if constexpr (std::is_member_function_pointer_v<Pointer>) {
            AddOperator(code, std::make_unique<MethodClass<T, Pointer>>("", pointer, true,
                                                                        MakePolicyList(std::move(policies)...)));
        } else {
            AddOperator(code, std::make_unique<BinaryOperatorGenerator<T, Pointer>>(
                                  "", pointer, MakePolicyList(std::move(policies)...)));
        }
        return *this;
    }

    // The C++ operator of the code between T and Other, T on the given side:
    // BinaryOperator<OpAdd, IntVector>() publishes T + IntVector.
    template <OperatorCode Code, class Other, Side S = Side::Left>
    CustomClass& BinaryOperator()
    {
        if constexpr (S == Side::Left) {
            return Operator(Code, &OperatorFunction<Code, T, Other>);
        } else {
            return Operator(Code, &OperatorFunction<Code, Other, T>);
        }
    }

    CustomClass& UnaryMinus() { return Operator(OpUnm, &UnaryMinusFunction<T>); }

    // T(A...); a one-parameter constructor may create temporaries implicitly.
    template <class... A, class... P>
    CustomClass& Constructor(P... policies)
    {
        AddConstructor(std::make_unique<ConstructorClass<T, std::nullptr_t, A...>>(
            nullptr, false, MakePolicyList(std::move(policies)...)));
        return *this;
    }
    // T(A...), used only when the class is called by name.
    template <class... A, class... P>
    CustomClass& ExplicitConstructor(P... policies)
    {
        AddConstructor(std::make_unique<ConstructorClass<T, std::nullptr_t, A...>>(
            nullptr, true, MakePolicyList(std::move(policies)...)));
        return *this;
    }
    // A constructor through a function returning a new T* or a T.
    template <class F, class... P>
    CustomClass& Factory(F function, P... policies)
    {
        AddFactory(ToFunctionPointer(function), false, MakePolicyList(std::move(policies)...));
        return *this;
    }
    template <class F, class... P>
    CustomClass& ExplicitFactory(F function, P... policies)
    {
        AddFactory(ToFunctionPointer(function), true, MakePolicyList(std::move(policies)...));
        return *this;
    }

    // A data member of T or of a base; a const member cannot be assigned.
    template <class C, class M>
    CustomClass& Member(const char* name, M C::*member)
    {
        AddMember(name, std::make_unique<MemberClass<T, C, M>>(member));
        return *this;
    }
    // A property read through a getter and, when given, written through a setter.
    template <class G>
    CustomClass& Property(const char* name, G getter)
    {
        auto get = ToFunctionPointer(getter);
        AddMember(name, std::make_unique<FreePropertyClass<T, decltype(get), std::nullptr_t>>(get, nullptr));
        return *this;
    }
    template <class G, class S>
    CustomClass& Property(const char* name, G getter, S setter)
    {
        auto get = ToFunctionPointer(getter);
        auto set = ToFunctionPointer(setter);
        AddMember(name, std::make_unique<FreePropertyClass<T, decltype(get), decltype(set)>>(get, set));
        return *this;
    }

    // A number (published as a double) or a pointer to a bound object.
    template <class V>
    CustomClass& Constant(const char* name, V value)
    {
        AddConstant(quillet::Constant(name, value));
        return *this;
    }

    // B is a base class of T: lookups, casts and constants go through it.
    template <class B>
    CustomClass& Base()
    {
        AddConvertAdapter(std::make_unique<ClassInheritanceConvertAdapter<T, B>>());
        return *this;
    }

    CustomClass& ConvertAdapter(std::unique_ptr<ClassConvertAdapter> adapter)
    {
        AddConvertAdapter(std::move(adapter));
        return *this;
    }

    CustomClass& KeepsSourceAlive()
    {
        SetKeepsSourceAlive();
        return *this;
    }

    // How Lua deletes an object of T it owns, in place of delete.
    CustomClass& Deleter(DestroyFunction destroy)
    {
        SetDestroy(destroy);
        return *this;
    }

private:
    static void DestroyObject(void* object)
    {
        if constexpr (std::is_destructible_v<T>) delete static_cast<T*>(object);
    }
    static void AddObjectReference(void* object) { intrusive_ptr_add_ref(static_cast<T*>(object)); }
    static void ReleaseObjectReference(void* object) { intrusive_ptr_release(static_cast<T*>(object)); }
    static std::weak_ptr<const char> ObjectLifeToken(const void* object)
    {
        return static_cast<const T*>(object)->GetLifeToken();
    }

    template <class F, class... A>
    void AddFactoryWith(F function, bool isExplicit, PolicyPtr policy, TypeList<A...>)
    {
        AddConstructor(std::make_unique<ConstructorClass<T, F, A...>>(function, isExplicit, std::move(policy)));
    }
    template <class F>
    void AddFactory(F function, bool isExplicit, PolicyPtr policy)
    {
        AddFactoryWith(function, isExplicit, std::move(policy), typename FunctionTraits<F>::Args());
    }
};

}  // namespace quillet::impl
