/*
 * Checks frame timing, frame cutting, pixel lookup and surface reference counting of textures.
 * TestApplication registers an application with a resource manager, which the tests need before
 * destroying a tile lowers its surface's count. Frames builds animations of empty frames, Element
 * builds an image settings group, Picture wraps a surface in one tile, and the two Describe
 * functions print textures as text compared with expected strings. The tests cover frame lookup
 * and play time, cutting by cols, rows, delays, map and anim_type, refusal of too-large grids with
 * one log line, and reference counts through copies, assignment and destruction.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/ResourceManager.h"
#include "graphics/Surface.h"
#include "graphics/Texture.h"
#include "platform/system/Text.h"

using namespace vorn;
using graphics::CAnimatedTexture;
using graphics::CSurface;
using graphics::CTexture;
using graphics::CTextureTile;

namespace {

// An application with a resource manager, as surfaces are released only
// while both exist.
struct TestApplication : core::CApplicationBase {
    // The manager lives inside the application, so the pointer set in the constructor stays valid
    // for as long as the application does.
    core::CResourceManager manager;
    TestApplication()
    {
        m_ResourceManager = &manager;
        // Registers this object as the application, and the destructor unregisters it. Tests
        // declare it before their surfaces, so it is destroyed after them.
        core::SetApplication(this);
    }
    ~TestApplication() { core::SetApplication(nullptr); }
};

// Frames of the given durations with the given play order.
CAnimatedTexture Frames(std::vector<float> durations, std::vector<int> map, bool once)
{
    CAnimatedTexture texture;
    // Each frame holds an empty texture; only the durations matter for timing.
    for (float d : durations) texture.AddFrame(CTexture(), d);
    texture.GetFrameMap() = map;
    texture.SetOnce(once);
    // Called last, after the map is set, so AnimTime is the play time along that map.
    texture.UpdateAnimTime();
    return texture;
}

std::string Describe(const CTexture& texture)
{
    std::string text;
    char buffer[96];
    // One "[sx,sy wxh @dx,dy]" per tile, giving source position, size and position in the texture,
    // with tiles separated by spaces.
    for (const CTextureTile& t : texture.GetTiles()) {
        std::snprintf(buffer, sizeof buffer, "%s[%d,%d %dx%d @%d,%d]", text.empty() ? "" : " ", t.SourceX, t.SourceY,
                      t.Width, t.Height, t.DestX, t.DestY);
        text += buffer;
    }
    return text;
}

std::string Describe(const CAnimatedTexture& texture)
{
    std::string text;
    char buffer[64];
    // Prints the frame size, " once" if set, the map entries, the play time, then each frame's
    // duration and tiles, as in "25x20 map 0 1; time 10; 5 ms [0,0 25x20 @0,0]".
    std::snprintf(buffer, sizeof buffer, "%dx%d%s map", texture.GetWidth(), texture.GetHeight(),
                  texture.IsOnce() ? " once" : "");
    text += buffer;
    for (int entry : texture.GetFrameMap()) text += " " + std::to_string(entry);
    std::snprintf(buffer, sizeof buffer, "; time %g", texture.AnimTime);
    text += buffer;
    for (const CAnimatedTexture::Frame& frame : texture.GetFrames()) {
        std::snprintf(buffer, sizeof buffer, "; %g ms ", frame.Duration);
        text += buffer + Describe(frame.Texture);
    }
    return text;
}

core::SettingsGroupPtr Element(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> attributes)
{
    // A settings group named image, with the attributes added in the order given.
    auto element = std::make_shared<core::CSettingsGroup>(L"image");
    for (const auto& a : attributes) element->AddAttribute(a.first, a.second);
    return element;
}

// A picture of one tile covering a surface.
CTexture Picture(CSurface& surface)
{
    CTexture picture;
    picture.AddTile(CTextureTile(&surface, 0, 0, surface.GetWidth(), surface.GetHeight(), 0, 0));
    picture.SetRect(misc::Rect<int>(0, 0, surface.GetWidth(), surface.GetHeight()));
    return picture;
}

}  // namespace

TEST(AnimatedTexture, FrameShownAtATime)
{
    struct Case {
        const char* name;
        CAnimatedTexture texture;
        float time;
        int frame;
    } cases[] = {
        {"end of a frame belongs to it", Frames({100, 100, 100}, {0, 1, 2}, false), 100, 0},
        {"just after it the next", Frames({100, 100, 100}, {0, 1, 2}, false), 100.5f, 1},
        {"repeating wraps", Frames({100, 100, 100}, {0, 1, 2}, false), 350, 0},
        {"start", Frames({100, 100, 100}, {0, 1, 2}, false), 0, 0},
        {"once stops on the last", Frames({100, 100, 100}, {0, 1, 2}, true), 300, 2},
        {"once, long after", Frames({100, 100, 100}, {0, 1, 2}, true), 5000, 2},
        {"map order", Frames({100, 100, 100}, {2, 0, 1}, false), 150, 0},
        {"one frame, any time", Frames({100}, {}, false), 12345, 0},
        {"one frame, negative time", Frames({100}, {}, false), -50, 0},
        {"no frames", Frames({}, {}, false), 0, -1},
        {"empty map", Frames({100, 100}, {}, false), 0, -1},
        {"one map entry", Frames({100, 100}, {1}, false), 777, 1},
        {"all durations 0, repeating: none", Frames({0, 0, 0}, {0, 1, 2}, false), 0, -1},
        {"all durations 0, repeating, later: none", Frames({0, 0, 0}, {0, 1, 2}, false), 40, -1},
        {"all durations 0, once: last", Frames({0, 0, 0}, {0, 1, 2}, true), 0, 2},
        {"all durations 0, once, later: last", Frames({0, 0, 0}, {0, 1, 2}, true), 40, 2},
    };
    // Frames run in map order, and a frame's end time still shows that frame: 100 gives frame 0
    // and 100.5 gives frame 1. A repeating play of 300 wraps, so 350 shows the frame at 50. With
    // map 2, 0, 1, time 150 falls in the second map entry and returns frame 0, the frame index and
    // not the map position.
    for (const Case& c : cases) {
        // With zero play time, the result is -1 when repeating and the last map entry when played
        // once. A single frame with an empty map still gives 0, while two frames with an empty map
        // give -1.
        EXPECT_EQ(c.texture.GetFrameIndex(c.time), c.frame) << c.name;
        const CTexture* shown = c.texture.GetTexture(c.time);
        // GetTexture points into the frames vector at the same index, or is null when the index is
        // -1.
        EXPECT_EQ(shown, c.frame < 0 ? nullptr : &c.texture.GetFrames()[size_t(c.frame)].Texture) << c.name;
    }
}

TEST(AnimatedTexture, PlayTimeAndFrameStarts)
{
    CAnimatedTexture texture = Frames({40, 80, 120}, {0, 1, 2, 1}, false);
    // 40 + 80 + 120 + 80 along map 0, 1, 2, 1.
    EXPECT_FLOAT_EQ(texture.AnimTime, 320);
    EXPECT_TRUE(texture.IsAnimated());
    EXPECT_EQ(texture.GetFrameTime(0), 0);
    // Map entry 3 starts after 40 + 80 + 120. Entry 4 lies past the map and gives 0.
    EXPECT_EQ(texture.GetFrameTime(3), 240);
    EXPECT_EQ(texture.GetFrameTime(4), 0);
    // The sum stops at the first entry that names no frame.
    texture.GetFrameMap() = {0, 1, 9, 2};
    texture.UpdateAnimTime();
    // 40 + 80 before entry 9, which names no frame; frame 2 after it is not counted.
    EXPECT_FLOAT_EQ(texture.AnimTime, 120);
    // Without frames the play time is left as it was.
    CAnimatedTexture empty;
    empty.AnimTime = 5;
    empty.UpdateAnimTime();
    EXPECT_EQ(empty.AnimTime, 5);
    EXPECT_FALSE(empty.IsAnimated());
    // A single map entry is not animated, even with two frames.
    EXPECT_FALSE(Frames({100, 100}, {0}, false).IsAnimated());
}

TEST(AnimatedTexture, FramesCutFromAPicture)
{
    TestApplication app;
    // A 100 x 20 strip for column cuts and a 40 x 40 square for the grid.
    CSurface wide(100, 20, graphics::PF_A8R8G8B8, 0);
    CSurface square(40, 40, graphics::PF_A8R8G8B8, 0);
    struct Case {
        const char* name;
        CSurface& surface;
        core::SettingsGroupPtr element;
        const char* expected;
    } cases[] = {
        {"no cols or rows: the whole picture", wide, Element({}), "100x20 map; time 0; 0 ms [0,0 100x20 @0,0]"},
        {"cols 0 counts as 1", wide, Element({{L"cols", L"0"}, {L"rows", L""}}),
         "100x20 map; time 0; 0 ms [0,0 100x20 @0,0]"},
        {"none keeps one frame, frame size still cut", wide,
         Element({{L"cols", L"4"}, {L"anim_type", L"none"}, {L"frame_delay", L"50"}}),
         "25x20 map; time 0; 0 ms [0,0 100x20 @0,0]"},
        {"last column in no frame", wide, Element({{L"cols", L"3"}, {L"frame_delay", L"10"}}),
         "33x20 map 0 1 2; time 30; 10 ms [0,0 33x20 @0,0]; 10 ms [33,0 33x20 @0,0]; 10 ms [66,0 33x20 @0,0]"},
        {"delays padded with the last", wide, Element({{L"cols", L"4"}, {L"frame_delay", L"40,80"}}),
         "25x20 map 0 1 2 3; time 280; 40 ms [0,0 25x20 @0,0]; 80 ms [25,0 25x20 @0,0]; "
         "80 ms [50,0 25x20 @0,0]; 80 ms [75,0 25x20 @0,0]"},
        {"empty and bad delays give 0", wide, Element({{L"cols", L"4"}, {L"frame_delay", L"40,,x,7ms"}}),
         "25x20 map 0 1 2 3; time 47; 40 ms [0,0 25x20 @0,0]; 0 ms [25,0 25x20 @0,0]; "
         "0 ms [50,0 25x20 @0,0]; 7 ms [75,0 25x20 @0,0]"},
        {"map keeps valid entries", wide,
         Element({{L"cols", L"4"}, {L"frame_map", L"0,7,1,-1"}, {L"frame_delay", L"5"}}),
         "25x20 map 0 1; time 10; 5 ms [0,0 25x20 @0,0]; 5 ms [25,0 25x20 @0,0]; "
         "5 ms [50,0 25x20 @0,0]; 5 ms [75,0 25x20 @0,0]"},
        {"backward pingpong", wide,
         Element({{L"cols", L"3"}, {L"anim_type", L"backward pingpong"}, {L"frame_delay", L"1"}}),
         "33x20 map 2 1 0 1; time 4; 1 ms [0,0 33x20 @0,0]; 1 ms [33,0 33x20 @0,0]; 1 ms [66,0 33x20 @0,0]"},
        {"pingpong of two stays", wide, Element({{L"cols", L"2"}, {L"anim_type", L"pingpong"}, {L"frame_delay", L"1"}}),
         "50x20 map 0 1; time 2; 1 ms [0,0 50x20 @0,0]; 1 ms [50,0 50x20 @0,0]"},
        {"once is exact, not reversed", wide,
         Element({{L"cols", L"2"}, {L"anim_type", L"once"}, {L"frame_map", L"1,0"}, {L"frame_delay", L"3"}}),
         "50x20 once map 1 0; time 6; 3 ms [0,0 50x20 @0,0]; 3 ms [50,0 50x20 @0,0]"},
        {"rows before columns", square, Element({{L"cols", L"2"}, {L"rows", L"2"}, {L"frame_delay", L"1,2,3,4"}}),
         "20x20 map 0 1 2 3; time 10; 1 ms [0,0 20x20 @0,0]; 2 ms [20,0 20x20 @0,0]; "
         "3 ms [0,20 20x20 @0,0]; 4 ms [20,20 20x20 @0,0]"},
    };
    // Frame width is the picture width divided by cols, dropping the remainder: 100 / 3 is 33, so
    // columns start at 0, 33 and 66 and pixel 99 is in no frame. "40,80" over four frames pads to
    // 40, 80, 80, 80, a play time of 280. "40,,x,7ms" reads 40, 0, 0 and 7, a total of 47.
    for (const Case& c : cases) {
        CAnimatedTexture texture;
        // Map "0,7,1,-1" keeps 0 and 1, a play time of 5 + 5. Backward pingpong over three frames
        // plays 2, 1, 0, 1. Grid frames go along each row first, so with 2 x 2, frame 2 starts at
        // (0, 20). anim_type none keeps the whole picture as its one frame, yet the frame size is
        // still cut to 25 x 20.
        texture.CreateFromPicture(Picture(c.surface), *c.element);
        EXPECT_EQ(Describe(texture), c.expected) << c.name;
    }
    // A cols value that is not a number throws BadCast.
    EXPECT_THROW(CAnimatedTexture().CreateFromPicture(Picture(wide), *Element({{L"cols", L"three"}})), core::BadCast);
    // Every tile made above, the Picture temporaries included, has been destroyed, so no reference
    // to either surface remains.
    EXPECT_EQ(wide.GetRefCount(), 0);
    EXPECT_EQ(square.GetRefCount(), 0);
}

TEST(AnimatedTexture, GridsOfMoreFramesThanTheLimitKeepThePictureWithOneLine)
{
    TestApplication app;
    std::vector<std::wstring> log;
    core::CLogClient::Instance().SetObserver([&](const std::wstring& channel, int level, const std::wstring& text) {
        log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
    });
    CSurface wide(100, 20, graphics::PF_A8R8G8B8, 0);
    struct Case {
        const wchar_t* cols;
        const wchar_t* rows;
        const char* expected;
    } cases[] = {
        // Their product wraps to 0 in 64 bits.
        {L"4294967296", L"4294967296", "100x20 map; time 0; 0 ms [0,0 100x20 @0,0]"},
        {L"2147483647", L"1", "100x20 map; time 0; 0 ms [0,0 100x20 @0,0]"},
        {L"65537", L"1", "100x20 map; time 0; 0 ms [0,0 100x20 @0,0]"},
        {L"257", L"256", "100x20 map; time 0; 0 ms [0,0 100x20 @0,0]"},
        {L"-1", L"4", "100x20 map; time 0; 0 ms [0,0 100x20 @0,0]"},
        {L"9223372036854775807", L"9223372036854775807", "100x20 map; time 0; 0 ms [0,0 100x20 @0,0]"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so each expects exactly its own line.
        log.clear();
        CAnimatedTexture texture;
        // Each case asks for more frames than allowed or gives a negative count. 65537 x 1 and 257
        // x 256 are refused alike, and every case keeps the picture as one frame.
        texture.CreateFromPicture(Picture(wide), *Element({{L"id", L"grid"}, {L"cols", c.cols}, {L"rows", c.rows}}));
        EXPECT_EQ(Describe(texture), c.expected) << platform::WideToUtf8(c.cols);
        // The line names the image id and the two values as written in the attributes.
        EXPECT_EQ(log,
                  std::vector<std::wstring>{L"graphics/30: Image 'grid' cannot be cut into " + std::wstring(c.cols) +
                                            L" x " + c.rows + L" frames; shown as one picture"});
    }
    // Removed before log, which the observer captures by reference, goes out of scope.
    core::CLogClient::Instance().SetObserver(nullptr);
}

TEST(AnimatedTexture, FramesCutAcrossTiles)
{
    TestApplication app;
    CSurface left(256, 20, graphics::PF_A8R8G8B8, 0), right(64, 32, graphics::PF_A8R8G8B8, 0);
    CTexture picture;
    picture.AddTile(CTextureTile(&left, 0, 0, 256, 20, 0, 0));
    // The second tile takes 44 x 20 of the 64 x 32 surface from (8, 4) and sits at x 256, so the
    // picture is 300 wide.
    picture.AddTile(CTextureTile(&right, 8, 4, 44, 20, 256, 0));
    picture.SetRect(misc::Rect<int>(0, 0, 300, 20));
    CAnimatedTexture texture;
    // Two columns of 150. Frame 1 spans picture x 150 to 300: it takes left's x 150 to 256 as a
    // 106-wide tile, and all of the second tile placed at 106 in the frame.
    texture.CreateFromPicture(picture, *Element({{L"cols", L"2"}, {L"frame_delay", L"10"}}));
    EXPECT_EQ(Describe(texture),
              "150x20 map 0 1; time 20; 10 ms [0,0 150x20 @0,0]; 10 ms [150,0 106x20 @0,0] [8,4 44x20 @106,0]");
    // left is held by the picture and by both frames (3); right is held by the picture and frame 1
    // (2).
    EXPECT_EQ(left.GetRefCount(), 3);
    EXPECT_EQ(right.GetRefCount(), 2);
    const CTextureTile* cut = texture.GetFrames()[1].Texture.GetTile(1);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetSurface(), &right);
    // Texture coordinates follow the tile's own part of the 64 x 32 surface: x 8 to 52 and y 4 to
    // 24.
    EXPECT_FLOAT_EQ(cut->U0, 8.0f / 64);
    EXPECT_FLOAT_EQ(cut->V0, 4.0f / 32);
    EXPECT_FLOAT_EQ(cut->U1, 52.0f / 64);
    EXPECT_FLOAT_EQ(cut->V1, 24.0f / 32);
    // The frame's rectangle starts at 0, 0, not at its place in the picture.
    EXPECT_EQ(texture.GetFrames()[1].Texture.GetRect(), misc::Rect<int>(0, 0, 150, 20));
}

TEST(Texture, PixelsOverTwoTiles)
{
    TestApplication app;
    CSurface left(256, 4, graphics::PF_A8R8G8B8, 0), right(64, 4, graphics::PF_A8R8G8B8, 0);
    CTexture picture;
    picture.AddTile(CTextureTile(&left, 0, 0, 256, 4, 0, 0));
    picture.AddTile(CTextureTile(&right, 0, 0, 64, 4, 256, 0));
    picture.SetRect(misc::Rect<int>(0, 0, 320, 4));
    EXPECT_EQ(picture.Pixel(10, 1), 0u);  // no pixel copies yet
    EXPECT_EQ(picture.FindPixel(10, 1), nullptr);
    // Tells whether tile i's surface has a pixel copy. Index 2 is past the two tiles and gives
    // false.
    EXPECT_FALSE(picture.RectSurfaceIsBuffer(0));
    picture.CreateBuffer();
    EXPECT_TRUE(picture.RectSurfaceIsBuffer(0));
    EXPECT_TRUE(picture.RectSurfaceIsBuffer(1));
    EXPECT_FALSE(picture.RectSurfaceIsBuffer(2));
    // Pixel values carry their index, so left's (10, 0) is 0xFF00000A; right's alpha 0x80 tells
    // the two surfaces apart.
    for (int i = 0; i < 256 * 4; ++i) left.GetBuffer()[i] = 0xFF000000u | uint32_t(i);
    for (int i = 0; i < 64 * 4; ++i) right.GetBuffer()[i] = 0x80000000u | uint32_t(i);

    struct Case {
        int x, y;
        const uint32_t* address;
    } cases[] = {
        {0, 0, &left.GetBuffer()[0]},
        {255, 3, &left.GetBuffer()[3 * 256 + 255]},
        {256, 0, &right.GetBuffer()[0]},
        {300, 2, &right.GetBuffer()[2 * 64 + 44]},
        {319, 3, &right.GetBuffer()[3 * 64 + 63]},
        {320, 0, nullptr},
        {-1, 0, nullptr},
        {10, 4, nullptr},
    };
    // (300, 2) is x 44 of right, on row 2 of 64 pixels: element 172. Points outside the 320 x 4
    // picture give null and 0.
    for (const Case& c : cases) {
        EXPECT_EQ(picture.FindPixel(c.x, c.y), c.address) << c.x << "," << c.y;
        EXPECT_EQ(picture.Pixel(c.x, c.y), c.address ? *c.address : 0u) << c.x << "," << c.y;
    }
    // The first covering tile decides: without its copy there is no pixel.
    right.DropBuffer();
    EXPECT_EQ(picture.Pixel(300, 2), 0u);
    EXPECT_EQ(picture.FindPixel(300, 2), nullptr);
    EXPECT_EQ(picture.Pixel(10, 0), 0xFF00000Au);
    picture.DropBuffer();
    EXPECT_EQ(left.GetBuffer(), nullptr);
    // GetTile and GetTileSurface give null for indexes outside 0 to 1.
    EXPECT_EQ(picture.GetTile(2), nullptr);
    EXPECT_EQ(picture.GetTile(-1), nullptr);
    EXPECT_EQ(picture.GetTileSurface(1), &right);
    EXPECT_EQ(picture.GetTileSurface(2), nullptr);
}

TEST(TextureTile, ReferenceCountsFollowCopiesAssignmentsAndDestruction)
{
    TestApplication app;
    CSurface a(32, 32, graphics::PF_A8R8G8B8, 0), b(16, 16, graphics::PF_A8R8G8B8, 0);
    {
        CTextureTile tile(&a, 8, 0, 16, 32, 0, 0);
        EXPECT_EQ(a.GetRefCount(), 1);
        // Columns 8 to 24 of 32 give u 0.25 to 0.75, and all 32 rows give v up to 1.
        EXPECT_FLOAT_EQ(tile.U0, 0.25f);
        EXPECT_FLOAT_EQ(tile.U1, 0.75f);
        EXPECT_FLOAT_EQ(tile.V1, 1.0f);
        CTextureTile copy(tile);
        EXPECT_EQ(a.GetRefCount(), 2);
        CTextureTile other(&b, 0, 0, 16, 16, 0, 0);
        // Assignment releases a and takes a reference to b.
        copy = other;
        EXPECT_EQ(a.GetRefCount(), 1);
        EXPECT_EQ(b.GetRefCount(), 2);
        // Self-assignment leaves the count unchanged.
        copy = copy;
        EXPECT_EQ(b.GetRefCount(), 2);
        copy.SetSurface(&a);
        EXPECT_EQ(a.GetRefCount(), 2);
        EXPECT_EQ(b.GetRefCount(), 1);
        // Setting the surface the tile already holds changes nothing.
        copy.SetSurface(&a);
        EXPECT_EQ(a.GetRefCount(), 2);

        CTexture texture;
        texture.AddTile(tile);
        texture.AddTile(other);
        // a is held by tile, copy and the texture's copy of tile.
        EXPECT_EQ(a.GetRefCount(), 3);
        CTexture second = texture;
        // Copying the texture copies both tiles, so b is held by other, texture and second.
        EXPECT_EQ(a.GetRefCount(), 4);
        EXPECT_EQ(b.GetRefCount(), 3);
        second = CTexture();
        EXPECT_EQ(a.GetRefCount(), 3);
        CAnimatedTexture animated;
        animated.AddFrame(texture, 0);
        CAnimatedTexture animatedCopy = animated;
        // animated holds a copy of texture's tiles and animatedCopy another. a is held by tile,
        // copy, texture and both animations; b by other, texture and both animations.
        EXPECT_EQ(a.GetRefCount(), 5);
        EXPECT_EQ(b.GetRefCount(), 4);
    }
    // Every holder was destroyed at the end of the block.
    EXPECT_EQ(a.GetRefCount(), 0);
    EXPECT_EQ(b.GetRefCount(), 0);
}

TEST(TextureTile, LeavesSurfacesAloneOnceTheApplicationIsGone)
{
    // No application exists here, so destroying the tile leaves the count alone.
    CSurface surface(8, 8, graphics::PF_A8R8G8B8, 0);
    {
        CTextureTile tile(&surface, 0, 0, 8, 8, 0, 0);
        EXPECT_EQ(surface.GetRefCount(), 1);
    }
    EXPECT_EQ(surface.GetRefCount(), 1);  // no application: the count stays
    // The first tile's reference is released by hand, so the count checked below comes from the
    // second tile alone.
    surface.Release();

    // An application that never sets a resource manager.
    struct NoManager : core::CApplicationBase {
        NoManager() { core::SetApplication(this); }
        ~NoManager() { core::SetApplication(nullptr); }
    };
    {
        NoManager app;
        {
            CTextureTile tile(&surface, 0, 0, 8, 8, 0, 0);
        }
        EXPECT_EQ(surface.GetRefCount(), 1);  // no resource manager: the count stays
    }
}
