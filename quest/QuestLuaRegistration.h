#pragma once

namespace vorn::lua {
class CLua;
}

namespace hobe {

// Installs the batch "hobe": the quest model's classes, holders, cursors and
// constants, the play classes and the free functions scripts reach it with.
void RegisterQuestEngineForLua(vorn::lua::CLua& lua);

}  // namespace hobe
