#pragma once

namespace quillet {
class Namespace;
}

namespace hobe {

// Declares the play classes into the batch "hobe": the scene effects, the
// Lua thread manager and their singletons.
void DeclarePlayClassesForLua(quillet::Namespace& hobe);

}  // namespace hobe
