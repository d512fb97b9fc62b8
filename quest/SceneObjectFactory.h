#pragma once
#include "quest/BaseSceneObject.h"

namespace hobe {

// Makes the scene object of a quest file's "object" element by its "type"
// ("image" or "clip") and loads it; any other type gives null, with a warning
// naming the element's id and type.
class CSceneObjectFactory {
public:
    static CBaseSceneObject::Ptr Create(const vorn::core::CSettingsGroup& element, bool structureOnly);
};

}  // namespace hobe
