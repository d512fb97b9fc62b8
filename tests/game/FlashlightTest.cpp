// The flashlight: an overlay drawn in one pass of two texture stages, its
// alpha multiplied by a light picture centred on a point, on the recording
// device (vertices, format, stage states) and on the software device (the
// picture, also letterboxed and rotated).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/FlashlightEffect.h"
#include "graphics/AnimatedTexture.h"
#include "platform/graphics/PngFile.h"
#include "tests/quest/QuestFixture.h"

namespace vorn::test {
namespace {

using platform::gfx::RecordingDevice;
using namespace platform::gfx;

// The overlay's colour; tests compare it with the alpha byte masked off, as Pixel returns it.
constexpr uint32_t kOverlay = 0xFF204060;
using Key = std::pair<uint32_t, uint32_t>;

class FlashlightTest : public QuestTest {
protected:
    void SetUp() override
    {
        // A 320 x 240 overlay filled with kOverlay.
        app.AddImage("overlay", 320, 240, kOverlay);
        // Opaque but for a clear disc of radius 12 about the middle.
        Image light;
        light.width = light.height = 64;
        light.pixels.resize(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Offsets are from pixel centres, so the disc is symmetric about (32, 32); pixel
                // (40, 32) is about 8.51 away and is clear.
                const float dx = float(x) + 0.5f - 32, dy = float(y) + 0.5f - 32;
                // Clear pixels have alpha 0; all others are fully opaque white.
                light.pixels[size_t(y) * 64 + x] = std::sqrt(dx * dx + dy * dy) < 12 ? 0x00FFFFFFu : 0xFFFFFFFFu;
            }
        ASSERT_TRUE(WritePng(app.Game().File("light.png"), light, true));
        core::CSettings settings;
        // Registers light.png under the id light, so Texture(L"light") finds it.
        const std::string xml =
            "<?xml version=\"1.0\"?>\n<Resources><image id=\"light\" file=\"light.png\"/></Resources>";
        ASSERT_TRUE(settings.ParseXml(xml.data(), xml.size()));
        app.GetResourceManager()->LoadResources(settings.GetFirstChild());
    }
    const graphics::CAnimatedTexture* Texture(const wchar_t* id) { return app.GetResourceManager()->GetTexture(id); }

    // The flashlight at (x, y) drawn in a scene on the software device under
    // the transform; the frame.
    Image Picture(float x, float y, const misc::Matrix<float>& transform = misc::MatrixIdentity())
    {
        graphics::CRenderer& renderer = app.Renderer();
        // EXPECT rather than ASSERT, so a failed begin still returns a captured image.
        EXPECT_TRUE(renderer.BeginScene());
        // Applied before the draw, so the flashlight is drawn under the transform.
        renderer.ApplyMatrix(transform);
        tesk::RenderFlashlightEffect(renderer, Texture(L"overlay"), Texture(L"light"), x, y);
        renderer.EndScene();
        Image image;
        CaptureSurface(*renderer.GetBackSurface(), image);
        return image;
    }
    static uint32_t Pixel(const Image& image, float x, float y)
    {
        // Coordinates are truncated to an index and the alpha byte is dropped, so comparisons are
        // on colour only.
        return image.pixels[size_t(y) * image.width + size_t(x)] & 0xFFFFFF;
    }
    // The value each (stage, state) had been given by the time of the draw of that index.
    std::map<Key, uint32_t> StatesAtDraw(size_t draw)
    {
        // Keeps the last value per stage and state in record order and stops at the wanted draw.
        // With m_DrawsBefore 3, draw 1 stops at the fifth DrawPrimitive overall.
        std::map<Key, uint32_t> states;
        size_t draws = 0;
        draw += m_DrawsBefore;
        for (const RecordingDevice::Record& record : app.Device().Records()) {
            if (record.call == RecordingDevice::Call::DrawPrimitive && draws++ == draw) break;
            if (record.call == RecordingDevice::Call::SetTextureStageState)
                states[{record.stage, record.type}] = record.value;
        }
        return states;
    }

