#pragma once

namespace vorn::lua {
class CLua;
}

namespace vorn::core {

// The namespace vorn.core: the log classes with the level constants and the
// function GetLog (the "lua" channel).
void RegisterCoreForLua(lua::CLua& lua);

}  // namespace vorn::core
