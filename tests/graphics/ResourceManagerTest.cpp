/*
 * Exercises the resource manager by writing PNG files into a test game folder, loading them
 * through XML resource trees or direct LoadSurface calls, and then checking the surfaces, textures
 * and captured log lines that result. Surfaces are looked up by the full path of their file, so
 * the tests can show sharing, the flags a surface got, and whether a file was read at all.
 * DevicePixel reads pixels back from the device surface. Some tests drive the renderer, with a
 * scene or a new device, to show when device surfaces are created or refilled.
 */
#include <gtest/gtest.h>

#include "tests/graphics/ResourceFixture.h"

using namespace vorn;
using graphics::CSurface;
using test::DevicePixel;
using test::ResourceApp;

namespace {

// Builds an expected log line in the "core/<level>: text" form of the captured log; for example
// Line(L"x", 30) gives "core/30: x". Level 20 is the default because most resource messages here
// are logged at that level.
std::wstring Line(const std::wstring& text, int level = 20)
{
    return L"core/" + std::to_wstring(level) + L": " + text;
}

}  // namespace

TEST(ResourceManager, ImagesOfOneFileShareOneSurface)
{
    ResourceApp app;
    app.WritePng("images/a.png", 8, 4, 0xFF336699);
    // The second element spells the path with a backslash, yet both end up on one surface, so
    // paths are brought to one full-path key before lookup.
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="first" file="images/a.png"/>
        <image id="second" file="images\a.png"/>
    </Resources>)"));
    graphics::CAnimatedTexture* first = app.Resources().GetTexture(L"first");
    graphics::CAnimatedTexture* second = app.Resources().GetTexture(L"second");
    ASSERT_TRUE(first && second);
    CSurface* surface = app.Resources().GetSurface(app.Full("images/a.png"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(first->GetTexture(0)->GetTileSurface(0), surface);
    EXPECT_EQ(second->GetTexture(0)->GetTileSurface(0), surface);
    // One reference per texture that uses the surface; a third image of the same file would make
    // this 3.
    EXPECT_EQ(surface->GetRefCount(), 2);
    EXPECT_EQ(first->GetWidth(), 8);
    // The rect spans the whole file because no cols or rows split it.
    EXPECT_EQ(first->GetTexture(0)->GetRect(), (misc::Rect<int>(0, 0, 8, 4)));
    // Loaded at once: on the device, the pixel copy dropped again.
    EXPECT_TRUE(surface->IsValid());
    EXPECT_EQ(surface->GetBuffer(), nullptr);
    EXPECT_EQ(surface->GetPixelFormat(), graphics::PF_A8R8G8B8);
    EXPECT_EQ(DevicePixel(*surface, 7, 3), 0xFF336699u);
    // Each of the two image elements counts once, even though only one surface was made.
    EXPECT_EQ(app.Resources().GetLoadedCount(), 2u);
}

TEST(ResourceManager, GroupFlagsReachOnlyTheImagesDirectlyInside)
{
    ResourceApp app;
    app.WritePng("images/both.png", 64, 64, 0xFF00FF00);
    app.WritePng("images/nested.png", 64, 64, 0xFF0000FF);
    app.WritePng("images/mip.png", 64, 64, 0xFFFF0000);
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <group id="outer" flags="mipmaps load_on_demand">
            <image id="both" file="images/both.png"/>
            <group id="inner">
                <image id="nested" file="images/nested.png"/>
            </group>
        </group>
        <group id="mips" flags="mipmaps">
            <image id="mip" file="images/mip.png"/>
        </group>
    </Resources>)"));

    struct Case {
        const char* file;
        int flags;
        int mipLevels;
        bool valid;
    };
    // Flags go only to images placed directly in a flagged group. "nested" gets 0 even though it
    // sits inside "outer". The on-demand surface has no mip levels yet and is not valid until its
    // first use, and it carries FlagUnloaded meanwhile.
    const Case cases[] = {
        {"images/both.png", CSurface::FlagMipmaps | CSurface::FlagLoadOnDemand | CSurface::FlagUnloaded, 0, false},
        {"images/nested.png", 0, 0, true},
        {"images/mip.png", CSurface::FlagMipmaps, 4, true},
    };
    for (const Case& c : cases) {
        CSurface* surface = app.Resources().GetSurface(app.Full(c.file));
        ASSERT_NE(surface, nullptr) << c.file;
        EXPECT_EQ(surface->GetFlags(), c.flags) << c.file;
        EXPECT_EQ(surface->GetMipLevels(), c.mipLevels) << c.file;
        EXPECT_EQ(surface->IsValid(), c.valid) << c.file;
    }
    // The on-demand announcement is logged at level 0 and already knows the size, 64x64, without a
    // device surface.
    EXPECT_EQ(app.Count(Line(L"Load surface '" + app.Full("images/both.png") + L"' on demand, size 64x64.", 0)), 1);

    // The first draw makes the device surface and its chain.
    CSurface* both = app.Resources().GetTexture(L"both")->GetTexture(0)->GetTileSurface(0);
    // Rendering inside a scene is what makes the on-demand surface: afterwards FlagUnloaded is
    // gone, the chain has 4 levels as for mip.png, and the last texel holds the file's colour.
    ASSERT_TRUE(app.Renderer().BeginScene());
    app.Renderer().RenderTexture(app.Resources().GetTexture(L"both")->GetTexture(0), 0, 0,
                                 graphics::Color(255, 255, 255, 255));
    app.Renderer().EndScene();
    EXPECT_TRUE(both->IsValid());
    EXPECT_EQ(both->GetMipLevels(), 4);
    EXPECT_EQ(both->GetFlags(), CSurface::FlagMipmaps | CSurface::FlagLoadOnDemand);
    EXPECT_EQ(DevicePixel(*both, 63, 63), 0xFF00FF00u);
    EXPECT_EQ(app.Count(Line(L"Restoring surface \"" + app.Full("images/both.png") + L"\"", 0)), 1);
}

