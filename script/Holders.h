#pragma once
// Holder classes: the pointer types through which shared objects are held.
// A holder class converts to its pointee (so the pointee's methods, members
// and constants are reached on a holder object), is built from a pointee
// object (which Lua then no longer owns), and offers "get" and "swap".
#include <memory>
#include <type_traits>

#include <boost/intrusive_ptr.hpp>

#include "script/AdoptPolicy.h"
#include "script/ClassUpCastConvertAdapter.h"
#include "script/CustomClass.h"

namespace quillet::impl {

template <class H>
auto* HeldPointer(const H& holder)
{
    return holder.get();
}

template <class H>
void SwapHolders(H& holder, H& other)
{
    holder.swap(other);
}

template <class T>
boost::intrusive_ptr<T>* MakeIntrusiveHolder(T* object)
{
    return new boost::intrusive_ptr<T>(object);
}

template <class T, class = void>
struct SharesFromThis : std::false_type {
};
template <class T>
struct SharesFromThis<T, std::void_t<decltype(std::declval<T&>().weak_from_this())>> : std::true_type {
};

// An object that is already shared gives a holder in its control block.
template <class T>
std::shared_ptr<T>* MakeSharedHolder(T* object)
{
    if constexpr (SharesFromThis<T>::value) {
        if (object) {
            if (auto shared = object->weak_from_this().lock()) {
                return new std::shared_ptr<T>(std::static_pointer_cast<T>(shared));
            }
        }
    }
    return new std::shared_ptr<T>(object);
}

template <class H, class T, class Make>
CustomClass<H> DeclareHolder(const char* name, Make make)
{
    CustomClass<H> cls(name);
    cls.SetHolder();
    cls.ConvertAdapter(std::make_unique<ClassUpCastConvertAdapter<H, T>>(&HeldPointer<H>));
    // Made from a value of another class, the holder takes a temporary made
    // from it; the value itself stays the script's.
    cls.Factory(make, std::make_unique<AdoptPolicy>(1, KeyOf<T>()));
    cls.Method("get", &HeldPointer<H>);
    cls.Method("swap", &SwapHolders<H>);
    return cls;
}

}  // namespace quillet::impl

namespace quillet {

// The holder class of boost::intrusive_ptr<T> ("...PtrT"); install it after T's class.
template <class T>
impl::CustomClass<boost::intrusive_ptr<T>> DeclareIntrusivePtr(const char* name)
{
    return impl::DeclareHolder<boost::intrusive_ptr<T>, T>(name, &impl::MakeIntrusiveHolder<T>);
}

// The same for std::shared_ptr<T>; built from an object that is already
// shared (enable_shared_from_this), the holder joins its control block.
template <class T>
impl::CustomClass<std::shared_ptr<T>> DeclareSharedPtr(const char* name)
{
    return impl::DeclareHolder<std::shared_ptr<T>, T>(name, &impl::MakeSharedHolder<T>);
}

}  // namespace quillet
