#pragma once

namespace vorn::lua {

class CLua;

// The namespace vorn.lua: the class CLua (scripts may make states of their
// own), the function CLua.GetLua and the "lua" log channel GetLog.
void RegisterLuaForLua(CLua& lua);

}  // namespace vorn::lua