TEST(ResourceManager, SecondLoadWithOtherFlagsSaysSoAndShares)
{
    ResourceApp app;
    app.WritePng("images/a.png", 4, 4, 0xFF010203);
    core::CResourceManager& resources = app.Resources();
    CSurface* plain = resources.LoadSurface(L"images/a.png", false, false);
    ASSERT_NE(plain, nullptr);
    const std::wstring path = app.Full("images/a.png");

    struct Case {
        bool mipmaps, onDemand;
        const wchar_t* message;  // null: nothing said
    };
    // Each case loads the same file again with other flags. The same surface always comes back
    // with its first flags kept. A mipmaps request is reported even when load_on_demand is also
    // asked, and only one line is logged. Asking for nothing extra logs nothing.
    const Case cases[] = {
        {true, false, L"Surface '%s' was load without mipmaps first, asked to load with them next"},
        {true, true, L"Surface '%s' was load without mipmaps first, asked to load with them next"},
        {false, true, L"Surface '%s' was load without 'load_on_demand' first, asked to load with it next"},
        {false, false, nullptr},
    };
    for (const Case& c : cases) {
        // Clearing first makes each case's log hold only what this one LoadSurface call said.
        app.ClearLog();
        EXPECT_EQ(resources.LoadSurface(L"images/a.png", c.mipmaps, c.onDemand), plain);
        const std::vector<std::wstring> log = app.Log();
        if (!c.message) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        std::wstring expected = c.message;
        // The message text carries %s where the manager puts the full path, so the expected line
        // is built the same way.
        expected.replace(expected.find(L"%s"), 2, path);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], Line(expected));
    }
}

