#pragma once
#include "script/GenericMethodPolicy.h"

namespace hobe {

// A model object or widget handed out by pointer (a lookup, a cursor's
// element) takes a counted reference for its Lua value, given back at
// collection: an object a script keeps stays valid after its list, scene or
// level has let it go.
quillet::impl::PolicyPtr CountedResult();
// A new object made for the call (a clone, a loaded child) whose one
// reference the call hands over: its Lua value takes that reference.
quillet::impl::PolicyPtr NewCountedResult();
// A pointer into the first argument (an object of a clip) keeps that
// argument's Lua value alive.
quillet::impl::PolicyPtr KeepsFirstArgument();

}  // namespace hobe
