#pragma once

namespace quillet {
class Namespace;
}

namespace vorn::misc::anim {

// Declares the namespace "anim" into the batch of vorn.misc: clips, the clip
// object base with its keys, states and cursors, every kind of clip object,
// and Bezier paths with their points, segments and cursors.
void DeclareAnimForLua(quillet::Namespace& misc);

}  // namespace vorn::misc::anim
