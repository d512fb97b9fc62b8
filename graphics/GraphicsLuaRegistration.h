#pragma once

namespace vorn::lua {
class CLua;
}

namespace vorn::graphics {

class CRenderer;

// The namespace vorn.graphics: colours, the renderer with its display modes,
// surfaces, textures, fonts, particle systems and sprites.
void RegisterGraphicsForLua(lua::CLua& lua);

// True, after a "graphics" line at level 30 naming the operation, when a
// scene is open: rebuilding the device then would take the resource
// manager's loading lock under the renderer's lock. Scripts' calls that
// rebuild the device ask this first.
bool RefusedInScene(const CRenderer& renderer, const char* operation);

}  // namespace vorn::graphics
