#include "quest/PlayLuaRegistration.h"

#include "script/Quillet.h"

namespace hobe {

void DeclarePlayClassesForLua(quillet::Namespace&) {}

}  // namespace hobe
