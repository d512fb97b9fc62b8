/*
 * Checks what a loaded clip sends to a recording graphics device when drawn: corner positions
 * under pivot, size, angle and flips, cutting at the source rectangle, colour and blend state, and
 * when nothing is drawn at all. Each test writes clip XML into the fixture's game folder, loads a
 * CClip by id and sets its placement. Drawn then runs one scene and gathers the vertices of every
 * DrawPrimitive record, and Corners and Bounds turn those vertices back into points by adding back
 * the half pixel they are drawn shifted by.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "anim/Clip.h"
#include "anim/ClipViewObject.h"
#include "anim/ImageObject.h"
#include "platform/graphics/DeviceCore.h"
#include "tests/anim/ClipFixture.h"

using namespace vorn;
using misc::Vector;
using misc::anim::CClip;
using misc::anim::CClipViewObject;
using misc::anim::CImageObject;
using platform::gfx::RecordingDevice;

namespace {

class ClipDrawTest : public test::ClipTest {
protected:
    // An 8 by 8 white image registered as "box" for each test, so clip elements can name it with
    // i_id.
    ClipDrawTest() { app.AddImage("box", 8, 8, 0xFFFFFFFF); }

    // Every vertex drawn by the clip, in order.
    std::vector<platform::gfx::VertexData> Drawn(const CClip& clip)
    {
        // BeginScene must succeed before drawing; clearing the records after it leaves only the
        // calls this clip's draw makes.
        EXPECT_TRUE(app.Renderer().BeginScene());
        app.Device().ClearRecords();
        clip.Draw(app.Renderer());
        // Flushed before the records are read so state held in the cache reaches the recording
        // device; the vertices of all draw calls are joined in call order.
        app.Renderer().GetStateCache().Flush();
        std::vector<platform::gfx::VertexData> vertices;
        for (const RecordingDevice::Record& draw : app.Device().RecordsOf(RecordingDevice::Call::DrawPrimitive))
            vertices.insert(vertices.end(), draw.vertices.begin(), draw.vertices.end());
        app.Renderer().EndScene();
        return vertices;
    }
    // True if any render state call since the last ClearRecords set the destination blend to ONE,
    // which is how additive blending shows in the records, so it must run before the records are
    // cleared again.
    bool AdditiveBlendSet()
    {
        for (const RecordingDevice::Record& r : app.Device().RecordsOf(RecordingDevice::Call::SetRenderState))
            if (r.type == platform::gfx::D3DRENDERSTATE_DESTBLEND && r.value == platform::gfx::D3DBLEND_ONE)
                return true;
        return false;
    }
};

// The corners P0..P3 of a distorted texture: the triangles are (C, P0, P3),
// (C, P1, P0), (C, P2, P1), (C, P3, P2), shifted by half a pixel.
std::vector<Vector<float>> Corners(const std::vector<platform::gfx::VertexData>& v)
{
    std::vector<Vector<float>> corners;
    // Anything but four triangles of three vertices gives no corners, so the caller's size check
    // fails instead of indexing past the end. Vertices 1, 4, 7 and 10 are the second vertex of
    // each triangle, which in the order above are P0, P1, P2 and P3.
    if (v.size() != 12) return corners;
    for (size_t i : {1, 4, 7, 10}) corners.emplace_back(v[i].x + 0.5f, v[i].y + 0.5f);
    return corners;
}

// The rectangle the drawn vertices span, before the half-pixel shift.
misc::Rect<float> Bounds(const std::vector<platform::gfx::VertexData>& vertices)
{
    if (vertices.empty()) return misc::Rect<float>();
    // The bounds start far outside any test coordinate so the first vertex replaces both; an empty
    // list returns a default rectangle instead.
    Vector<float> low(1e9f, 1e9f), high(-1e9f, -1e9f);
    for (const auto& v : vertices) {
        low = Vector<float>(std::min(low.X, v.x + 0.5f), std::min(low.Y, v.y + 0.5f));
        high = Vector<float>(std::max(high.X, v.x + 0.5f), std::max(high.Y, v.y + 0.5f));
    }
    return misc::Rect<float>::FromCorners(low, high);
}

}  // namespace

// The clip's position is where the centre of its source rectangle lands: (30, 30) of the 10, 20,
// 40 by 20 rectangle, also the image's pivot. Drawn at 80 by 60, the source scales by 2 and 3;
// flip bit 1 mirrors x and bit 2 mirrors y. For flips 0 and corner 0, dx = -8 and dy = -12, so x =
// 150 - 8 cos 0.3 + 12 sin 0.3 ≈ 145.90 and y = 100 - 8 sin 0.3 - 12 cos 0.3 ≈ 86.17.
TEST_F(ClipDrawTest, MatrixTakesThePivotToThePositionScaledFlippedAndTurned)
{
    app.WriteClip("a", R"(<Clip id="door" x="10" y="20" w="40" h="20">)"
                       R"(<image i_id="box" c="-1" p="30 30" py="-4 -4 4 -4 4 4 -4 4"/></Clip>)");
    const float angle = 0.3f;
    for (int flips = 0; flips < 4; ++flips) {
        CClip clip;
        clip.Load("door");
        clip.SetPos(Vector<float>(150, 100));
        clip.SetSize(Vector<float>(80, 60));
        clip.SetAngle(angle);
        clip.SetFlipFlags(flips);
        const float sx = 2 * ((flips & 1) ? -1 : 1);
        const float sy = 3 * ((flips & 2) ? -1 : 1);
        const Vector<float> source[] = {{26, 26}, {34, 26}, {34, 34}, {26, 34}};
        const auto corners = Corners(Drawn(clip));
        ASSERT_EQ(corners.size(), 4u) << flips;
        for (int i = 0; i < 4; ++i) {
            const float dx = (source[i].X - 30) * sx;
            const float dy = (source[i].Y - 30) * sy;
            EXPECT_NEAR(corners[i].X, 150 + dx * std::cos(angle) - dy * std::sin(angle), 1e-3) << flips << " " << i;
            EXPECT_NEAR(corners[i].Y, 100 + dx * std::sin(angle) + dy * std::cos(angle), 1e-3) << flips << " " << i;
        }
    }
}

TEST_F(ClipDrawTest, ObjectsAreCutAtTheSourceRectangle)
{
    app.WriteClip("a", R"(<Clip id="door" x="0" y="0" w="20" h="20">)"
                       R"(<image i_id="box" c="-1" p="16 10" py="-8 -8 8 -8 8 8 -8 8"/></Clip>)");
    CClip clip;
    clip.Load("door");
    clip.SetPos(Vector<float>(100, 100));
    // The image spans 98..114 across; the view ends at 110 (the clip polygon
    // is not shifted by half a pixel as the vertices are).
    EXPECT_EQ(Bounds(Drawn(clip)), misc::Rect<float>(98, 92, 12.5f, 16));
}

// Each case draws inside a pushed renderer state with an enclosing colour. The expected diffuse is
// the same in both cases, so additive blending must change only the blend state, never the vertex
// colour.
TEST_F(ClipDrawTest, ColourMultipliesIntoTheEnclosingColourAndAdditiveReachesTheObjects)
{
    app.WriteClip("a", R"(<Clip id="door" w="20" h="20">)"
                       R"(<image i_id="box" c="#255 255 128 255" p="10 10" py="-4 -4 4 -4 4 4 -4 4"/></Clip>)");
    const struct Case {
        bool additive;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        CClip clip;
        clip.Load("door");
        clip.SetPos(Vector<float>(50, 50));
        clip.SetColor(graphics::Color(255, 200, 255, 128));
        clip.SetAdditiveBlend(c.additive);
        ASSERT_TRUE(app.Renderer().BeginScene());
        app.Device().ClearRecords();
        app.Renderer().PushState();
        app.Renderer().SetColor(graphics::Color(255, 255, 255, 128));
        clip.Draw(app.Renderer());
        EXPECT_EQ(app.Renderer().GetColor(), graphics::Color(255, 255, 255, 128)) << "the clip pops its state";
        app.Renderer().PopState();
        app.Renderer().GetStateCache().Flush();
        const auto draws = app.Device().RecordsOf(RecordingDevice::Call::DrawPrimitive);
        ASSERT_EQ(draws.size(), 1u);
        // Alpha 128 * 128 / 255 = 64, red 255, green 200 * 128 / 255 = 100, blue 255.
        EXPECT_EQ(draws[0].vertices[0].diffuse, 0x40FF64FFu) << c.additive;
        EXPECT_EQ(AdditiveBlendSet(), c.additive);
        app.Renderer().EndScene();
    }
}

// The third case has no w or h at all and must draw nothing either. Every case rewrites the same
// file, so the library is unloaded to make the next Load read it again; the image is still made as
// an object, and only its drawing is skipped.
TEST_F(ClipDrawTest, ZeroWidthOrHeightDrawsNothing)
{
    for (const char* size : {R"(w="0" h="20")", R"(w="20" h="0")", ""}) {
        app.WriteClip("a", std::string(R"(<Clip id="door" )") + size +
                               R"(><image i_id="box" c="-1" p="0 0" py="-4 -4 4 -4 4 4 -4 4"/></Clip>)");
        Library().Unload();
        CClip clip;
        clip.Load("door");
        ASSERT_EQ(clip.GetObjects().size(), 1u) << size;
        EXPECT_TRUE(Drawn(clip).empty()) << size;
    }
}

// The flips are set on the image object, not on the clip. A 100 by 100 clip placed at (50, 50)
// puts clip and screen coordinates in the same place. The expected corners keep the contour's
// order and mirror each point, so flip 1 swaps the x values and flip 2 the y values, with no
// re-sorting.
TEST_F(ClipDrawTest, ImageCornersFollowTheFlips)
{
    // Corners as the contour gives them: (40, 45), (60, 45), (60, 55), (40, 55).
    const struct Case {
        int flips;
        std::vector<Vector<float>> corners;
    } cases[] = {
        {0, {{40, 45}, {60, 45}, {60, 55}, {40, 55}}},
        {1, {{60, 45}, {40, 45}, {40, 55}, {60, 55}}},
        {2, {{40, 55}, {60, 55}, {60, 45}, {40, 45}}},
        {3, {{60, 55}, {40, 55}, {40, 45}, {60, 45}}},
    };
    app.WriteClip(
        "a",
        R"(<Clip id="door" w="100" h="100"><image i_id="box" c="-1" p="50 50" py="-10 -5 10 -5 10 5 -10 5"/></Clip>)");
    for (const Case& c : cases) {
        CClip clip;
        clip.Load("door");
        clip.SetPos(Vector<float>(50, 50));
        clip.GetObjects()[0]->SetFlipFlags(c.flips);
        EXPECT_EQ(Corners(Drawn(clip)), c.corners) << c.flips;
    }
}

TEST_F(ClipDrawTest, OnlyPlacementChangesRebuildTheDrawnContour)
{
    app.WriteClip(
        "a",
        R"(<Clip id="door" w="100" h="100"><image i_id="box" c="-1" p="50 50" py="-10 -5 10 -5 10 5 -10 5"/></Clip>)");
    CClip clip;
    clip.Load("door");
    auto* image = static_cast<CImageObject*>(clip.GetObjects()[0]);
    // One draw makes the image compute its drawn contour; the colour and polygon changes after it
    // must leave that contour alone until the next draw.
    Drawn(clip);
    const misc::Poly<4> drawn = image->GetDrawnPoly();
    image->SetColor(graphics::Color(1, 2, 3, 4));
    image->SetPoly(misc::Poly<4>());
    image->SetColor(graphics::Color(255, 255, 255, 255));
    EXPECT_TRUE(image->GetDrawnPoly() == drawn) << "kept until drawn";
    image->SetPoly(misc::Poly4FromPoints({-10, -5}, {10, -5}, {10, 5}, {-10, 5}));
    image->SetAngle(float(M_PI / 2));
    Drawn(clip);
    // A quarter turn takes (x, y) to (-y, x) around the pivot (50, 50): (-10, -5) becomes (5,
    // -10), drawn at (55, 40).
    EXPECT_TRUE(image->GetDrawnPoly() == misc::Poly4FromPoints({55, 40}, {55, 60}, {45, 60}, {45, 40}));
}

// The view's polygon is 200 by 100 while the lamp's own source is 10 by 10, so the lamp's contents
// scale by 20 across and 10 down: the 8 by 8 image becomes 160 by 80 around (200, 200), spanning
// 120..280 and 160..240.
TEST_F(ClipDrawTest, ViewPolySizesTheNestedClipWhateverItsSourceSize)
{
    app.AddImage("lamp", 10, 10, 0xFFFFFFFF);
    app.WriteClip("a", R"(<Clip id="room" w="400" h="400">)"
                       R"(<clip clip_id="lamp" c="-1" p="200 200" py="-100 -50 100 -50 100 50 -100 50"/></Clip>)");
    app.WriteClip(
        "b", R"(<Clip id="lamp" w="10" h="10"><image i_id="lamp" c="-1" p="5 5" py="-4 -4 4 -4 4 4 -4 4"/></Clip>)");
    CClip room;
    room.Load("room");
    room.SetPos(Vector<float>(200, 200));
    auto* view = static_cast<CClipViewObject*>(room.GetObjects()[0]);
    EXPECT_EQ(view->GetClip().GetSize(), Vector<float>(200, 100));
    EXPECT_TRUE(view->GetPoly() == misc::Poly4FromPoints({-100, -50}, {100, -50}, {100, 50}, {-100, 50}));
    // The lamp's image (8 x 8 of its 10 x 10) scaled by 20 x 10 around the view's position.
    EXPECT_EQ(Bounds(Drawn(room)), misc::Rect<float>(120, 160, 160, 80));

    // After ResetPoly the lamp draws at its own 10 by 10, so the image stays 8 by 8 around the
    // same centre, 196..204 both ways.
    view->ResetPoly();
    EXPECT_EQ(view->GetClip().GetSize(), Vector<float>(10, 10));
    EXPECT_EQ(Bounds(Drawn(room)), misc::Rect<float>(196, 196, 8, 8));
}