    // Draws recorded before the test's own; it must be set before StatesAtDraw is used.
    size_t m_DrawsBefore = 0;
};

TEST_F(FlashlightTest, OneTwoStagePassOfSixVerticesWithTheLightCentredOnThePoint)
{
    app.AddImage("screen", 1024, 768, kOverlay);
    graphics::CRenderer& renderer = app.Renderer();
    ASSERT_TRUE(renderer.BeginScene());
    m_DrawsBefore = app.Device().RecordsOf(RecordingDevice::Call::DrawPrimitive).size();
    tesk::RenderFlashlightEffect(renderer, Texture(L"screen"), Texture(L"light"), 100, 100);
    // A second, ordinary draw, so the states restored after the flashlight can be read at draw 1.
    renderer.RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(0, 0, 10, 10)), graphics::Color(0, 0, 0, 255));
    // Flushing pushes pending states and draws to the device before its records are read.
    renderer.GetStateCache().Flush();
    std::vector<RecordingDevice::Record> draws = app.Device().RecordsOf(RecordingDevice::Call::DrawPrimitive);
    renderer.EndScene();
    draws.erase(draws.begin(), draws.begin() + m_DrawsBefore);
    ASSERT_EQ(draws.size(), 2u);
    const RecordingDevice::Record& light = draws[0];
    EXPECT_EQ(light.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(light.vertexFormat, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2);
    // 16 bytes of XYZRHW, 4 of diffuse, 4 of specular and 16 for two UV pairs make 40.
    EXPECT_EQ(sizeof(tesk::FlashlightVertex), 40u);
    ASSERT_EQ(light.vertices.size(), 6u);
    // Top left, top right, bottom left; bottom left, top right, bottom right.
    const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    // x0 = 100 - 32 = 68: -68 / 64 to (1024 - 68) / 64 across, -68 / 64 to (768 - 68) / 64 down.
    const float across[2] = {-1.0625f, 14.9375f}, down[2] = {-1.0625f, 10.9375f};
    // Stage 0 stretches the overlay over the screen from 0 to 1, while stage 1 places the 64-pixel
    // light so that u = (x - 68) / 64.
    for (size_t i = 0; i < 6; ++i) {
        const VertexData& v = light.vertices[i];
        const int cx = int(corners[i][0]), cy = int(corners[i][1]);
        EXPECT_FLOAT_EQ(v.x, 1024.0f * cx) << i;
        EXPECT_FLOAT_EQ(v.y, 768.0f * cy) << i;
        EXPECT_FLOAT_EQ(v.z, 0) << i;
        EXPECT_FLOAT_EQ(v.rhw, 1) << i;
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu) << i;
        EXPECT_EQ(v.specular, 0u) << i;
        EXPECT_EQ(v.texCount, 2u) << i;
        EXPECT_FLOAT_EQ(v.u[0], float(cx)) << i;
        EXPECT_FLOAT_EQ(v.v[0], float(cy)) << i;
        EXPECT_FLOAT_EQ(v.u[1], across[cx]) << i;
        EXPECT_FLOAT_EQ(v.v[1], down[cy]) << i;
    }
    // Stage 0 passes the overlay's colour and alpha; stage 1 keeps that colour and multiplies its
    // alpha by the light texture, read through coordinate set 1.
    auto at = StatesAtDraw(0);
    EXPECT_EQ(at[Key(0, D3DTSS_COLOROP)], D3DTOP_SELECTARG1);
    EXPECT_EQ(at[Key(0, D3DTSS_COLORARG1)], D3DTA_TEXTURE);
    EXPECT_EQ(at[Key(0, D3DTSS_ALPHAOP)], D3DTOP_SELECTARG1);
    EXPECT_EQ(at[Key(0, D3DTSS_ALPHAARG1)], D3DTA_TEXTURE);
    EXPECT_EQ(at[Key(1, D3DTSS_COLOROP)], D3DTOP_SELECTARG1);
    EXPECT_EQ(at[Key(1, D3DTSS_COLORARG1)], D3DTA_CURRENT);
    EXPECT_EQ(at[Key(1, D3DTSS_ALPHAOP)], D3DTOP_MODULATE);
    EXPECT_EQ(at[Key(1, D3DTSS_ALPHAARG1)], D3DTA_TEXTURE);
    EXPECT_EQ(at[Key(1, D3DTSS_ALPHAARG2)], D3DTA_CURRENT);
    EXPECT_EQ(at[Key(1, D3DTSS_TEXCOORDINDEX)], 1u);
    // Restored for the next draw.
    at = StatesAtDraw(1);
    // Stage 0 modulates again and stage 1 is disabled on coordinate set 0.
    EXPECT_EQ(at[Key(0, D3DTSS_COLOROP)], D3DTOP_MODULATE);
    EXPECT_EQ(at[Key(0, D3DTSS_ALPHAOP)], D3DTOP_MODULATE);
    EXPECT_EQ(at[Key(0, D3DTSS_ALPHAARG2)], D3DTA_CURRENT);
    EXPECT_EQ(at[Key(1, D3DTSS_COLOROP)], D3DTOP_DISABLE);
    EXPECT_EQ(at[Key(1, D3DTSS_ALPHAOP)], D3DTOP_DISABLE);
    EXPECT_EQ(at[Key(1, D3DTSS_TEXCOORDINDEX)], 0u);
}

