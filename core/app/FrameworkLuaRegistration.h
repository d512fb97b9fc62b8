#pragma once

namespace vorn::lua {

class CLua;

// Publishes the framework into a state. The parts go in in a fixed order:
// core, graphics, misc (which begins with the standard types of "std"), lua,
// gui, sound.
void RegisterFrameworkForLua(CLua& lua);

}  // namespace vorn::lua
