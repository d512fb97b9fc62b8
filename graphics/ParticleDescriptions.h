#pragma once

namespace vorn::core {
class CSettingsGroup;
}

namespace vorn::graphics {

// Merges the particle descriptions, "properties\particle.xml" or else every
// "properties\particles\*.xml", into the group "Particles" of root; the flag
// is the settings tree's preference between the two forms.
bool LoadParticles(core::CSettingsGroup& root, bool flag);

}  // namespace vorn::graphics
