#pragma once

namespace vorn::lua {
class CLua;
}

namespace vorn::misc {

// The namespace "std", then vorn.misc with the geometry classes: FloatVector,
// IntVector, FloatRect, IntRect, Poly4, FloatMatrix and Location.
void RegisterMiscForLua(lua::CLua& lua);

}  // namespace vorn::misc
