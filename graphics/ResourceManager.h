#pragma once
#include "core/SettingsGroup.h"

namespace vorn::graphics {
class CSurface;
}

namespace vorn::core {

// The application's resource manager: animated textures and fonts by id,
// surfaces by file path, loaded from the resource groups of the settings.
class CResourceManager {
public:
    CResourceManager() = default;
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // Loads what one settings group below "Sounds", "Resources" or "Fonts"
    // describes; the loader thread calls it for every group it walks.
    void LoadResource(const SettingsGroupPtr& group);
    // Drops every device surface (the device goes) and makes them again.
    void InvalidateSurfaces();
    void RestoreLostSurfaces();
    // Creates and fills the device surface of an on-demand surface from its file.
    void RestoreSurface(graphics::CSurface& surface);
};

}  // namespace vorn::core
