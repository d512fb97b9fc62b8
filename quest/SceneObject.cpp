/*
 * Tests a point against the polygon that GetPoly returns.
 */
#include "quest/SceneObject.h"

namespace hobe {

bool CSceneObject::HitTest(const vorn::misc::Vector<float>& point)
{
    return GetPoly().IsContains(point);
}

}  // namespace hobe
