#pragma once
#include <type_traits>

#include "script/Dispatch.h"
#include "script/GenericMember.h"
#include "script/Host.h"
#include "script/ObjectRecord.h"
#include "script/Params.h"
#include "script/Results.h"

namespace quillet::impl {

// A data member M of C (T or a base of T). Read: numbers and texts as Lua
// values, a member of class type as an object pointing into the object, a
// pointer member as the object it points to. Written: through the same
// conversions as a parameter; a pointer member gets the value copied into the
// object it points to.
template <class T, class C, class M>
class MemberClass : public GenericMember {
    static_assert(std::is_base_of_v<C, T>, "the member belongs to neither the class nor a base of it");
    using Bare = std::remove_cv_t<M>;
    static constexpr bool kClassMember = std::is_class_v<Bare>;
    static constexpr bool kPointerMember =
        std::is_pointer_v<Bare> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<Bare>>>;
    using Pointee = std::remove_pointer_t<Bare>;

public:
    explicit MemberClass(M C::*member) : m_Member(member) {}

    int Get(CHost& host, lua_State* L, const ObjectRecord& object, int sourceIndex) override
    {
        if (!CheckObject(host, object, "MemberClass::PerformIndexOperator")) return 0;
        M& value = static_cast<C*>(static_cast<T*>(object.object))->*m_Member;
        if constexpr (kClassMember) {
            return PushObjectPointer(host, L, &value, KeyOf<Bare>(), object.isConst || std::is_const_v<M>, sourceIndex);
        } else if constexpr (kPointerMember) {
            return PushObjectPointer(host, L, value, KeyOf<std::remove_cv_t<Pointee>>(),
                                     object.isConst || std::is_const_v<Pointee>, sourceIndex);
        } else {
            return Result<Bare>::Push(host, L, value, sourceIndex);
        }
    }

    int Set(CHost& host, lua_State* L, const ObjectRecord& object, int valueIndex) override
    {
        if constexpr (!IsAssignable()) {
            host.Error("MemberClass::PerformNewIndexOperator: can't assign to a const variable.\n");
        } else {
            if (!CheckObject(host, object, "MemberClass::PerformNewIndexOperator")) return 0;
            using Source = std::conditional_t<kPointerMember, const Pointee&, const Bare&>;
            if (Param<Source>::Cost(host, L, valueIndex, true) >= kNoMatch) {
                host.Error("MemberClass::PerformNewIndexOperator: can't convert a variable to assign.\n");
                return 0;
            }
            M& target = static_cast<C*>(static_cast<T*>(object.object))->*m_Member;
            if constexpr (kPointerMember) {
                if (!target) {
                    host.Error("MemberClass::PerformNewIndexOperator: can't assign through a null pointer.\n");
                    return 0;
                }
            }
            ImplicitHoldersScope scope(host);
            typename Param<Source>::Storage storage{};
            if (!Param<Source>::Extract(host, L, valueIndex, storage)) return 0;
            if constexpr (kPointerMember) {
                *target = Param<Source>::Get(storage);
            } else {
                target = Param<Source>::Get(storage);
            }
        }
        return 0;
    }

private:
    static constexpr bool IsAssignable()
    {
        if constexpr (std::is_const_v<M>) {
            return false;
        } else if constexpr (kPointerMember) {
            return !std::is_const_v<Pointee> && std::is_copy_assignable_v<Pointee>;
        } else if constexpr (std::is_pointer_v<Bare>) {
            return false;  // a text pointer would point into a Lua string
        } else {
            return std::is_copy_assignable_v<Bare>;
        }
    }

    M C::*m_Member;
};

}  // namespace quillet::impl
