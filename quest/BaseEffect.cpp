/*
 * Default Update that reports the effect finished on its first call.
 */
#include "quest/BaseEffect.h"

namespace hobe {

bool CBaseEffect::Update()
{
    return false;
}

}  // namespace hobe
