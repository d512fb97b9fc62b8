#pragma once

namespace quillet {
class Namespace;
}

namespace hobe {

// Declares the play classes into the batch "hobe": the objects box, the game
// cursor, the scene effects, the play widgets, the Lua thread manager and
// their singletons.
void DeclarePlayClassesForLua(quillet::Namespace& hobe);

}  // namespace hobe
