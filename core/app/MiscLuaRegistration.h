#pragma once

namespace vorn::lua {
class CLua;
}

namespace vorn::misc {

// The namespace "std"; the global text functions FormatString, _T and T_;
// then vorn.misc: the XML writer, string table, file watcher and proxy
// classes, the geometry classes and the utility functions.
void RegisterMiscForLua(lua::CLua& lua);

}  // namespace vorn::misc
