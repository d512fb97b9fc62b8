#pragma once
#include "script/CustomClass.h"

namespace quillet {

// The class of a std::pair type: a constructor of a value-initialised pair
// and the members "first" and "second".
template <class Pair>
impl::CustomClass<Pair> DeclarePair(const char* name)
{
    impl::CustomClass<Pair> cls(name);
    cls.template Constructor<>();
    cls.Member("first", &Pair::first);
    cls.Member("second", &Pair::second);
    return cls;
}

}  // namespace quillet
