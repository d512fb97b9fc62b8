/*
 * Turns a vertex format code into byte offsets, then reads single vertices from a packed buffer
 * with those offsets. DecodeVertexFormat is done once for a format, and ReadVertex copies every
 * field with memcpy, so the buffer needs no particular alignment.
 */
#include "platform/graphics/VertexFormat.h"

#include <cstring>

#include "platform/graphics/GraphicsTypes.h"

namespace platform::gfx {

bool DecodeVertexFormat(uint32_t vertexFormat, VertexLayout& layout)
{
    const uint32_t known = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;
    // Any bit beyond position, diffuse, specular and the texture count is refused, and so is a
    // format without a pretransformed position.
    if ((vertexFormat & ~known) != 0 || (vertexFormat & D3DFVF_XYZRHW) == 0) return false;
    const uint32_t texCount = (vertexFormat & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 2) return false;
    layout = VertexLayout();
    // Fields follow the four position floats in order: diffuse with one coordinate set puts
    // diffuse at 16 and the coordinates at 20, for a stride of 28.
    uint32_t offset = 16;
    if (vertexFormat & D3DFVF_DIFFUSE) {
        layout.diffuseOffset = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (vertexFormat & D3DFVF_SPECULAR) {
        layout.specularOffset = static_cast<int32_t>(offset);
        offset += 4;
    }
    layout.texOffset = offset;
    layout.texCount = texCount;
    layout.stride = offset + texCount * 8;
    return true;
}

VertexData ReadVertex(const VertexLayout& layout, const void* vertices, uint32_t index)
{
    const auto* bytes = static_cast<const uint8_t*>(vertices) + static_cast<size_t>(layout.stride) * index;
    VertexData vertex;
    float position[4];
    std::memcpy(position, bytes, sizeof position);
    vertex.x = position[0];
    vertex.y = position[1];
    vertex.z = position[2];
    vertex.rhw = position[3];
    if (layout.diffuseOffset >= 0) std::memcpy(&vertex.diffuse, bytes + layout.diffuseOffset, 4);
    if (layout.specularOffset >= 0) std::memcpy(&vertex.specular, bytes + layout.specularOffset, 4);
    vertex.texCount = layout.texCount;
    // Only the sets the format carries are read; the others keep 0, 0.
    for (uint32_t set = 0; set < layout.texCount; ++set) {
        std::memcpy(&vertex.u[set], bytes + layout.texOffset + set * 8, 4);
        std::memcpy(&vertex.v[set], bytes + layout.texOffset + set * 8 + 4, 4);
    }
    return vertex;
}

}  // namespace platform::gfx
