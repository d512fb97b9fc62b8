/*
 * Builds headless software-device scenes for graphics tests, plus the surface descriptions,
 * vertices and pixel helpers they use. TestScene creates its target surface, then the 3-D device
 * on it, sets the renderer's blend and filter states, and opens a scene cleared to opaque black,
 * so tests can draw straight away. Textures are made from 0xAARRGGBB pixels that Fill converts to
 * the surface's own format. Draw uses the scene's current states, and Capture reads the target
 * back for exact golden comparison or per-channel tolerance checks.
 */
#include "tests/platform/graphics/GraphicsTestScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/graphics/PngFile.h"
#include "tests/support/GoldenImage.h"

using namespace platform::gfx;

namespace vorn::test {

SurfaceDesc TextureDesc(uint32_t width, uint32_t height, SurfaceFormat format, uint32_t mipLevels)
{
    SurfaceDesc desc;
    // A mipLevels of zero gives a single-level texture; any other count adds the mip count flag
    // and the MIPMAP and COMPLEX caps.
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.width = width;
    desc.height = height;
    desc.pixelFormat = FormatDesc(format);
    desc.caps.caps = DDSCAPS_TEXTURE;
    desc.caps.caps2 = DDSCAPS2_TEXTUREMANAGE;
    if (mipLevels) {
        desc.flags |= DDSD_MIPMAPCOUNT;
        desc.mipMapCount = mipLevels;
        desc.caps.caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    return desc;
}

SurfaceDesc PlainDesc(uint32_t width, uint32_t height)
{
    SurfaceDesc desc;
    // No pixel format flag is set here, unlike TextureDesc.
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.width = width;
    desc.height = height;
    desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    return desc;
}

TestVertex MakeVertex(float x, float y, uint32_t color, float u, float v)
{
    // z is 0, rhw is 1 and specular is 0, so the position is already in screen space.
    return TestVertex{x, y, 0.0f, 1.0f, color, 0, u, v};
}

void AddQuad(std::vector<TestVertex>& out, float x0, float y0, float x1, float y1, uint32_t color, float u0, float v0,
             float u1, float v1)
{
    const TestVertex tl = MakeVertex(x0, y0, color, u0, v0), tr = MakeVertex(x1, y0, color, u1, v0);
    const TestVertex bl = MakeVertex(x0, y1, color, u0, v1), br = MakeVertex(x1, y1, color, u1, v1);
    // Both triangles share the BL–TR edge and keep the same winding.
    out.insert(out.end(), {tl, tr, bl, bl, tr, br});
}

TestScene::TestScene(uint32_t width, uint32_t height)
{
    // The order matters: the device needs the target surface, and the states need the device.
    // EXPECT lets later steps run even after a failure.
    EXPECT_EQ(device.SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(device.CreateSurface(PlainDesc(width, height), target), DD_OK);
    EXPECT_EQ(device.CreateDevice3D(target, d3d), DD_OK);
    EXPECT_EQ(d3d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1), DD_OK);
    EXPECT_EQ(d3d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA), DD_OK);
    EXPECT_EQ(d3d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA), DD_OK);
    EXPECT_EQ(d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), DD_OK);
    // Uses SetFilter's default mip argument of 1.
    SetFilter(D3DTFG_LINEAR, D3DTFN_LINEAR);
    // The scene stays open, so Draw can be called without BeginScene.
    EXPECT_EQ(d3d->BeginScene(), DD_OK);
    EXPECT_EQ(d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0), DD_OK);
}

DeviceSurfacePtr TestScene::MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                                        SurfaceFormat format)
{
    DeviceSurfacePtr texture;
    EXPECT_EQ(device.CreateSurface(TextureDesc(width, height, format), texture), DD_OK);
    if (texture) Fill(*texture, argb);
    return texture;
}

void TestScene::Fill(DeviceSurface& surface, const std::vector<uint32_t>& argb)
{
    SurfaceDesc desc;
    // ASSERT returns early from this void function, leaving the surface locked if a later check
    // fails.
    ASSERT_EQ(surface.Lock(desc, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
    SurfaceFormat format;
    ASSERT_TRUE(FormatFromDesc(desc.pixelFormat, format));
    ASSERT_EQ(argb.size(), size_t(desc.width) * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rows advance by pitch, which may be wider than the pixel data.
        auto* row = static_cast<uint8_t*>(desc.surface) + ptrdiff_t(desc.pitch) * y;
        for (uint32_t x = 0; x < desc.width; ++x) {
            const uint32_t p = argb[size_t(y) * desc.width + x];
            const uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            uint16_t value16 = 0;
            switch (format) {
                // For example, 0xFF804020 gives r 16<<11, g 16<<5 and b 4, which is 0x8204.
                case SurfaceFormat::R5G6B5: value16 = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); break;
                case SurfaceFormat::A1R5G5B5:
                    // Any nonzero alpha sets the single alpha bit.
                    value16 = uint16_t((a ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
                    break;
                case SurfaceFormat::A4R4G4B4:
                    value16 = uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
                    break;
                // Other formats take the 32-bit value as is. The continue skips the 2-byte store
                // below.
                default: std::memcpy(row + 4 * x, &p, 4); continue;
            }
            std::memcpy(row + 2 * x, &value16, 2);
        }
    }
    ASSERT_EQ(surface.Unlock(), DD_OK);
}

void TestScene::SetTexture(const DeviceSurfacePtr& texture, uint32_t stage)
{
    EXPECT_EQ(d3d->SetTexture(stage, texture), DD_OK);
}

void TestScene::SetAdditive(bool additive)
{
    // Only the destination factor changes; the source stays SRCALPHA from the constructor.
    EXPECT_EQ(d3d->SetRenderState(D3DRENDERSTATE_DESTBLEND, additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA), DD_OK);
}

void TestScene::SetFilter(uint32_t mag, uint32_t min, uint32_t mip)
{
    EXPECT_EQ(d3d->SetTextureStageState(0, D3DTSS_MAGFILTER, mag), DD_OK);
    EXPECT_EQ(d3d->SetTextureStageState(0, D3DTSS_MINFILTER, min), DD_OK);
    EXPECT_EQ(d3d->SetTextureStageState(0, D3DTSS_MIPFILTER, mip), DD_OK);
}

void TestScene::Draw(const std::vector<TestVertex>& vertices, uint32_t primitiveType)
{
    // The count passed is vertices, not primitives.
    EXPECT_EQ(d3d->DrawPrimitive(primitiveType, kTestVertexFormat, vertices.data(), uint32_t(vertices.size()), 0),
              DD_OK);
}

Image TestScene::Capture()
{
    Image image;
    EXPECT_EQ(CaptureSurface(*target, image), DD_OK);
    return image;
}

void ExpectGolden(const Image& image, const std::string& name)
{
    ExpectGoldenFile(image, std::string(VORN_TEST_DATA) + "/" + name + ".png");
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // Channels are not masked, so each must already be 0–255.
    return a << 24 | r << 16 | g << 8 | b;
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    // For example, 0xFF102030 and 0xFF122A30 differ by 0, 10, 2 and 0 across channels, giving 10.
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return worst;
}

}  // namespace vorn::test
