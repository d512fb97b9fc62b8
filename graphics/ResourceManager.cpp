#include "graphics/ResourceManager.h"

namespace vorn::core {

void CResourceManager::LoadResource(const SettingsGroupPtr&) {}

void CResourceManager::InvalidateSurfaces() {}

void CResourceManager::RestoreLostSurfaces() {}

}  // namespace vorn::core

namespace vorn::core {

void CResourceManager::RestoreSurface(graphics::CSurface&) {}

}  // namespace vorn::core
