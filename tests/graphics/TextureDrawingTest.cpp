/*
 * Tests the renderer's texture drawing headlessly: the device is wrapped in a RecordingDevice, and
 * each recorded DrawPrimitive call is compared as text with the triangles or quads it should hold.
 * Headless sets up the renderer and wrapper and fills device surfaces from pixel functions.
 * DrawnTriangles and Pieces turn recorded vertices into strings. Each test begins a scene, flushes
 * the state cache, clears the records, draws and flushes again before reading. The cases cover
 * point and rectangle drawing across tiles, box tiling and its piece limit, distorted quads,
 * many-edged clipping, outlines, ClampValue and a golden image of one frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "core/Geometry.h"
#include "core/LogClient.h"
#include "core/Matrix.h"
#include "graphics/Renderer.h"
#include "graphics/Surface.h"
#include "graphics/Texture.h"
#include "platform/graphics/PngFile.h"
#include "platform/graphics/RecordingDevice.h"
#include "tests/support/GoldenImage.h"

using namespace vorn;
using graphics::Color;
using graphics::CRenderer;
using graphics::CSurface;
using graphics::CTexture;
using graphics::CTextureTile;
using platform::gfx::RecordingDevice;

namespace {

// A headless renderer drawing into a back surface, its device calls recorded.
struct Headless {
    CRenderer renderer{nullptr};
    // Set by the device wrapper below when the renderer creates its device. Draws and
    // DrawnTriangles dereference it, so InitWindow must have run that wrapper first.
    std::shared_ptr<RecordingDevice> recorder;
    explicit Headless(unsigned width = 64, unsigned height = 48)
    {
        // The callback wraps the renderer's inner device in a RecordingDevice and keeps it in
        // recorder through the captured this pointer. It hands the wrapper back for the renderer
        // to use in place of the inner device.
        renderer.SetDeviceWrapper([this](const platform::gfx::Device3DPtr& inner) {
            recorder = std::make_shared<RecordingDevice>(inner);
            return recorder;
        });
        // Opens a back surface of width x height, 64 x 48 by default. The expected coordinates in
        // the tests fit inside it.
        renderer.InitWindow(false, true, width, height);
    }
    // A device surface filled by a function of the pixel position.
    void Fill(CSurface& surface, uint32_t (*pixel)(int x, int y))
    {
        // An ASSERT in this void helper returns from Fill only, so if it fails, the calling test
        // goes on with an unfilled surface.
        ASSERT_TRUE(renderer.CreateSurface(surface, false));
        // Gives the surface a CPU buffer to write. It is row-major with the surface width as
        // stride, so pixel (3, 2) of a 32-wide surface is element 2 * 32 + 3 = 67.
        surface.CreateBuffer();
        for (int y = 0; y < surface.GetHeight(); ++y)
            for (int x = 0; x < surface.GetWidth(); ++x)
                surface.GetBuffer()[size_t(y) * surface.GetWidth() + x] = pixel(x, y);
        // Called once, after the loops have written every pixel of the buffer.
        surface.CommitBits();
    }
    std::vector<RecordingDevice::Record> Draws() const
    {
        // Only DrawPrimitive calls are kept, so other recorded device calls play no part in any
        // comparison.
        return recorder->RecordsOf(RecordingDevice::Call::DrawPrimitive);
    }
    // Every drawn triangle as "(x,y u,v) ...", draws separated by " || ".
    std::string DrawnTriangles() const
    {
        std::string text;
        char buffer[64];
        for (const RecordingDevice::Record& draw : Draws()) {
            if (!text.empty()) text += " || ";
            // Vertices come in threes. The first of a draw gets no prefix, the first of each later
            // triangle gets " | " and the rest a space, so two triangles print as "A B C | D E F".
            for (size_t i = 0; i < draw.vertices.size(); ++i) {
                const auto& v = draw.vertices[i];
                // Adding 0.0f turns a negative zero into positive zero, so a coordinate of -0.0
                // prints as 0.00 and not -0.00. Only the first texture coordinate set of each
                // vertex is printed.
                std::snprintf(buffer, sizeof buffer, "%s(%.2f,%.2f %.3f,%.3f)",
                              i % 3 ? " "
                              : i   ? " | "
                                    : "",
                              v.x + 0.0f, v.y + 0.0f, v.u[0] + 0.0f, v.v[0] + 0.0f);
                text += buffer;
            }
        }
        return text;
    }
};

// Alpha 0xFF, red 128 + 4x and green 8y, so neighbouring pixels differ; << binds tighter than |.
// Red(1, 2) is 0xFF841000. Red stays below 256 for x up to 31, and green for y up to 31.
uint32_t Red(int x, int y)
{
    return 0xFF000000u | uint32_t(128 + x * 4) << 16 | uint32_t(y * 8) << 8;
}
// The same gradient with red and blue swapped: Blue(1, 2) is 0xFF001084.
uint32_t Blue(int x, int y)
{
    return 0xFF000000u | uint32_t(y * 8) << 8 | uint32_t(128 + x * 4);
}

// The destination and source rectangle of each drawn quad (two triangles,
// no clipping): "dest x,y wxh <- src x,y wxh" with the source in pixels of a
// surface of the given size.
std::vector<std::string> Pieces(const Headless& h, int surfaceW, int surfaceH)
{
    std::vector<std::string> pieces;
    char buffer[160];
    for (const RecordingDevice::Record& draw : h.Draws()) {
        // Each group of six vertices is read as two triangles: vertex 0 is the top-left corner and
        // vertex 5 the bottom-right, the order DrawnTriangles shows. A trailing group of fewer
        // than six vertices is skipped.
        for (size_t i = 0; i + 5 < draw.vertices.size(); i += 6) {
            const auto& tl = draw.vertices[i];
            const auto& br = draw.vertices[i + 5];
            // Adding 0.5 undoes the half-pixel shift seen in every drawn position. Texture
            // coordinates times the surface size, rounded, give source pixels: u 0.333 on a
            // 30-wide surface is 10. %g prints whole numbers without decimals.
            std::snprintf(buffer, sizeof buffer, "%g,%g %gx%g <- %g,%g %gx%g", tl.x + 0.5f, tl.y + 0.5f, br.x - tl.x,
                          br.y - tl.y, std::round(tl.u[0] * surfaceW), std::round(tl.v[0] * surfaceH),
                          std::round((br.u[0] - tl.u[0]) * surfaceW), std::round((br.v[0] - tl.v[0]) * surfaceH));
            pieces.push_back(buffer);
        }
    }
    return pieces;
}

}  // namespace

TEST(TextureDrawing, BothFormsOverTwoTilesWithASourceRectangle)
{
    Headless h;
    CSurface a(32, 16, graphics::PF_A8R8G8B8, 0), b(16, 16, graphics::PF_A8R8G8B8, 0);
    h.Fill(a, Red);
    h.Fill(b, Blue);
    CTexture texture;
    // Tile a covers texture x 0 to 32 and tile b, placed at 32, covers 32 to 48, both 16 high.
    texture.AddTile(CTextureTile(&a, 0, 0, 32, 16, 0, 0));
    texture.AddTile(CTextureTile(&b, 0, 0, 16, 16, 32, 0));
    // The rectangle spans both tiles. The point form draws it at its own size, and the
    // empty-source form stretches all of it.
    texture.SetRect(misc::Rect<int>(0, 0, 48, 16));
    ASSERT_TRUE(h.renderer.BeginScene());
    struct Case {
        const char* name;
        // At a point, each tile is drawn at its own size from (10, 5), with its full 0 to 1
        // texture range: tile a spans x 10 to 42 and tile b spans 42 to 58. Each is printed 0.5
        // lower, as 9.50 to 41.50 and 41.50 to 57.50.
        std::function<int()> draw;
        // The value the draw call should return: 2 for each case that draws, even the one that
        // records a single draw, and 0 for the null texture and the invisible colour.
        int result;
        const char* expected;
    } cases[] = {
        {"at a point", [&] { return h.renderer.RenderTexture(&texture, 10, 5, Color()); }, 2,
         "(9.50,4.50 0.000,0.000) (41.50,4.50 1.000,0.000) (9.50,20.50 0.000,1.000) | "
         "(9.50,20.50 0.000,1.000) (41.50,4.50 1.000,0.000) (41.50,20.50 1.000,1.000) || "
         "(41.50,4.50 0.000,0.000) (57.50,4.50 1.000,0.000) (41.50,20.50 0.000,1.000) | "
         "(41.50,20.50 0.000,1.000) (57.50,4.50 1.000,0.000) (57.50,20.50 1.000,1.000)"},
        // Source (24, 4, 16, 8) into 24 x 8: scale 1.5 across, 1 down; the
        // part straddles the seam at 32.
        {"source across the seam",
         [&] {
             // Source x 24 to 32 lies in tile a, with u 24/32 = 0.75 to 1, and fills destination x
             // 0 to 12. Source x 32 to 40 is b's 0 to 8, with u 0 to 0.5, and fills 12 to 24.
             // Down, source y 4 to 12 gives v 0.25 to 0.75 on both 16-high surfaces.
             return h.renderer.RenderTexture(&texture, misc::Rect<float>(0, 0, 24, 8), misc::Rect<int>(24, 4, 16, 8),
                                             Color());
         },
         2,
         "(-0.50,-0.50 0.750,0.250) (11.50,-0.50 1.000,0.250) (-0.50,7.50 0.750,0.750) | "
         "(-0.50,7.50 0.750,0.750) (11.50,-0.50 1.000,0.250) (11.50,7.50 1.000,0.750) || "
         "(11.50,-0.50 0.000,0.250) (23.50,-0.50 0.500,0.250) (11.50,7.50 0.000,0.750) | "
         "(11.50,7.50 0.000,0.750) (23.50,-0.50 0.500,0.250) (23.50,7.50 0.500,0.750)"},
        {"source inside the second tile only",
         [&] {
             // Source x 36 to 44 is b's local 4 to 12, giving u 0.25 to 0.75, and y 8 to 16 gives
             // v 0.5 to 1. Tile a takes no part, so only one draw is recorded.
             return h.renderer.RenderTexture(&texture, misc::Rect<float>(0, 0, 8, 8), misc::Rect<int>(36, 8, 8, 8),
                                             Color());
         },
         2,
         "(-0.50,-0.50 0.250,0.500) (7.50,-0.50 0.750,0.500) (-0.50,7.50 0.250,1.000) | "
         "(-0.50,7.50 0.250,1.000) (7.50,-0.50 0.750,0.500) (7.50,7.50 0.750,1.000)"},
        {"no source: the whole texture stretched",
         [&] {
             // An empty source rectangle stands for the whole 48 x 16 texture, halved across and
             // doubled down into 24 x 32. Tile a becomes 16 wide and tile b 8 wide.
             return h.renderer.RenderTexture(&texture, misc::Rect<float>(0, 0, 24, 32), misc::Rect<int>(), Color());
         },
         2,
         "(-0.50,-0.50 0.000,0.000) (15.50,-0.50 1.000,0.000) (-0.50,31.50 0.000,1.000) | "
         "(-0.50,31.50 0.000,1.000) (15.50,-0.50 1.000,0.000) (15.50,31.50 1.000,1.000) || "
         "(15.50,-0.50 0.000,0.000) (23.50,-0.50 1.000,0.000) (15.50,31.50 0.000,1.000) | "
         "(15.50,31.50 0.000,1.000) (23.50,-0.50 1.000,0.000) (23.50,31.50 1.000,1.000)"},
        {"null texture", [&] { return h.renderer.RenderTexture(nullptr, 0, 0, Color()); }, 0, ""},
        {"invisible colour", [&] { return h.renderer.RenderTexture(&texture, 0, 0, Color(255, 255, 255, 0)); }, 0, ""},
    };
    // The state cache is flushed on both sides of clearing and drawing, so each case's records
    // hold its own draws alone.
    for (const Case& c : cases) {
        h.renderer.GetStateCache().Flush();
        h.recorder->ClearRecords();
        // The call runs inside EXPECT_EQ, once per case, before its records are read.
        EXPECT_EQ(c.draw(), c.result) << c.name;
        h.renderer.GetStateCache().Flush();
        EXPECT_EQ(h.DrawnTriangles(), c.expected) << c.name;
    }
    h.renderer.EndScene();
}

TEST(TextureDrawing, BoxPiecesTileAtTheirNaturalSize)
{
    // A 128 x 96 back surface holds the largest box, 100 x 50.
    Headless h(128, 96);
    CSurface surface(30, 30, graphics::PF_A8R8G8B8, 0);
    h.Fill(surface, Red);
    CTexture texture;
    // As the expected pieces show, the 30 x 30 source splits into thirds of 10: corners from 0 to
    // 10 and 20 to 30, and middles from 10 to 20.
    texture.AddTile(CTextureTile(&surface, 0, 0, 30, 30, 0, 0));
    texture.SetRect(misc::Rect<int>(0, 0, 30, 30));
    // The pieces of the top band and of the left column, each piece as
    // "destination <- source".
    auto band = [](const std::vector<std::string>& pieces, size_t from, size_t count, size_t step) {
        std::string text;
        for (size_t i = from, n = 0; n < count && i < pieces.size(); i += step, ++n)
            text += (n ? " | " : "") + pieces[i];
        return text;
    };
    struct Case {
        const char* name;
        misc::Rect<float> d;
        misc::Rect<int> s;
        // count is the number of quads expected and perBand the number in each row, so count /
        // perBand is the number of rows.
        size_t count, perBand;
        const char* top;
        const char* left;
    } cases[] = {
        {"100 x 50: eight middles, no leftover, three middle bands",
         {0, 0, 100, 50},
         {0, 0, 30, 30},
         50,
         10,
         "0,0 10x10 <- 0,0 10x10 | 10,0 10x10 <- 10,0 10x10 | 20,0 10x10 <- 10,0 10x10 | "
         "30,0 10x10 <- 10,0 10x10 | 40,0 10x10 <- 10,0 10x10 | 50,0 10x10 <- 10,0 10x10 | "
         "60,0 10x10 <- 10,0 10x10 | 70,0 10x10 <- 10,0 10x10 | 80,0 10x10 <- 10,0 10x10 | "
         "90,0 10x10 <- 20,0 10x10",
         "0,0 10x10 <- 0,0 10x10 | 0,10 10x10 <- 0,10 10x10 | 0,20 10x10 <- 0,10 10x10 | "
         "0,30 10x10 <- 0,10 10x10 | 0,40 10x10 <- 0,20 10x10"},
        {"95 x 45: partial piece and band of 5",
         {0, 0, 95, 45},
         {0, 0, 30, 30},
         50,
         10,
         "0,0 10x10 <- 0,0 10x10 | 10,0 10x10 <- 10,0 10x10 | 20,0 10x10 <- 10,0 10x10 | "
         "30,0 10x10 <- 10,0 10x10 | 40,0 10x10 <- 10,0 10x10 | 50,0 10x10 <- 10,0 10x10 | "
         "60,0 10x10 <- 10,0 10x10 | 70,0 10x10 <- 10,0 10x10 | 80,0 5x10 <- 10,0 5x10 | "
         "85,0 10x10 <- 20,0 10x10",
         "0,0 10x10 <- 0,0 10x10 | 0,10 10x10 <- 0,10 10x10 | 0,20 10x10 <- 0,10 10x10 | "
         "0,30 10x5 <- 0,10 10x5 | 0,35 10x10 <- 0,20 10x10"},
        {"source wider than the destination: stretched once",
         {4, 4, 20, 40},
         {0, 0, 30, 30},
         1,
         1,
         "4,4 20x40 <- 0,0 30x30",
         "4,4 20x40 <- 0,0 30x30"},
        {"same size: drawn once",
         {4, 4, 30, 30},
         {0, 0, 30, 30},
         1,
         1,
         "4,4 30x30 <- 0,0 30x30",
         "4,4 30x30 <- 0,0 30x30"},
        {"source of no width", {0, 0, 100, 50}, {0, 0, 0, 30}, 0, 1, "", ""},
        {"source of no height", {0, 0, 100, 50}, {0, 0, 30, 0}, 0, 1, "", ""},
    };
    ASSERT_TRUE(h.renderer.BeginScene());
    for (const Case& c : cases) {
        h.renderer.GetStateCache().Flush();
        h.recorder->ClearRecords();
        // For 100 x 50, the top row is a 10-wide corner, eight middles of 10 from x 10 to 90 and
        // the far corner at 90: ten pieces. Down, a corner, three middles and a corner make five
        // rows, so 50 pieces. At 95 x 45 the middles keep their size 10, the last is cut to 5
        // (source 10 to 15), and the corner moves to 85.
        h.renderer.RenderTextureBox(&texture, c.d, c.s, Color());
        h.renderer.GetStateCache().Flush();
        // Source coordinates are read back as pixels of the 30 x 30 surface.
        const std::vector<std::string> pieces = Pieces(h, 30, 30);
        EXPECT_EQ(pieces.size(), c.count) << c.name;
        EXPECT_EQ(band(pieces, 0, c.perBand, 1), c.top) << c.name;
        // The empty-source cases have count 0 and perBand 1, so count / perBand is 0, the left
        // column comes out empty and nothing is divided by zero.
        EXPECT_EQ(band(pieces, 0, c.count / c.perBand, c.perBand), c.left) << c.name;
    }
    h.renderer.EndScene();
}

TEST(TextureDrawing, BoxesOfMorePiecesThanAFrameCanDrawAreRefusedWithOneLine)
{
    Headless h(16, 16);
    std::vector<std::wstring> log;
    // The observer appends each message as "channel/level: text" to the local log, which it
    // captures by reference. It is removed again before log is destroyed.
    core::CLogClient::Instance().SetObserver([&](const std::wstring& channel, int level, const std::wstring& text) {
        log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
    });
    CSurface surface(3, 3, graphics::PF_A8R8G8B8, 0);
    h.Fill(surface, Red);
    CTexture texture;
    texture.AddTile(CTextureTile(&surface, 0, 0, 3, 3, 0, 0));
    texture.SetRect(misc::Rect<int>(0, 0, 3, 3));
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        misc::Rect<float> d;
        // Whether any piece should reach the device.
        bool drawn;
    };
    // A 3 x 3 source has middles of one pixel: a box of side w takes (w + 1)^2 pieces.
    const Case cases[] = {
        {"255 a side: 65,536 pieces, the most", {-239, -239, 255, 255}, true},
        {"256 a side: too many", {0, 0, 256, 256}, false},
        {"20000 a side", {0, 0, 20000, 20000}, false},
        {"wide and flat: the pieces of both axes count", {0, 0, 1e9f, 3}, false},
        {"not a number", {0, 0, nan, 20}, false},
        {"infinite", {0, 0, 20, INFINITY}, false},
    };
    ASSERT_TRUE(h.renderer.BeginScene());
    for (const Case& c : cases) {
        h.renderer.GetStateCache().Flush();
        h.recorder->ClearRecords();
        // With 1-pixel corners and middles, side 255 gives 256 pieces per axis, 65,536 in all.
        // Side 256 gives 257 squared, 66,049, the number in the logged line. The first box starts
        // at -239, so it ends at 16, the edge of the 16 x 16 window.
        h.renderer.RenderTextureBox(&texture, c.d, misc::Rect<int>(0, 0, 3, 3), Color());
        h.renderer.GetStateCache().Flush();
        // The work of a frame: the pieces that reach the device.
        const size_t pieces = Pieces(h, 3, 3).size();
        EXPECT_EQ(pieces > 0, c.drawn) << c.name;
        // Drawn or refused, no box sends more than 65,536 pieces to the device.
        EXPECT_LE(pieces, 65536u) << c.name;
    }
    h.renderer.EndScene();
    // Removed here because log, which the observer writes into, goes out of scope at the end of
    // the test.
    core::CLogClient::Instance().SetObserver(nullptr);
    // Only the first refused box is logged.
    EXPECT_EQ(log, std::vector<std::wstring>{L"graphics/30: RenderTextureBox: a 3x3 source box into 256x256 would take "
                                             L"66049 pieces (at most 65536); not drawn"});
}

TEST(TextureDrawing, DistortedTextureTurnsAroundTheCentre)
{
    Headless h;
    CSurface surface(32, 32, graphics::PF_A8R8G8B8, 0);
    h.Fill(surface, Red);
    CTexture texture;
    // The tile takes surface columns 8 to 24 of 32, so its texture coordinates run from u 0.25 to
    // 0.75 and v 0 to 1. These are the values at the corners below.
    texture.AddTile(CTextureTile(&surface, 8, 0, 16, 32, 0, 0));
    texture.SetRect(misc::Rect<int>(0, 0, 16, 32));
    const misc::Poly<4> poly = misc::Poly4FromPoints({10, 10}, {40, 6}, {44, 30}, {6, 40});
    // The quad's point at parameter (0.5, 0.5). Every triangle of the fan starts from it.
    const misc::Vector<float> centre = misc::Poly4ConvertToAbsPos(poly, misc::Vector<float>(0.5f, 0.5f));
    ASSERT_TRUE(h.renderer.BeginScene());
    h.recorder->ClearRecords();
    // Expected result: one draw of four triangles, a fan around the centre with texture coordinate
    // (0.5, 0.5), the middle of 0.25 to 0.75 across and 0 to 1 down.
    h.renderer.RenderDistortedTexture(&texture, poly, Color());
    h.renderer.GetStateCache().Flush();
    const auto draws = h.Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 12u);
    // Vertex 0 of each triangle, so every third vertex, is the centre, shifted 0.5 left and up
    // like every drawn position.
    for (size_t i = 0; i < 12; i += 3) {
        EXPECT_FLOAT_EQ(draws[0].vertices[i].x, centre.X - 0.5f) << i;
        EXPECT_FLOAT_EQ(draws[0].vertices[i].y, centre.Y - 0.5f) << i;
        EXPECT_FLOAT_EQ(draws[0].vertices[i].u[0], 0.5f) << i;
        EXPECT_FLOAT_EQ(draws[0].vertices[i].v[0], 0.5f) << i;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.2f,%.2f 0.500,0.500)", centre.X - 0.5f, centre.Y - 0.5f);
    const std::string c = buffer;
    // Each triangle runs centre, corner k, then corner k - 1 with wrap-around. The corners are
    // (10,10), (40,6), (44,30) and (6,40), each shifted by -0.5, so the second vertices go 0, 1,
    // 2, 3 and the third 3, 0, 1, 2.
    EXPECT_EQ(h.DrawnTriangles(), c + " (9.50,9.50 0.250,0.000) (5.50,39.50 0.250,1.000) | " + c +
                                      " (39.50,5.50 0.750,0.000) (9.50,9.50 0.250,0.000) | " + c +
                                      " (43.50,29.50 0.750,1.000) (39.50,5.50 0.750,0.000) | " + c +
                                      " (5.50,39.50 0.250,1.000) (43.50,29.50 0.750,1.000)");

    // More than one tile, or none: nothing drawn.
    CSurface other(16, 32, graphics::PF_A8R8G8B8, 0);
    h.Fill(other, Blue);
    // A copy of the one-tile texture with a second tile added.
    CTexture twoTiles = texture;
    twoTiles.AddTile(CTextureTile(&other, 0, 0, 16, 32, 16, 0));
    h.recorder->ClearRecords();
    h.renderer.RenderDistortedTexture(&twoTiles, poly, Color());
    // Alpha 0. The next two calls pass a null texture and a texture with no tiles, so none of the
    // four calls may record a draw.
    h.renderer.RenderDistortedTexture(&texture, poly, Color(255, 255, 255, 0));
    h.renderer.RenderDistortedTexture(nullptr, poly, Color());
    const CTexture empty;
    h.renderer.RenderDistortedTexture(&empty, poly, Color());
    h.renderer.GetStateCache().Flush();
    EXPECT_TRUE(h.Draws().empty());
    h.renderer.EndScene();
}

// Thirty tiles (more than a fixed workspace of twenty would hold) under a
// clip polygon of some 60 edges, whose clipped quads far exceed 64 vertices:
// every tile that reaches into the polygon draws, nothing far outside it.
TEST(TextureDrawing, ManyTilesUnderAManyEdgedClip)
{
    Headless h(64, 64);
    CSurface surface(48, 40, graphics::PF_A8R8G8B8, 0);
    h.Fill(surface, Red);
    // Thirty 8 x 8 tiles, six across and five down. Each takes its own square of the same surface
    // and sits at the same position in the texture. whole is the same 48 x 40 picture as a single
    // tile.
    CTexture grid;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 6; ++col)
            grid.AddTile(CTextureTile(&surface, col * 8, row * 8, 8, 8, col * 8, row * 8));
    grid.SetRect(misc::Rect<int>(0, 0, 48, 40));
    CTexture whole;
    whole.AddTile(CTextureTile(&surface, 0, 0, 48, 40, 0, 0));
    whole.SetRect(misc::Rect<int>(0, 0, 48, 40));

    ASSERT_TRUE(h.renderer.BeginScene());
    // The clip polygons set below are undone by the matching PopState at the end.
    h.renderer.PushState();
    // Squares turned in steps of 90/16 degrees around (24, 20): their
    // intersection is a polygon of some 60 edges, inner radius 18.
    const float pi = 3.14159265f;
    for (int k = 0; k < 16; ++k) {
        // k * pi / 32 turns square k by 5.625 degrees, so the 16 squares span 84.375 degrees.
        // Corners at 18 * sqrt(2) from (24, 20) put each side 18 from the centre.
        const float a = float(k) * pi / 32;
        misc::Vector<float> corners[4];
        for (int i = 0; i < 4; ++i) {
            const float angle = a + pi / 4 + float(i) * pi / 2;
            corners[i] = misc::Vector<float>(24 + 18 * std::sqrt(2.0f) * std::cos(angle),
                                             20 + 18 * std::sqrt(2.0f) * std::sin(angle));
        }
        h.renderer.SetClipPoly(misc::Poly4FromPoints(corners[0], corners[1], corners[2], corners[3]));
    }
    // The clip read back as polygon vertices. At least 48 of them shows the intersection has many
    // edges.
    const std::vector<misc::Vector<float>> clip = h.renderer.GetStateStack().GetClip();
    ASSERT_GE(clip.size(), 48u);

    // The inside test allows half a unit of the unnormalised edge function,
    // which reaches a little past the polygon's short edges.
    double reach = 0;
    // reach is the distance of the farthest clip vertex from the centre, at least 18. Drawn
    // vertices may lie up to half a unit beyond it.
    for (const auto& p : clip) reach = std::max(reach, std::hypot(double(p.X) - 24, double(p.Y) - 20));

    for (const CTexture* texture : {&grid, &whole}) {
        h.renderer.GetStateCache().Flush();
        h.recorder->ClearRecords();
        // Both textures should return their tile count, 30 and 1, even with part of the grid
        // clipped away.
        EXPECT_EQ(h.renderer.RenderTexture(texture, 0.5f, 0.5f, Color()), int(texture->EnumTiles()));
        h.renderer.GetStateCache().Flush();
        size_t vertices = 0;
        for (const RecordingDevice::Record& draw : h.Draws()) {
            vertices += draw.vertices.size();
            for (const auto& v : draw.vertices)
                EXPECT_LE(std::hypot(v.x - 24, v.y - 20), reach + 0.5) << texture->EnumTiles();
        }
        // More than 64 vertices in total, so clipped output longer than 64 vertices has to come
        // through.
        EXPECT_GT(vertices, 64u) << texture->EnumTiles() << " tiles";
    }
    // The 26 tiles of the grid that reach into the polygon all have vertices.
    h.renderer.GetStateCache().Flush();
    h.recorder->ClearRecords();
    h.renderer.RenderTexture(&grid, 0.5f, 0.5f, Color());
    h.renderer.GetStateCache().Flush();
    // Drawn at (0.5, 0.5), vertices land on texture coordinates with no shift, so a triangle's
    // centroid divided by 8 gives its tile. A centroid at (20, 12) is row 1, column 2, index 8.
    std::set<int> touched;
    for (const RecordingDevice::Record& draw : h.Draws())
        for (size_t i = 0; i + 2 < draw.vertices.size(); i += 3) {
            const auto& v = draw.vertices;
            const float cx = (v[i].x + v[i + 1].x + v[i + 2].x) / 3, cy = (v[i].y + v[i + 1].y + v[i + 2].y) / 3;
            touched.insert(int(cy / 8) * 6 + int(cx / 8));
        }
    EXPECT_EQ(touched.size(), 26u);
    h.renderer.PopState();
    h.renderer.EndScene();
}

TEST(TextureDrawing, RectangleOutlineIsFourLines)
{
    Headless h;
    ASSERT_TRUE(h.renderer.BeginScene());
    h.recorder->ClearRecords();
    // Rect(2, 3, 10, 5) spans x 2 to 12 and y 3 to 8.
    graphics::RenderRect(h.renderer, misc::Rect<float>(2, 3, 10, 5), Color());
    h.renderer.GetStateCache().Flush();
    const auto draws = h.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, platform::gfx::D3DPT_LINELIST);
    std::string text;
    char buffer[32];
    for (const auto& v : draws[0].vertices) {
        // Adding 0.5 undoes the half-pixel shift, and %g prints the whole-number ends.
        std::snprintf(buffer, sizeof buffer, "%s%g,%g", text.empty() ? "" : " ", v.x + 0.5f, v.y + 0.5f);
        text += buffer;
    }
    // Four segments of two points each: the left edge downward, the top edge right to left, the
    // right edge upward and the bottom edge left to right.
    EXPECT_EQ(text, "2,3 2,8 12,3 2,3 12,8 12,3 2,8 12,8");
    h.renderer.EndScene();
}

TEST(TextureDrawing, ClampValueTakesTheBoundsInEitherOrder)
{
    struct Case {
        float value, a, b, expected;
    } cases[] = {{0.5f, 0, 1, 0.5f}, {-1, 0, 1, 0}, {2, 0, 1, 1}, {2, 1, 0, 1}, {-3, 1, -2, -2}, {5, 3, 3, 3}};
    // The bounds may come in either order: 2 with bounds 1 and 0 gives 1, -3 with bounds 1 and -2
    // gives -2, and equal bounds of 3 give 3.
    for (const Case& c : cases) EXPECT_EQ(graphics::ClampValue(c.value, c.a, c.b), c.expected) << c.value;
}

// One frame through the software device: a two-tile texture at a point and
// stretched from a source rectangle, a box, a distorted quad and an outline,
// compared with tests/graphics/data/texture_drawing.png. With
// VORN_UPDATE_GOLDEN set the picture is written there instead.
TEST(TextureDrawing, GoldenFrame)
{
    Headless h(96, 64);
    // a and b as in the first test, plus a 12 x 12 picture for the box.
    CSurface a(32, 16, graphics::PF_A8R8G8B8, 0), b(16, 16, graphics::PF_A8R8G8B8, 0),
        box(12, 12, graphics::PF_A8R8G8B8, 0);
    h.Fill(a, Red);
    h.Fill(b, Blue);
    // A 4-pixel light border around a 4 x 4 checkerboard of two greens, so the box's corners,
    // edges and middle each show in the picture.
    h.Fill(box, [](int x, int y) -> uint32_t {
        const bool edge = x < 4 || y < 4 || x >= 8 || y >= 8;
        return edge ? 0xFFE0E0E0u : ((x + y) % 2 ? 0xFF208020u : 0xFF40C040u);
    });
    CTexture texture;
    texture.AddTile(CTextureTile(&a, 0, 0, 32, 16, 0, 0));
    texture.AddTile(CTextureTile(&b, 0, 0, 16, 16, 32, 0));
    texture.SetRect(misc::Rect<int>(0, 0, 48, 16));
    CTexture boxTexture;
    boxTexture.AddTile(CTextureTile(&box, 0, 0, 12, 12, 0, 0));
    boxTexture.SetRect(misc::Rect<int>(0, 0, 12, 12));
    CTexture single;
    single.AddTile(CTextureTile(&b, 0, 0, 16, 16, 0, 0));
    single.SetRect(misc::Rect<int>(0, 0, 16, 16));

    ASSERT_TRUE(h.renderer.BeginScene());
    h.renderer.RenderTexture(&texture, 2, 2, Color());
    // The source that straddles the seam again, stretched into 40 x 24 and drawn with alpha 160.
    h.renderer.RenderTexture(&texture, misc::Rect<float>(52, 2, 40, 24), misc::Rect<int>(24, 4, 16, 8),
                             Color(255, 255, 255, 160));
    h.renderer.RenderTextureBox(&boxTexture, misc::Rect<float>(2, 22, 38, 30), misc::Rect<int>(0, 0, 12, 12), Color());
    // The 16 x 16 surface b alone, as a one-tile texture mapped into an irregular quad.
    h.renderer.RenderDistortedTexture(&single, misc::Poly4FromPoints({50, 32}, {90, 30}, {84, 60}, {56, 54}), Color());
    graphics::RenderRect(h.renderer, misc::Rect<float>(1, 1, 50, 18), Color(255, 255, 0, 255));
    // EndScene has to succeed before the back surface is captured.
    ASSERT_TRUE(h.renderer.EndScene());
    platform::gfx::Image image;
    ASSERT_EQ(platform::gfx::CaptureSurface(*h.renderer.GetBackSurface(), image), platform::gfx::DD_OK);

    // VORN_TEST_DATA names the data directory. The captured image is compared with the PNG at that
    // path.
    test::ExpectGoldenFile(image, std::string(VORN_TEST_DATA) + "/texture_drawing.png");
}