// Where the light is clear the screen behind shows; elsewhere the overlay.
TEST_F(FlashlightTest, TheOverlayHasAHoleCentredOnThePoint)
{
    // Points 8 px from (100, 80) lie inside the radius of 12 and read 0. The others lie 20 or more
    // away, some beyond the 64-pixel picture, and show the overlay.
    const Image image = Picture(100, 80);
    for (const auto& [x, y] :
         std::vector<std::pair<float, float>>{{100, 80}, {92, 80}, {108, 80}, {100, 72}, {100, 88}})
        EXPECT_EQ(Pixel(image, x, y), 0u) << x << "," << y;
    for (const auto& [x, y] :
         std::vector<std::pair<float, float>>{{100, 60}, {80, 80}, {125, 100}, {10, 10}, {300, 200}})
        EXPECT_EQ(Pixel(image, x, y), kOverlay & 0xFFFFFF) << x << "," << y;
}

// A 400 x 240 design on the 320 x 240 window: scale 0.8 and 24 of letterbox above.
TEST_F(FlashlightTest, TheHoleFollowsTheLetterbox)
{
    // Design (100, 80) maps to (80, 24 + 64). Design y 50 lies 24 screen pixels from the hole's
    // centre, past its scaled radius of 9.6, while y 10 sits in the letterbox band, which reads 0.
    app.Renderer().SetSourceResolution(400, 240);
    const Image image = Picture(100, 80);
    EXPECT_EQ(Pixel(image, 80, 24 + 64), 0u);
    EXPECT_EQ(Pixel(image, 80, 24 + 40), kOverlay & 0xFFFFFF);
    EXPECT_EQ(Pixel(image, 160, 10), 0u);
}

TEST_F(FlashlightTest, TheHoleTurnsWithTheTransform)
{
    // Half a turn-unit about the window's centre; the hole and a point 30 above it are both mapped
    // through the same matrix.
    const misc::Matrix<float> turn = misc::MatrixRotation(0.5f, 160, 120);
    const Image image = Picture(100, 80, turn);
    const misc::Vector<float> hole = misc::Vector<float>(100, 80) * turn;
    const misc::Vector<float> lit = misc::Vector<float>(100, 50) * turn;
    EXPECT_EQ(Pixel(image, hole.X, hole.Y), 0u);
    EXPECT_EQ(Pixel(image, lit.X, lit.Y), kOverlay & 0xFFFFFF);
}

TEST_F(FlashlightTest, MissingPicturesDrawNothingWithOneWarningEach)
{
    graphics::CRenderer& renderer = app.Renderer();
    ASSERT_TRUE(renderer.BeginScene());
    // Records and log are cleared first, so only these two calls are counted.
    app.Device().ClearRecords();
    ClearLog();
    tesk::RenderFlashlightEffect(renderer, nullptr, Texture(L"light"), 100, 100);
    tesk::RenderFlashlightEffect(renderer, Texture(L"overlay"), nullptr, 100, 100);
    renderer.GetStateCache().Flush();
    EXPECT_TRUE(app.Device().RecordsOf(RecordingDevice::Call::DrawPrimitive).empty());
    renderer.EndScene();
    // One graphics warning for each call with a missing picture.
    EXPECT_EQ(LogOf(L"graphics").size(), 2u);
}

}  // namespace
}  // namespace vorn::test
