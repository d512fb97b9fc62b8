#pragma once
// A small headless scene on the software device for graphics tests: a 32-bit
// back surface, a 3-D device with the states the renderer sets, and helpers
// for textures, quads and golden pictures.
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/PixelFormats.h"
#include "platform/graphics/SoftwareDevice.h"

namespace vorn::test {

// The renderer's vertex: D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1.
struct TestVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
constexpr uint32_t kTestVertexFormat = 0x1C4;

// Two coordinate pairs: D3DFVF_TEX2.
struct TestVertex2 {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
constexpr uint32_t kTestVertex2Format = 0x2C4;

// A texture of one of the five formats, with a mip chain of that many levels when given.
platform::gfx::SurfaceDesc TextureDesc(uint32_t width, uint32_t height, platform::gfx::SurfaceFormat format,
                                       uint32_t mipLevels = 0);

// An off-screen surface the 3-D device can draw into.
platform::gfx::SurfaceDesc PlainDesc(uint32_t width, uint32_t height);

TestVertex MakeVertex(float x, float y, uint32_t color, float u = 0, float v = 0);
// The two triangles (TL, TR, BL), (BL, TR, BR) of a quad, as the renderer sends them.
void AddQuad(std::vector<TestVertex>& out, float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0,
             float v0 = 0, float u1 = 1, float v1 = 1);

class TestScene {
public:
    // Cleared to opaque black, inside BeginScene, blending on as the renderer sets it.
    TestScene(uint32_t width, uint32_t height);

    platform::gfx::DeviceSurfacePtr MakeTexture(
        uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
        platform::gfx::SurfaceFormat format = platform::gfx::SurfaceFormat::A8R8G8B8);
    // Writes 0xAARRGGBB pixels into a surface in its own format (the renderer's conversions).
    static void Fill(platform::gfx::DeviceSurface& surface, const std::vector<uint32_t>& argb);

    void SetTexture(const platform::gfx::DeviceSurfacePtr& texture, uint32_t stage = 0);
    void SetAdditive(bool additive);
    void SetFilter(uint32_t mag, uint32_t min, uint32_t mip = 1);
    void Draw(const std::vector<TestVertex>& vertices, uint32_t primitiveType = 4);
    platform::gfx::Image Capture();

    platform::gfx::SoftwareDevice device{{}};
    platform::gfx::DeviceSurfacePtr target;
    platform::gfx::Device3DPtr d3d;
};

// Compares with tests/platform/graphics/data/<name>.png exactly. With VORN_UPDATE_GOLDEN
// set in the environment the picture is written there instead.
void ExpectGolden(const platform::gfx::Image& image, const std::string& name);

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b);
// The largest difference of any channel between two pixels.
int ChannelDistance(uint32_t a, uint32_t b);

}  // namespace vorn::test