TEST(ResourceManager, TwoFileChildrenMakeOnePicture)
{
    ResourceApp app;
    app.WritePng("images/left.png", 256, 16, 0xFF111111);
    app.WritePng("images/right.png", 40, 20, 0xFF222222);
    // Each file child adds tiles to one picture. The rect picks a region of the file and
    // src_offset places it in the picture. A missing file is logged and dropped without failing
    // the image.
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="wide">
            <file path="images/left.png"/>
            <file path="images/right.png" rect="8 4 24 12" src_offset="256 0"/>
            <file path="images/missing.png"/>
        </image>
    </Resources>)"));
    const graphics::CTexture* picture = app.Resources().GetTexture(L"wide")->GetTexture(0);
    ASSERT_NE(picture, nullptr);
    // Width is 256 from left.png plus 24 from right.png's rect placed at x 256. Height stays 16
    // from the first file, because the second tile is only 12 high at y 0.
    EXPECT_EQ(picture->GetRect(), (misc::Rect<int>(0, 0, 256 + 24, 16)));
    ASSERT_EQ(picture->EnumTiles(), 2u);
    const graphics::CTextureTile* second = picture->GetTile(1);
    EXPECT_EQ(second->GetSourceRect(), (misc::Rect<int>(8, 4, 24, 12)));
    EXPECT_EQ(second->GetDestRect(), (misc::Rect<int>(256, 0, 24, 12)));
    // Texture coordinates are relative to right.png's 40x20 size. U0 is 8/40 = 0.2, and V1 is the
    // rect's bottom, 4 + 12 = 16, over 20, which gives 0.8.
    EXPECT_FLOAT_EQ(second->U0, 8.0f / 40);
    EXPECT_FLOAT_EQ(second->V1, 16.0f / 20);
    EXPECT_EQ(app.Count(Line(L"Cannot load surface '" + app.Full("images/missing.png") + L"'", 30)), 1);
}

TEST(ResourceManager, DuplicatesAreCountedSaidAndSkipped)
{
    ResourceApp app;
    app.WritePng("images/a.png", 4, 4, 0xFF0000AA);
    app.WritePng("images/b.png", 6, 6, 0xFF0000BB);
    // Starting from 0 makes the expected count depend on these four elements only.
    app.Resources().SetLoadedCount(0);
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="pic" file="images/a.png"/>
        <image id="pic" file="images/b.png"/>
        <image file="images/b.png"/>
        <sprite id="other"/>
    </Resources>)"));
    // Four elements give a count of 2, while b.png is never read by either the duplicate or the
    // image without an id.
    EXPECT_EQ(app.Resources().GetLoadedCount(), 2u);
    EXPECT_EQ(app.Count(Line(L"Texture \"pic\" already loaded.")), 1);
    // The first "pic" wins: width 4 comes from a.png, not 6 from b.png.
    EXPECT_EQ(app.Resources().GetTexture(L"pic")->GetWidth(), 4);
    // The duplicate's file was never read.
    EXPECT_EQ(app.Resources().GetSurface(app.Full("images/b.png")), nullptr);
}

TEST(ResourceManager, FaultyElementsAreSaidAndSkipped)
{
    ResourceApp app;
    app.WritePng("images/a.png", 8, 8, 0xFF0000AA);
    // A file that exists but holds text, so decoding fails rather than opening.
    app.Game().Write("images/broken.png", "not a picture");
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="missing" file="images/none.png"/>
        <image id="broken" file="images/broken.png"/>
        <image id="cols" file="images/a.png" cols="two"/>
        <image id="rows" file="images/a.png" rows="1.5"/>
        <image id="huge" file="images/a.png" cols="1e300"/>
        <image id="fine" file="images/a.png" cols="2"/>
    </Resources>)"));
    // The missing file, the undecodable file, and any cols or rows that are not a whole number in
    // range each make the image skipped, with no texture left under its id.
    for (const wchar_t* id : {L"missing", L"broken", L"cols", L"rows", L"huge"})
        EXPECT_EQ(app.Resources().GetTexture(id), nullptr) << id;
    ASSERT_NE(app.Resources().GetTexture(L"fine"), nullptr);
    // cols="2" splits the 8x8 picture into two frames.
    EXPECT_EQ(app.Resources().GetTexture(L"fine")->EnumFrames(), 2u);
    EXPECT_EQ(app.Count(Line(L"Cannot load surface '" + app.Full("images/none.png") + L"'", 30)), 1);
    EXPECT_EQ(app.Count(Line(L"Cannot load surface '" + app.Full("images/broken.png") + L"'", 30)), 1);
    // The line names the attribute, its text and what is wrong with it.
    for (const wchar_t* line : {L"Image \"cols\" skipped: image \"cols\": \"cols\" = \"two\" is not a number",
                                L"Image \"rows\" skipped: image \"rows\": \"rows\" = \"1.5\" is not written as a whole "
                                L"number",
                                L"Image \"huge\" skipped: image \"huge\": \"cols\" = \"1e300\" is above "
                                L"9.22337e+18"})
        EXPECT_EQ(app.Count(Line(line, 30)), 1) << line;
}

