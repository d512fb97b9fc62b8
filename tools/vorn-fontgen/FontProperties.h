#pragma once
// The font property file of a glyph atlas: the root "data" with one "Font"
// and one "Char" per cell, every value escaped.
#include <string>

#include "tools/vorn-fontgen/GlyphAtlas.h"

namespace vorn::fontgen {

std::string FontPropertiesXml(const GlyphAtlas& atlas);

}  // namespace vorn::fontgen
