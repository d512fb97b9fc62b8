#pragma once

namespace vorn::lua {
class CLua;
}

namespace vorn::core {

// The namespace vorn.core: settings, the application, the log classes with
// the level constants and the function GetLog (the "lua" channel), timers and
// the resource manager.
void RegisterCoreForLua(lua::CLua& lua);

}  // namespace vorn::core