TEST(ResourceManager, SkippedImagesLeaveNoSurfaceOfTheirOwnRegistered)
{
    struct Case {
        const char* element;
        std::vector<const char*> gone;  // files of the skipped image no longer registered
        std::vector<const char*> kept;  // files others use, still registered
        const wchar_t* fault;           // the bad number and what is wrong with it
    };
    // Each case names the files a skipped image leaves unregistered, the files another image still
    // holds, and the fault expected in the log. shared.png is used by "user" before the bad
    // element, so it must survive the skip. own.png is used again by "after".
    const Case cases[] = {
        {R"(<image id="bad" file="images/own.png" cols="x"/>)",
         {"images/own.png"},
         {},
         L"\"cols\" = \"x\" is not a number"},
        {R"(<image id="bad" rows="two"><file path="images/left.png"/><file path="images/right.png"/></image>)",
         {"images/left.png", "images/right.png"},
         {},
         L"\"rows\" = \"two\" is not a number"},
        {R"(<image id="bad" rows="1.5"><file path="images/shared.png"/><file path="images/own.png"/></image>)",
         {"images/own.png"},
         {"images/shared.png"},
         L"\"rows\" = \"1.5\" is not written as a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // A fresh application per case keeps registrations and log lines from one case out of the
        // next.
        ResourceApp app;
        for (const char* file : {"images/own.png", "images/left.png", "images/right.png", "images/shared.png"})
            app.WritePng(file, 8, 8, 0xFF0000AA);
        app.Resources().LoadResources(
            app.Load(std::string(R"(<Resources><image id="user" file="images/shared.png"/>)") + c.element +
                     R"(<image id="after" file="images/own.png"/></Resources>)"));
        EXPECT_EQ(app.Count(Line(L"Image \"bad\" skipped: image \"bad\": " + std::wstring(c.fault), 30)), 1);
        EXPECT_EQ(app.Resources().GetTexture(L"bad"), nullptr);
        for (const char* file : c.kept) EXPECT_NE(app.Resources().GetSurface(app.Full(file)), nullptr) << file;
        // Loading goes on: a later image of the same file loads it afresh.
        ASSERT_NE(app.Resources().GetTexture(L"after"), nullptr);
        // A texel of own.png's 8x8 picture, read from the "after" texture to show its surface was
        // loaded and filled.
        EXPECT_EQ(DevicePixel(*app.Resources().GetTexture(L"after")->GetTexture(0)->GetTileSurface(0), 7, 7),
                  0xFF0000AAu);
        // Once "after" is gone, own.png has no user left, so the collection must find it. left.png
        // and right.png were already unregistered when the bad image was skipped.
        app.Resources().RemoveTexture(L"after");
        app.ClearLog();
        // Nothing of the skipped image is left for a collection to find.
        app.Resources().CollectUnusedResources();
        for (const char* file : c.gone) {
            EXPECT_EQ(app.Resources().GetSurface(app.Full(file)), nullptr) << file;
            // Only own.png, which "after" registered again, is collected and logged. The skipped
            // image's own files log nothing because there is nothing left to collect.
            const bool laterUser = std::string(file) == "images/own.png";
            EXPECT_EQ(app.Count(Line(L"Collecting unused surface \"" + app.Full(file) + L"\"", 0)), laterUser ? 1 : 0)
                << file;
        }
    }
}

TEST(ResourceManager, LostSurfacesComeBackWithTheirPixels)
{
    ResourceApp app;
    app.WritePng("images/file.png", 32, 32, 0xFF405060);
    app.WritePng("images/later.png", 16, 16, 0xFF708090);
    core::CResourceManager& resources = app.Resources();
    // One surface with mipmaps loaded at once, and one deferred until first use.
    CSurface* fromFile = resources.LoadSurface(L"images/file.png", true, false);
    CSurface* onDemand = resources.LoadSurface(L"images/later.png", false, true);
    ASSERT_TRUE(fromFile && onDemand);
    // A surface that keeps its pixel copy is refilled from it, not from a file.
    fromFile->CreateBuffer();
    std::fill(fromFile->GetBuffer(), fromFile->GetBuffer() + 32 * 32, 0xFFABCDEFu);
    fromFile->CommitBits();

    // A new device: every device surface goes and comes back.
    ASSERT_TRUE(app.Renderer().InitDDraw(false));
    EXPECT_TRUE(fromFile->IsValid());
    EXPECT_EQ(DevicePixel(*fromFile, 31, 31), 0xFFABCDEFu);
    EXPECT_FALSE(onDemand->IsValid());  // still waiting for its first use
    // Without the pixel copy, the next device rebuild reads the file again. This shows the file
    // colour returns and the 32x32 chain is rebuilt with its 4 levels.
    fromFile->DropBuffer();
    ASSERT_TRUE(app.Renderer().InitDDraw(false));
    EXPECT_EQ(DevicePixel(*fromFile, 0, 0), 0xFF405060u);
    EXPECT_EQ(fromFile->GetMipLevels(), 4);
}

TEST(ResourceManager, SurfacesLoadedOneAfterAnotherGetTheirOwnPixelsAndChains)
{
    ResourceApp app;
    // Columns alternate black and blue: every reduced level is half blue.
    std::vector<uint32_t> stripes(64 * 64);
    // The index is row-major over an even width of 64, so i % 2 equals the column's parity: odd
    // columns are blue and even columns are black.
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = i % 2 ? 0xFF0000FFu : 0xFF000000u;
    app.Game().Write("images/stripes.png", test::EncodePngArgb(64, 64, stripes));
    app.WritePng("images/small.png", 8, 4, 0xFF102030);
    app.WritePng("images/wide.png", 40, 2, 0xFF405060);
    core::CResourceManager& resources = app.Resources();

    CSurface* striped = resources.LoadSurface(L"images/stripes.png", true, false);
    ASSERT_NE(striped, nullptr);
    // The pixel copy is dropped after upload, as for images loaded at once.
    EXPECT_EQ(striped->GetBuffer(), nullptr);
    // Column 1 is odd, so it is blue at full level.
    EXPECT_EQ(DevicePixel(*striped, 1, 63), 0xFF0000FFu);
    platform::gfx::DeviceSurfacePtr level = striped->GetDDSurface();
    // Walks the attached mip levels 32, 16 and 8 below the 64 top level. Each averages black and
    // blue pairs, so every texel is 0x7F blue; both corners are checked.
    for (int side = 32; side >= 8; side /= 2) {
        platform::gfx::DeviceSurfacePtr next;
        ASSERT_TRUE(platform::gfx::Succeeded(level->GetAttachedSurface(
            platform::gfx::SurfaceCaps{platform::gfx::DDSCAPS_TEXTURE | platform::gfx::DDSCAPS_MIPMAP, 0}, next)))
            << side;
        std::vector<uint32_t> pixels(size_t(side) * side);
        graphics::ReadPixels(next, graphics::PF_A8R8G8B8, pixels.data(), side, side);
        EXPECT_EQ(pixels.front(), 0xFF00007Fu) << side;
        EXPECT_EQ(pixels.back(), 0xFF00007Fu) << side;
        level = next;
    }

    // Later pictures, smaller or of another shape, carry nothing of the earlier ones.
    struct Case {
        const char* file;
        int width, height;
        uint32_t colour;
    } const cases[] = {{"images/small.png", 8, 4, 0xFF102030u}, {"images/wide.png", 40, 2, 0xFF405060u}};
    // Loaded after the 64x64 striped surface, each smaller or oddly shaped picture is checked
    // texel by texel, so any leftover stripe or mip data would fail a pixel.
    for (const Case& c : cases) {
        CSurface* surface = resources.LoadSurface(platform::Utf8ToWide(c.file), false, false);
        ASSERT_NE(surface, nullptr) << c.file;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) ASSERT_EQ(DevicePixel(*surface, x, y), c.colour) << c.file;
    }
}

