#pragma once

namespace quillet {
class Namespace;
}

namespace hobe {

// Declares the hint classes into the batch "hobe": the hint reader with its
// action constants, the hint generator, and the object pair and vector
// types the reader fills.
void DeclareHintClassesForLua(quillet::Namespace& hobe);

}  // namespace hobe
