#pragma once

namespace quillet {
class Namespace;
}

namespace hobe {

// Declares the quest model into the batch "hobe": the quest, levels, scenes,
// scene objects and areas with their constants, holders, cursors and pairs,
// and the free functions that reach the model and the clips, start a level
// and ask the scripts whether the game may close. Every model object a
// script gets by pointer holds a counted reference while its Lua value
// lives, so an object removed from its list or level stays valid.
void DeclareModelForLua(quillet::Namespace& hobe);

}  // namespace hobe
