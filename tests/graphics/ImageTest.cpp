/*
 * Tests CImage, the sprite drawing part of a texture: loading from "image" settings elements,
 * where the drawn vertices land under attributes, flags and outer transforms, how out-of-range
 * numbers are kept or clamped, source-rectangle rules, construction defaults, and the timer an
 * animated texture brings, including how copies clone it. SpriteApp provides the textures through
 * its resource manager and measures each draw from the calls a recording device captured, so
 * expectations are plain strings of pixel bounds and quad counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/Settings.h"
#include "core/Timer.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Image.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/graphics/TextFixture.h"
#include "tests/support/TempFolder.h"

using namespace vorn;
using graphics::CAnimatedTexture;
using graphics::CImage;
using platform::gfx::RecordingDevice;

namespace {

// A game folder with a still picture "still" (200 x 100) and a strip "gem"
// of four 10 x 10 frames, 100 ms each, and a renderer whose device calls are
// recorded.
class SpriteApp : public test::TextApp {
public:
    // The 40 x 10 strip with cols 4 becomes four 10 x 10 frames; frame_delay 100 makes frame n
    // start at n * 100 ms, which the timer test relies on.
    SpriteApp() : TextApp(512, 512)
    {
        WriteFile("still.png", test::EncodePngArgb(200, 100, std::vector<uint32_t>(200 * 100, 0xFF102030)));
        WriteFile("gem.png", test::EncodePngArgb(40, 10, std::vector<uint32_t>(40 * 10, 0xFF405060)));
        LoadResources(R"(<Resources>
                <image id="still" file="still.png"/>
                <image id="gem" file="gem.png" cols="4" frame_delay="100"/>
            </Resources>)");
    }

    CAnimatedTexture* Texture(const wchar_t* id) { return Resources().GetTexture(id); }

    // A settings element from the attributes of an "image" element.
    core::SettingsGroupPtr Element(const std::string& attributes) { return Parse("<image " + attributes + "/>"); }

    // The bounding box of the vertices drawn by one sprite draw, in whole
    // pixels, "x0,y0 x1,y1", and the number of quads; drawn between the
    // scene's begin and end under an outer transform.
    std::string Drawn(const CImage& image, const misc::Matrix<float>& outer, int* quads = nullptr)
    {
        // Clearing first means only this draw's device calls are measured.
        Recorder().ClearRecords();
        EXPECT_TRUE(Renderer().BeginScene());
        // PushState and PopState keep the outer matrix from carrying into the next draw.
        Renderer().PushState();
        Renderer().ApplyMatrix(outer);
        image.Draw(Renderer());
        Renderer().PopState();
        Renderer().EndScene();
        // The bounds start inverted so the first vertex sets all four.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        size_t vertices = 0;
        for (const RecordingDevice::Record& draw : Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive))
            for (const auto& v : draw.vertices) {
                // Adding half a pixel undoes the offset the drawn vertices carry, so a sprite
                // placed at x 10 reports 10.
                x0 = std::min(x0, v.x + 0.5f);
                y0 = std::min(y0, v.y + 0.5f);
                x1 = std::max(x1, v.x + 0.5f);
                y1 = std::max(y1, v.y + 0.5f);
                ++vertices;
            }
        // Each quad is counted as six vertices.
        if (quads) *quads = int(vertices / 6);
        if (!vertices) return "nothing";
        char text[80];
        // Adding 0.0f turns -0.0 into +0.0, so a bound at zero prints "0" and never "-0".
        std::snprintf(text, sizeof text, "%.0f,%.0f %.0f,%.0f", x0 + 0.0f, y0 + 0.0f, x1 + 0.0f, y1 + 0.0f);
        return text;
    }
};

}  // namespace

TEST(Image, LoadedSpritesDrawWhereTheirAttributesSay)
{
    SpriteApp app;
    struct Case {
        const char* attributes;
        int flags;
        misc::Matrix<float> outer;
        const char* expected;
        int quads;
    };
    const misc::Matrix<float> none = misc::MatrixIdentity();
    // The quarter turn maps x to -y and y to x: about the origin the 200 x 100 sprite covers
    // -100..0 by 0..200, which the 200,100 shift moves to 100,100 200,300. Turned about its middle
    // (100,50) it covers 50..150 by -50..150, shifted to 250,50 350,250; only the case giving both
    // centres reaches that, a lone center_x or centres of 0 give the origin result.
    const misc::Matrix<float> shift = misc::MatrixTranslation(200, 100);
    // Scale 2 doubles the 200 x 100 size from the top-left, so 10,20 reaches 410,220. With
    // FlagIntDest x, y, width and height are each truncated, 10, 3, 99 and 20 giving 10,3 109,23;
    // without it the bounds 10.7..110.6 and 3.2..23.7 print rounded as 11..111 and 3..24.
    const Case cases[] = {
        {R"(image_id="still" x="10" y="20")", 0, none, "10,20 210,120", 1},
        {R"(image_id="still" x="10" y="20" scale="2")", 0, none, "10,20 410,220", 1},
        {R"(image_id="still" x="10.7" y="3.2" width="99.9" height="20.5")", CImage::FlagIntDest, none, "10,3 109,23",
         1},
        {R"(image_id="still" x="10.7" y="3.2" width="99.9" height="20.5")", 0, none, "11,3 111,24", 1},
        // A quarter turn about the origin, then about the sprite's middle.
        {R"(image_id="still" angle="1.5708")", 0, shift, "100,100 200,300", 1},
        {R"(image_id="still" angle="1.5708" center_x="1000000" center_y="1000000")", 0, shift, "250,50 350,250", 1},
        {R"(image_id="still" angle="1.5708" center_x="1000000")", 0, shift, "100,100 200,300", 1},
        {R"(image_id="still" angle="1.5708" center_x="0" center_y="0")", 0, shift, "100,100 200,300", 1},
        {R"(image_id="still" x="10" y="20" width="400" height="200")", CImage::FlagBoxImage, none, "10,20 410,220",
         9 * 4},
        {R"(image_id="still" src_rect="0 0 100 50" width="50" height="25")", 0, none, "0,0 50,25", 1},
        {R"(image_id="gem" x="5" y="5")", 0, none, "5,5 15,15", 1},
    };
    for (const Case& c : cases) {
        CImage image;
        ASSERT_TRUE(image.Load(*app.Element(c.attributes))) << c.attributes;
        image.SetFlags(c.flags);
        int quads = 0;
        EXPECT_EQ(app.Drawn(image, c.outer, &quads), c.expected) << c.attributes;
        // A box image is drawn as several quads, so only that there is more than one is checked.
        if (c.flags != CImage::FlagBoxImage) {
            EXPECT_EQ(quads, c.quads) << c.attributes;
        } else {
            EXPECT_GT(quads, 1) << c.attributes;
        }
    }
}

TEST(Image, DestinationsFarBeyondTheIntRangeStayWhereTheyAreAndFilesCannotGiveThem)
{
    SpriteApp app;
    const misc::Matrix<float> none = misc::MatrixIdentity();
    CImage image;
    ASSERT_TRUE(image.Load(*app.Element(R"(image_id="still")")));
    // The left edge of what reaches the device, back on the pixel grid.
    const auto left = [&app]() {
        float x = INFINITY;
        for (const RecordingDevice::Record& draw : app.Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive))
            for (const auto& v : draw.vertices) x = std::min(x, v.x + 0.5f);
        return x;
    };
    // Rectangles far outside the int range, up to 1e38 in every field.
    const misc::Rect<float> far[] = {{1e10f, -1e10f, 100.5f, 50}, {-3e9f, 10, 1e9f, 20}, {1e38f, 1e38f, 1e38f, 1e38f}};
    for (const int flags : {int(CImage::FlagIntDest), 0}) {
        image.SetFlags(flags);
        for (const misc::Rect<float>& rect : far) {
            image.SetRect(rect);
            app.Drawn(image, none);
            // Exact float equality: the left edge must reach the device as given, with FlagIntDest
            // as well as without.
            EXPECT_EQ(left(), rect.X) << flags << " " << rect.X;
        }
    }
    // A box that large is refused by the renderer.
    image.SetFlags(CImage::FlagIntDest | CImage::FlagBoxImage);
    image.SetRect(far[2]);
    EXPECT_EQ(app.Drawn(image, none), "nothing");

    // From a file such numbers are clamped, each with one line.
    app.ClearLog();
    CImage loaded;
    ASSERT_TRUE(loaded.Load(*app.Element(R"(id="s" image_id="still" x="1e10" width="nan" angle="inf")")));
    EXPECT_EQ(app.Log(), (std::vector<std::wstring>{
                             L"core/20: image \"s\": \"x\" = \"1e10\" is above 16777216; 16777216 is used",
                             L"core/20: image \"s\": \"width\" = \"nan\" is not a number; it stays 0",
                             L"core/20: image \"s\": \"angle\" = \"inf\" is infinite; 16777216 is used",
                         }));
    // The NaN width left at 0 becomes the frame's 200; y and height keep 0 and the frame's 100.
    EXPECT_EQ(loaded.GetRect(), misc::Rect<float>(16777216, 0, 200, 100));  // a width of 0: the frame's
}

TEST(Image, LoadReadsEveryAttribute)
{
    SpriteApp app;
    CImage image;
    ASSERT_TRUE(image.Load(
        *app.Element(R"(image_id="still" x="1" y="2" src_rect="5 6 7 8" scale="0.5" color="#128 255 0 0" angle="0")")));
    // With no size given the rect takes the 200 x 100 texture size, src_rect reads as X Y width
    // height, color "#128 255 0 0" gives Color(255, 0, 0, 128) with the first number in the fourth
    // argument, and angle 0 leaves the identity matrix.
    EXPECT_EQ(image.GetTexture(), app.Texture(L"still"));
    EXPECT_EQ(image.GetRect(), (misc::Rect<float>(1, 2, 200, 100)));
    EXPECT_EQ(image.GetSourceRect(), (misc::Rect<int>(5, 6, 7, 8)));
    EXPECT_FLOAT_EQ(image.GetScale(), 0.5f);
    EXPECT_EQ(image.GetColor(), graphics::Color(255, 0, 0, 128));
    EXPECT_EQ(image.GetTransformationMatrix(), misc::MatrixIdentity());

    // A source that does not parse is all zero.
    ASSERT_TRUE(image.Load(*app.Element(R"(image_id="still" src_rect="none")")));
    EXPECT_EQ(image.GetSourceRect(), misc::Rect<int>());

    // An unknown image leaves the sprite without texture, drawing nothing.
    EXPECT_FALSE(image.Load(*app.Element(R"(image_id="nowhere" x="5")")));
    EXPECT_EQ(image.GetTexture(), nullptr);
    EXPECT_EQ(app.Drawn(image, misc::MatrixIdentity()), "nothing");
    // Without a texture the size reads 0 x 0.
    EXPECT_EQ(image.GetTextureSize(), (misc::Vector<int>(0, 0)));
}

TEST(Image, SourceRectangles)
{
    SpriteApp app;
    struct Case {
        const wchar_t* texture;
        misc::Rect<int> asked;
        misc::Rect<int> expected;
    };
    // The gem's 10 x 10 frame turns both a rectangle reaching beyond it and a -1 size into all
    // zero, while the still texture turns a negative size, even with nonzero X and Y, into the
    // whole 200 x 100; a rectangle inside is kept as asked.
    const Case cases[] = {
        {L"gem", {10, 10, 50, 50}, {0, 0, 0, 0}},       {L"gem", {0, 0, -1, -1}, {0, 0, 0, 0}},
        {L"still", {0, 0, -1, -1}, {0, 0, 200, 100}},   {L"still", {3, 4, -1, 5}, {0, 0, 200, 100}},
        {L"still", {10, 10, 50, 50}, {10, 10, 50, 50}},
    };
    for (const Case& c : cases) {
        CImage image(app.Texture(c.texture));
        image.SetSourceRect(c.asked);
        EXPECT_EQ(image.GetSourceRect(), c.expected) << c.asked.X << " " << c.asked.Width;
    }
    // With no texture the rectangle is stored unchecked.
    CImage bare;
    bare.SetSourceRect(misc::Rect<int>(0, 0, -1, -1));
    EXPECT_EQ(bare.GetSourceRect(), (misc::Rect<int>(0, 0, -1, -1)));
}

TEST(Image, ConstructionAndRects)
{
    SpriteApp app;
    // Constructing by id looks the texture up; rect and source default to the texture's 200 x 100,
    // and a still texture brings no timer and no frames.
    CImage byId(std::wstring(L"still"));
    EXPECT_EQ(byId.GetTexture(), app.Texture(L"still"));
    EXPECT_EQ(byId.GetRect(), (misc::Rect<float>(0, 0, 200, 100)));
    EXPECT_EQ(byId.GetSourceRect(), (misc::Rect<int>(0, 0, 200, 100)));
    EXPECT_EQ(byId.GetTextureSize(), (misc::Vector<int>(200, 100)));
    EXPECT_EQ(byId.GetTimer(), nullptr);
    EXPECT_EQ(byId.GetFrameCount(), 0u);
    // A width of 0 is replaced by the texture width, while a nonzero height is kept.
    byId.SetRect(misc::Rect<float>(4, 5, 0, 30));
    EXPECT_EQ(byId.GetRect(), (misc::Rect<float>(4, 5, 200, 30)));

    CImage unknown(std::wstring(L"nowhere"));
    EXPECT_EQ(unknown.GetTexture(), nullptr);
    // Without a texture a zero size stays zero, and colour and scale keep their defaults.
    unknown.SetRect(misc::Rect<float>(4, 5, 0, 0));
    EXPECT_EQ(unknown.GetRect(), (misc::Rect<float>(4, 5, 0, 0)));
    EXPECT_EQ(unknown.GetColor(), graphics::Color());
    EXPECT_FLOAT_EQ(unknown.GetScale(), 1.0f);
}

TEST(Image, TimerOnlyWhileAnimated)
{
    SpriteApp app;
    CImage still(app.Texture(L"still"));
    // Without timer: time 0, speed 1, the setters do nothing.
    EXPECT_FLOAT_EQ(still.GetAnimationK(), 1.0f);
    still.SetAnimationK(3.0f);
    still.SetTime(50);
    still.SetFrame(2);
    still.PauseAnimation(true);
    EXPECT_FLOAT_EQ(still.GetAnimationK(), 1.0f);
    EXPECT_FLOAT_EQ(still.GetTime(), 0.0f);
    EXPECT_FALSE(still.IsAnimated());

    CImage gem(app.Texture(L"gem"));
    ASSERT_NE(gem.GetTimer(), nullptr);
    EXPECT_TRUE(gem.IsAnimated());
    EXPECT_EQ(gem.GetFrameCount(), 4u);
    // Frame 2 with frame_delay 100 starts at 200 ms.
    gem.SetFrame(2);
    EXPECT_FLOAT_EQ(gem.GetTime(), 200.0f);
    gem.SetAnimationK(2.0f);
    EXPECT_FLOAT_EQ(gem.GetAnimationK(), 2.0f);
    gem.PauseAnimation(true);
    gem.PauseAnimation(true);
    gem.PauseAnimation(false);
    // One resume does not undo two pauses.
    EXPECT_TRUE(gem.GetTimer()->IsPaused());

    // Init starts the animation again on the same timer.
    const core::CTimer* timer = gem.GetTimer();
    gem.Init();
    EXPECT_EQ(gem.GetTimer(), timer);
    EXPECT_FLOAT_EQ(gem.GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(gem.GetAnimationK(), 1.0f);

    // A still texture without reset keeps the timer; with reset it goes.
    gem.SetTexture(app.Texture(L"still"), false);
    EXPECT_EQ(gem.GetTimer(), timer);
    gem.SetTexture(L"still", true);
    EXPECT_EQ(gem.GetTimer(), nullptr);
    // An animated texture without reset brings a timer back.
    gem.SetTexture(L"gem", false);
    EXPECT_NE(gem.GetTimer(), nullptr);
    // The rect keeps the 200 x 100 it took from the still texture on the reset switch; switching
    // to the gem without reset does not resize it to the frame.
    EXPECT_EQ(gem.GetRect(), (misc::Rect<float>(0, 0, 200, 100)));
}

TEST(Image, CopiesRunOnClonedTimers)
{
    SpriteApp app;
    CImage gem(app.Texture(L"gem"));
    gem.SetTime(150);
    gem.SetAnimationK(0.5f);
    gem.SetRect(misc::Rect<float>(1, 2, 3, 4));

    // The copy gets its own timer with the same time 150 and speed 0.5, and changes to it leave
    // the original's time and pause state alone.
    CImage copy(gem);
    ASSERT_NE(copy.GetTimer(), nullptr);
    EXPECT_NE(copy.GetTimer(), gem.GetTimer());
    EXPECT_FLOAT_EQ(copy.GetTime(), 150.0f);
    EXPECT_FLOAT_EQ(copy.GetAnimationK(), 0.5f);
    EXPECT_EQ(copy.GetRect(), gem.GetRect());
    copy.SetTime(20);
    copy.PauseAnimation(true);
    EXPECT_FLOAT_EQ(gem.GetTime(), 150.0f);
    EXPECT_FALSE(gem.GetTimer()->IsPaused());

    // Assignment drops the target's own timer and clones the source's.
    CImage other(app.Texture(L"gem"));
    other = gem;
    ASSERT_NE(other.GetTimer(), nullptr);
    EXPECT_NE(other.GetTimer(), gem.GetTimer());
    EXPECT_FLOAT_EQ(other.GetTime(), 150.0f);
    // A still sprite assigned over an animated one has no timer.
    other = CImage(app.Texture(L"still"));
    EXPECT_EQ(other.GetTimer(), nullptr);
    EXPECT_EQ(other.GetTexture(), app.Texture(L"still"));

    // The copies draw the frame of their own time.
    copy.SetFrame(3);
    // The bounds come from the copied rect 1,2,3,4: right edge 1 + 3, bottom 2 + 4.
    EXPECT_EQ(app.Drawn(copy, misc::MatrixIdentity()), "1,2 4,6");
}
