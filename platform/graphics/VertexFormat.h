#pragma once
// Vertex formats of the device: D3DFVF_XYZRHW, optional diffuse and specular
// colours, and up to two 2-D coordinate pairs.
#include <cstdint>

namespace platform::gfx {

struct VertexLayout {
    uint32_t stride = 0;
    int32_t diffuseOffset = -1;   // -1: absent (reads as opaque white)
    int32_t specularOffset = -1;  // -1: absent (reads as 0)
    uint32_t texOffset = 0;
    uint32_t texCount = 0;
};

struct VertexData {
    float x = 0, y = 0, z = 0, rhw = 0;
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t specular = 0;
    uint32_t texCount = 0;
    float u[2] = {0, 0};
    float v[2] = {0, 0};
};

// False for a format the device does not take.
bool DecodeVertexFormat(uint32_t vertexFormat, VertexLayout& layout);
VertexData ReadVertex(const VertexLayout& layout, const void* vertices, uint32_t index);

}  // namespace platform::gfx
