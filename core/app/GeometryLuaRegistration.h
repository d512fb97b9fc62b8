#pragma once

namespace quillet {
class Namespace;
}

namespace vorn::misc {

// The geometry classes FloatVector, IntVector, FloatRect, IntRect, Poly4,
// FloatMatrix, Location and BoolFloatPair, and the vector, matrix and
// polygon functions, into the batch "misc".
void DeclareGeometryForLua(quillet::Namespace& misc);

}  // namespace vorn::misc
