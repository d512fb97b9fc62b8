#pragma once

namespace vorn::lua {

class CLua;

// The namespace "std": the classes std.string and std.wstring with their
// iterators, and the C run-time's mathematical functions.
void RegisterStdTypesForLua(CLua& lua);

}  // namespace vorn::lua
