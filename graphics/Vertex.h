#pragma once
#include <cstdint>

namespace vorn::graphics {

// The one vertex kind the renderer produces: pre-transformed position,
// packed diffuse and specular colours (A << 24 | R << 16 | G << 8 | B) and one
// coordinate pair; format XYZRHW | DIFFUSE | SPECULAR | TEX1, 32 bytes.
struct Vertex {
    float x = 0, y = 0, z = 0, rhw = 1.0f;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0, v = 0;
};

static_assert(sizeof(Vertex) == 32, "the device reads 32-byte vertices");

constexpr uint32_t kVertexFormat = 0x1C4;

}  // namespace vorn::graphics
