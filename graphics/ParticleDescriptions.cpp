/*
 * Loads the particle descriptions by handing both file patterns and the group name to the settings
 * merge.
 */
#include "graphics/ParticleDescriptions.h"

#include "core/Settings.h"

namespace vorn::graphics {

bool LoadParticles(core::CSettingsGroup& root, bool flag)
{
    return core::CSettings::MergeXmlFiles(root, L"properties\\particle.xml", L"properties\\particles\\*.xml",
                                          L"Particles", L"Particles", flag);
}

}  // namespace vorn::graphics
