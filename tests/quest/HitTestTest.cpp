/*
 * Tests hit testing of quest objects. Image objects decide by the texture pixel or mask byte under
 * the point. Clip objects test through their nested, turned clips. Areas decide by polygon
 * crossings. The fixture's Image helper builds an image centred on (100, 50) with a given size and
 * angle, and ExpectHits checks it point by point; two tests call ReadTexturePixel on a frame
 * directly to check its range rules and the pixel copy it makes, and the area tests build polygons
 * with Polygon and need no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/AnimatedTexture.h"
#include "graphics/Surface.h"
#include "quest/Area.h"
#include "quest/ClipObject.h"
#include "quest/ImageObject.h"
#include "quest/TexturePixel.h"
#include "tests/quest/QuestFixture.h"

namespace vorn::test {
namespace {

using hobe::CArea;
using hobe::CImageObject;
using misc::Vector;

class QuestHitTest : public QuestTest {
protected:
    // An image object over a picture, centred on (100, 50).
    boost::intrusive_ptr<CImageObject> Image(const std::wstring& id, Vector<float> size, float angle = 0)
    {
        boost::intrusive_ptr<CImageObject> image(new CImageObject);
        image->SetTextureId(id);
        image->SetPos(Vector<float>(100, 50));
        image->SetSize(size);
        image->SetAngle(angle);
        return image;
    }

    struct Probe {
        float x, y;
        bool hit;
    };
    // Each probe is checked on its own and labelled with what and the point, so one failing probe
    // does not stop the others from being reported.
    static void ExpectHits(CImageObject& image, const std::vector<Probe>& probes, const char* what)
    {
        for (const Probe& p : probes)
            EXPECT_EQ(image.HitTest(Vector<float>(p.x, p.y)), p.hit) << what << " at " << p.x << "," << p.y;
    }
};

// half.png: its left half opaque, its right half transparent.
TEST_F(QuestHitTest, AnImageIsHitWhereItsPixelIsNotTransparent)
{
    AddPicture("half", "half.png");
    auto plain = Image(L"half", Vector<float>(8, 8));
    // The 8-unit object spans 96 to 104 on x: 98.5 and 96.5 fall in the opaque left half, 102.5 in
    // the transparent right half, and 105 lies beyond the picture altogether.
    ExpectHits(*plain, {{98.5f, 50, true}, {102.5f, 50, false}, {105, 50, false}, {96.5f, 53.5f, true}}, "plain");
    // Turned by pi/2 the opaque half lies above the centre.
    auto turned = Image(L"half", Vector<float>(8, 8), float(M_PI / 2));
    // A point below the centre misses even when it lies left of it, as 98.5 does here.
    ExpectHits(*turned, {{100, 47.5f, true}, {100, 52.5f, false}, {98.5f, 52.5f, false}}, "turned");
    // Twice the size: every picture pixel covers two units.
    auto scaled = Image(L"half", Vector<float>(16, 16));
    // At 16 units the object spans 92 to 108, so 93 is still opaque, while 101, 106 and 107.5 all
    // fall in the transparent half inside the object.
    ExpectHits(*scaled, {{99, 50, true}, {101, 50, false}, {93, 50, true}, {106, 56, false}, {107.5f, 50, false}},
               "scaled");
    // None of these probes may log an error on the core channel.
    EXPECT_TRUE(LogOf(L"core").empty());
}

// masked.png is transparent; masked_mask.png, half as wide, has its lowest
// byte set on its top half only (its other channels everywhere).
TEST_F(QuestHitTest, AMaskDecidesByItsLowestByteAndNeverBeyondItsSize)
{
    AddPicture("masked", "masked.png");
    AddPicture("masked_mask", "masked_mask.png");
    auto image = Image(L"masked", Vector<float>(8, 8));
    ASSERT_NE(image->GetMask(), nullptr);
    // The mask keeps its own picture size, 4 by 8, not the image's 8 by 8.
    EXPECT_EQ(image->GetMaskSize(), Vector<float>(4, 8));
    // The mask is read at picture pixels without scaling: 97.5 is column 1 in its set top half,
    // 52.5 lies in its unset lower half, and 102.5 is column 6, beyond the mask's four columns, so
    // it misses though the row is set.
    ExpectHits(*image, {{97.5f, 47.5f, true}, {97.5f, 52.5f, false}, {102.5f, 47.5f, false}}, "masked");
}

TEST_F(QuestHitTest, AnAnimatedImageIsHitByItsCurrentFrame)
{
    // The attributes lay out two frames side by side, each lasting 100, so one frame is 8 by 8 and
    // the total time is 200.
    AddPicture("frames", "frames.png", R"(cols="2" rows="1" frame_delay="100")");
    auto image = Image(L"frames", Vector<float>(8, 8));
    EXPECT_EQ(image->GetImageSize(), Vector<float>(8, 8));
    EXPECT_FLOAT_EQ(image->GetTotalTime(), 200);
    EXPECT_TRUE(image->HitTest(Vector<float>(100, 50)));
    // At 150 the second frame shows and its centre pixel is transparent; PlayFromStart brings back
    // the first frame and the hit.
    image->GetSprite().SetTime(150);
    EXPECT_FALSE(image->HitTest(Vector<float>(100, 50)));
    image->PlayFromStart();
    EXPECT_TRUE(image->HitTest(Vector<float>(100, 50)));
}

TEST_F(QuestHitTest, AnImageWithoutTextureIsNeverHitAndSaysSoOnce)
{
    // No picture named "missing" was added, so the object has no texture to read.
    auto image = Image(L"missing", Vector<float>(8, 8));
    EXPECT_FALSE(image->HitTest(Vector<float>(100, 50)));
    EXPECT_FALSE(image->HitTest(Vector<float>(101, 51)));
    EXPECT_FALSE(image->HitTest(Vector<float>(300, 300)));
    // Three misses of one object log a single error.
    EXPECT_EQ(LogOf(L"core"), std::vector<std::wstring>{L"core/20: Error using texture tex_id=missing"});
    auto other = Image(L"missing", Vector<float>(8, 8));
    EXPECT_FALSE(other->HitTest(Vector<float>(100, 50)));
    EXPECT_FALSE(image->Clone()->HitTest(Vector<float>(100, 50)));
    // The second object and the clone each log once more, so the message is once per object: three
    // lines in all.
    EXPECT_EQ(LogOf(L"core").size(), 3u);
}

TEST_F(QuestHitTest, PixelCoordinatesMustBeFiniteAndWithinRange)
{
    AddPicture("half", "half.png");
    const graphics::CTexture* frame = app.GetResourceManager()->GetTexture(L"half")->GetTexture(0);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each case has one coordinate that is NaN, infinite or beyond the range of a 32-bit int, and
    // each must be refused.
    const double cases[][2] = {{nan, 1}, {1, nan}, {inf, 1}, {1, -inf}, {3e9, 1}, {1, -3e9}};
    uint32_t pixel = 0;
    for (const auto& c : cases) EXPECT_FALSE(hobe::ReadTexturePixel(frame, c[0], c[1], pixel)) << c[0] << "," << c[1];
    // 1.9 is read as pixel (1, 1), inside the opaque left half.
    EXPECT_TRUE(hobe::ReadTexturePixel(frame, 1.9, 1.9, pixel));
    EXPECT_EQ(pixel, 0xFFFF0000u);
}

TEST_F(QuestHitTest, ThePixelCopyIsMadeAndFilledOnlyWhenMissing)
{
    AddPicture("half", "half.png");
    graphics::CTexture* frame = app.GetResourceManager()->GetTexture(L"half")->GetTexture(0);
    // With its buffer dropped the frame holds no pixel copy, so the read below must make and fill
    // one, which RectSurfaceIsBuffer(0) then confirms.
    frame->DropBuffer();
    uint32_t pixel = 0;
    ASSERT_TRUE(hobe::ReadTexturePixel(frame, 1, 1, pixel));
    EXPECT_EQ(pixel, 0xFFFF0000u);
    ASSERT_TRUE(frame->RectSurfaceIsBuffer(0));

    // A point just outside the picture reads nothing back into the copy.
    *frame->FindPixel(0, 0) = 0x12345678u;
    EXPECT_FALSE(hobe::ReadTexturePixel(frame, -1, 0, pixel));
    // x 8 is one past the last column of the 8-pixel picture, as -1 is one before the first.
    EXPECT_FALSE(hobe::ReadTexturePixel(frame, 8, 0, pixel));
    EXPECT_EQ(*frame->FindPixel(0, 0), 0x12345678u);
}

// The room clip holds the lamp clip turned by pi/2; the lamp shows half.png
// over its whole view, so its opaque half lies above the room's centre.
TEST_F(QuestHitTest, AClipWithAlphaIsHitThroughNestedTurnedClips)
{
    AddPicture("half", "half.png");
    app.WriteClip("a", R"(<Clip id="room" w="40" h="40">)"
                       R"(<clip clip_id="lamp" c="-1" p="20 20" a="1.5707964" py="-10 -5 10 -5 10 5 -10 5"/></Clip>)");
    app.WriteClip("b", R"(<Clip id="lamp" w="20" h="10">)"
                       R"(<image i_id="half" c="-1" p="10 5" py="-10 -5 10 -5 10 5 -10 5"/></Clip>)");
    boost::intrusive_ptr<hobe::CClipObject> clip(new hobe::CClipObject);
    clip->SetClipId(L"room");
    clip->SetPos(Vector<float>(100, 100));
    clip->SetSize(Vector<float>(40, 40));
    // Each point is tested twice: with alpha off only the room's rectangle decides, with it on the
    // pixel under the point, mapped through both clips, decides.
    struct Case {
        float x, y;
        bool rectangle, alpha;
    } const cases[] = {
        {100, 96, true, true},     // the lamp's opaque half
        {100, 104, true, false},   // its transparent half
        {90, 100, true, false},    // beside the turned lamp
        {125, 100, false, false},  // outside the room
    };
    for (const Case& c : cases) {
        clip->UseAlpha(false);
        // The room, 40 wide at (100, 100), spans 80 to 120, so 125 misses even the rectangle;
        // turned, the 20 by 10 lamp spans 95 to 105 on x, so 90 is inside the room but beside the
        // lamp.
        EXPECT_EQ(clip->HitTest(Vector<float>(c.x, c.y)), c.rectangle) << c.x << "," << c.y;
        clip->UseAlpha(true);
        EXPECT_EQ(clip->HitTest(Vector<float>(c.x, c.y)), c.alpha) << c.x << "," << c.y;
    }
    // Twice the size: the room's units are two scene units.
    clip->SetSize(Vector<float>(80, 80));
    // At 80 units the turned lamp spans 80 to 120 on y, so 92 above the centre is still opaque and
    // 108 below is transparent.
    EXPECT_TRUE(clip->HitTest(Vector<float>(100, 92)));
    EXPECT_FALSE(clip->HitTest(Vector<float>(100, 108)));
}

TEST(QuestArea, InsideByTheParityOfCrossingsOnBothSides)
{
    const std::vector<Vector<float>> u = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    const std::vector<Vector<float>> diamond = {{10, 0}, {20, 10}, {10, 20}, {0, 10}};
    const std::vector<Vector<float>> step = {{0, 0}, {20, 0}, {20, 10}, {30, 10}, {30, 20}, {0, 20}};
    const std::vector<Vector<float>> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        const std::vector<Vector<float>>* polygon;
        Vector<float> point;
        bool inside;
    } const cases[] = {
        {"concave: left arm", &u, {5, 20}, true},
        {"concave: right arm", &u, {25, 20}, true},
        {"concave: the notch", &u, {15, 20}, false},
        {"concave: the bar", &u, {15, 5}, true},
        {"concave: outside", &u, {35, 5}, false},
        {"vertices at the point's height count once", &diamond, {10, 10}, true},
        {"an edge at the point's height is skipped", &step, {10, 10}, true},
        {"exact crossing on the right edge", &square, {10, 5}, true},
        {"exact crossing on the left edge", &square, {0, 5}, true},
        {"beside the square", &square, {12, 5}, false},
    };
    for (const Case& c : cases) {
        // A horizontal ray from (15, 20) crosses the edges at x 20 and x 30, an even count, so the
        // notch is outside; from (5, 20) it crosses three edges and the point is inside.
        EXPECT_EQ(Polygon(*c.polygon)->HitTest(c.point), c.inside) << c.name;
    }
}

TEST(QuestArea, NearestPointPrefersVerticesThenTheFirstEdgeWithinSix)
{
    const auto polygon = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    CArea& area = *polygon;
    std::vector<hobe::CAreaPoint*> points;
    // The points are collected in iteration order so each case can name one by its index in the
    // list given to Polygon.
    for (auto it = area.GetPoints(); !it.IsEnd(); it.Next()) points.push_back(it.Get().get());
    struct Case {
        Vector<float> p;
        bool edge;
        int point;  // -1: none
    } const cases[] = {
        {{2, 2}, false, 0}, {{50, 3}, true, 0},    {{97, 1}, false, 1},
        {{3, 50}, true, 3}, {{50, 50}, false, -1}, {{50, -7}, false, -1},
    };
    for (const Case& c : cases) {
        const auto nearest = area.GetNearestPoint(c.p);
        EXPECT_EQ(nearest.first, c.edge) << c.p.X << "," << c.p.Y;
        // (97, 1) lies about 3.2 from vertex 1, so the vertex wins; (50, 3) is near no vertex but
        // 3 from the edge that starts at vertex 0; (50, -7) is 7 from that edge, beyond six, so
        // nothing is found.
        EXPECT_EQ(nearest.second, c.point < 0 ? nullptr : points[size_t(c.point)]) << c.p.X << "," << c.p.Y;
    }
    // Near to the contour holds for the point next to vertex 0 but not for (50, 3), which is only
    // near an edge.
    EXPECT_TRUE(area.PointIsNearToContour(Vector<float>(2, 2)));
    EXPECT_FALSE(area.PointIsNearToContour(Vector<float>(50, 3)));
    // The square's position is its centre, and an area with no points sits at the origin.
    EXPECT_EQ(area.GetPos(), Vector<float>(50, 50));
    EXPECT_EQ(Polygon({})->GetPos(), Vector<float>(0, 0));
}
}  // namespace
}  // namespace vorn::test
