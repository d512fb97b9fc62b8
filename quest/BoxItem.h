#pragma once
#include "quest/BaseSceneObject.h"

namespace hobe {

// One entry of the objects box: the object taken and what the box draws for
// it (the object itself, or one of its states when it is a state group).
struct BoxItem {
    CBaseSceneObject::Ptr Item;
    CBaseSceneObject::Ptr InventState;
};

}  // namespace hobe
