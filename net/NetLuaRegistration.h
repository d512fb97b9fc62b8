#pragma once
#include "script/Quillet.h"

namespace vorn::gui {

// The network clients' piece of vorn.gui: CBaseHTTPClient with the state
// constants, CSocketHTTPClient and CWinHTTPClient with their holders,
// CSMTPClient with the same constants and its holder, and CreateHTTPClient,
// whose client the Lua value holds a counted reference to.
void DeclareNetClientsForLua(quillet::Namespace& gui);

}  // namespace vorn::gui
