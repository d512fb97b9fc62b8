/*
 * Tests how the resource manager keeps track of surfaces: the reference counts that textures put
 * on shared surfaces, collection of unused surfaces with one log line for each surface freed,
 * lookup and removal by record or by device surface, loading and unloading of on-demand groups in
 * bulk, surface and texture copies, and that lookups of unknown names leave the string pool as it
 * was. Each test builds its own ResourceApp, writes one-colour PNGs under its game folder and
 * loads a resources XML. It then checks the result both through the manager and through the
 * captured log, whose lines have the form "channel/level: text".
 */
#include <gtest/gtest.h>

#include "core/StringIdPool.h"
#include "tests/graphics/ResourceFixture.h"

using namespace vorn;
using graphics::CAnimatedTexture;
using graphics::CSurface;
using test::DevicePixel;
using test::ResourceApp;

namespace {

// Builds the exact line logged when a collection frees the surface of one file. The manager keys
// surfaces by full path, so the line carries the path from Full and not the relative name used in
// the XML.
std::wstring Collecting(const ResourceApp& app, const std::string& file)
{
    return L"core/0: Collecting unused surface \"" + app.Full(file) + L"\"";
}

// Counts collection lines for any file, so a test can show that nothing beyond the files it names
// was freed.
int Collected(const ResourceApp& app)
{
    int n = 0;
    for (const std::wstring& line : app.Log()) n += line.find(L"Collecting unused surface") != std::wstring::npos;
    return n;
}

}  // namespace

TEST(ResourceManagerCollect, RemovingOneOfTwoTexturesOfOneFileKeepsTheSurface)
{
    ResourceApp app;
    app.WritePng("images/a.png", 8, 8, 0xFF336699);
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="first" file="images/a.png"/>
        <image id="second" file="images/a.png" cols="2"/>
    </Resources>)"));
    // Looked up by full path, the key the manager stores, although the XML names the file relative
    // to the game folder.
    CSurface* surface = app.Resources().GetSurface(app.Full("images/a.png"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetRefCount(), 3);  // one tile of "first", two frames of "second"

    app.Resources().RemoveTexture(L"first");
    EXPECT_EQ(app.Resources().GetTexture(L"first"), nullptr);
    EXPECT_EQ(surface->GetRefCount(), 2);
    // Cleared just before collecting, so Collected counts only the lines of this one collection.
    app.ClearLog();
    app.Resources().CollectUnusedResources();
    EXPECT_EQ(app.Resources().GetSurface(app.Full("images/a.png")), surface);
    // Reading back the last pixel shows that the device surface and its pixels survived, not only
    // the record.
    EXPECT_EQ(DevicePixel(*surface, 7, 7), 0xFF336699u);
    EXPECT_EQ(Collected(app), 0);

    // This time removal is by texture pointer rather than by id. No texture refers to the surface
    // afterwards, so the next collection frees it and logs exactly once.
    app.Resources().RemoveTexture(app.Resources().GetTexture(L"second"));
    EXPECT_EQ(app.Resources().GetTexture(L"second"), nullptr);
    app.Resources().CollectUnusedResources();
    EXPECT_EQ(app.Resources().GetSurface(app.Full("images/a.png")), nullptr);
    EXPECT_EQ(app.Count(Collecting(app, "images/a.png")), 1);
}

TEST(ResourceManagerCollect, OneLinePerFreedSurface)
{
    ResourceApp app;
    for (const char* name :
         {"images/shared.png", "images/left.png", "images/right.png", "images/kept.png", "images/alone.png"})
        app.WritePng(name, 4, 4, 0xFF000000);
    // "wide" joins three files side by side through src_offset. "other" shares shared.png with it,
    // and "kept" alone uses kept.png.
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="wide">
            <file path="images/left.png"/>
            <file path="images/right.png" src_offset="4 0"/>
            <file path="images/shared.png" src_offset="8 0"/>
        </image>
        <image id="other" file="images/shared.png"/>
        <image id="kept" file="images/kept.png"/>
    </Resources>)"));
    // A surface loaded for nobody, and a copy nobody took, go as well; the copy silently.
    ASSERT_NE(app.Resources().LoadSurface(L"images/kept.png", false, false), nullptr);
    // alone.png is named by no texture, so nothing keeps it once the collection runs.
    ASSERT_NE(app.Resources().LoadSurface(L"images/alone.png", false, false), nullptr);
    // Taking this copy must add no reference to left.png, or left.png would outlive the collection
    // below.
    ASSERT_NE(app.Resources().CreateSurfaceCopy(app.Resources().GetSurface(app.Full("images/left.png"))), nullptr);

    app.Resources().RemoveTexture(L"wide");
    app.ClearLog();
    // Removing "wide" leaves left.png and right.png without users. shared.png is still held by
    // "other" and kept.png by "kept", and alone.png never had a user, so 3 lines are expected:
    // left, right and alone.
    app.Resources().CollectUnusedResources();
    EXPECT_EQ(app.Count(Collecting(app, "images/left.png")), 1);
    EXPECT_EQ(app.Count(Collecting(app, "images/right.png")), 1);
    EXPECT_EQ(app.Count(Collecting(app, "images/alone.png")), 1);
    EXPECT_EQ(Collected(app), 3);
    EXPECT_NE(app.Resources().GetSurface(app.Full("images/shared.png")), nullptr);
    EXPECT_NE(app.Resources().GetSurface(app.Full("images/kept.png")), nullptr);

    // Nothing more to free: a second collection says nothing.
    app.ClearLog();
    app.Resources().CollectUnusedResources();
    EXPECT_EQ(Collected(app), 0);
}

TEST(ResourceManagerCollect, RemoveBySurfaceFindsThatVeryRecord)
{
    ResourceApp app;
    app.WritePng("images/a.png", 8, 8, 0xFF0000AA);
    app.WritePng("images/b.png", 8, 8, 0xFF0000BB);
    core::CResourceManager& resources = app.Resources();
    // With the last argument true, a surface gets no device surface until it is needed, as the
    // IsValid check below shows.
    CSurface* a = resources.LoadSurface(L"images/a.png", false, true);
    CSurface* b = resources.LoadSurface(L"images/b.png", false, true);
    ASSERT_TRUE(a && b);
    // Neither has a device surface yet: comparing those would take "a" for "b".
    ASSERT_FALSE(a->IsValid() || b->IsValid());
    // Removal by pointer must pick the record of "b" by identity. "a" stays registered and,
    // because removal loads nothing, still has no device surface.
    resources.RemoveSurface(b);
    EXPECT_EQ(resources.GetSurface(app.Full("images/a.png")), a);
    EXPECT_EQ(resources.GetSurface(app.Full("images/b.png")), nullptr);
    EXPECT_FALSE(a->IsValid());

    resources.RemoveSurface(app.Full("images/a.png"));
    EXPECT_EQ(resources.GetSurface(app.Full("images/a.png")), nullptr);
}

TEST(ResourceManagerCollect, OnDemandSurfacesLoadAndUnloadInBulk)
{
    ResourceApp app;
    app.WritePng("images/a.png", 8, 8, 0xFF0000AA);
    app.WritePng("images/b.png", 8, 8, 0xFF0000BB);
    app.WritePng("images/c.png", 8, 8, 0xFF0000CC);
    app.WritePng("images/now.png", 8, 8, 0xFF0000DD);
    // The "scene" group is flagged load_on_demand and holds "a" and the strip over b.png and
    // c.png. "now" sits in a nested group without the flag. c.png is also named by "later" in a
    // second on-demand group.
    const core::SettingsGroupPtr root = app.Load(R"(<Resources>
        <group id="scene" flags="load_on_demand">
            <image id="a" file="images/a.png"/>
            <image id="strip">
                <file path="images/b.png"/>
                <file path="images/c.png" src_offset="8 0"/>
            </image>
            <group id="inner"><image id="now" file="images/now.png"/></group>
        </group>
        <group id="other" flags="load_on_demand"><image id="later" file="images/c.png"/></group>
    </Resources>)");
    core::CResourceManager& resources = app.Resources();
    resources.LoadResources(root);
    struct Case {
        const char* file;
        uint32_t colour;
        bool onDemand;
    };
    const Case cases[] = {{"images/a.png", 0xFF0000AA, true},
                          {"images/b.png", 0xFF0000BB, true},
                          {"images/c.png", 0xFF0000CC, true},
                          {"images/now.png", 0xFF0000DD, false}};
    // Before any bulk load, only the surfaces under on-demand groups lack a device surface, and
    // now.png, loaded at once, has one.
    for (const Case& c : cases) EXPECT_EQ(resources.GetSurface(app.Full(c.file))->IsValid(), !c.onDemand) << c.file;

    // Loading the "scene" group also brings in the device surface of c.png, which "later" in the
    // "other" group shares.
    resources.LoadOnDemandSurfaces(root->GetChildByAttribute(L"group", L"id", L"scene"));
    for (const Case& c : cases) {
        CSurface* surface = resources.GetSurface(app.Full(c.file));
        EXPECT_TRUE(surface->IsValid()) << c.file;
        // FlagUnloaded marks a surface whose device surface was dropped by an unload, and it must
        // be clear once the surface is loaded again.
        EXPECT_EQ(surface->GetFlags() & CSurface::FlagUnloaded, 0) << c.file;
        EXPECT_EQ(DevicePixel(*surface, 7, 7), c.colour) << c.file;
    }

    // The bulk unload drops the device surfaces of on-demand surfaces only and sets FlagUnloaded
    // on them. now.png stays loaded with the flag clear.
    resources.UnloadAllOnDemandSurfaces();
    for (const Case& c : cases) {
        CSurface* surface = resources.GetSurface(app.Full(c.file));
        EXPECT_EQ(surface->IsValid(), !c.onDemand) << c.file;
        EXPECT_EQ(surface->GetFlags() & CSurface::FlagUnloaded, c.onDemand ? CSurface::FlagUnloaded : 0) << c.file;
    }
    // And they come back on first use.
    EXPECT_EQ(DevicePixel(*resources.GetSurface(app.Full("images/b.png")), 0, 0), 0xFF0000BBu);
}

TEST(ResourceManagerCollect, SurfacePathOfRegisteredSurfacesAndCopies)
{
    ResourceApp app;
    app.WritePng("images/a.png", 16, 8, 0xFF102030);
    app.WritePng("images/b.png", 8, 8, 0xFF405060);
    core::CResourceManager& resources = app.Resources();
    CSurface* a = resources.LoadSurface(L"images/a.png", false, false);
    CSurface* b = resources.LoadSurface(L"images/b.png", false, true);
    ASSERT_TRUE(a && b);

    // With no size given, the copy takes the full 16x8 of "a" and is a different object.
    CSurface* copy = resources.CreateSurfaceCopy(a);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->GetWidth(), 16);
    EXPECT_EQ(DevicePixel(*copy, 15, 7), 0xFF102030u);
    // The 4x2 request gives a surface of that size. With a one-colour source, the pixel check
    // shows the content but not how it was fitted.
    CSurface* small = resources.CreateSurfaceCopy(a, 4, 2);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetWidth(), 4);
    EXPECT_EQ(small->GetHeight(), 2);
    EXPECT_EQ(DevicePixel(*small, 3, 1), 0xFF102030u);
    // A null source gives a null copy.
    EXPECT_EQ(resources.CreateSurfaceCopy(nullptr), nullptr);

    // Registered surfaces map back to their full paths. Copies are never registered, so they get
    // an empty string, and so does null.
    EXPECT_EQ(resources.GetSurfacePath(a), app.Full("images/a.png"));
    EXPECT_EQ(resources.GetSurfacePath(b), app.Full("images/b.png"));
    EXPECT_EQ(resources.GetSurfacePath(copy), L"");
    EXPECT_EQ(resources.GetSurfacePath(small), L"");
    EXPECT_EQ(resources.GetSurfacePath(nullptr), L"");
    // Surfaces are compared by device surface: the on-demand one was loaded for it.
    EXPECT_TRUE(b->IsValid());
    EXPECT_EQ(DevicePixel(*b, 7, 7), 0xFF405060u);
    // Exactly one restore line is logged. The read-back above found the device surface already
    // made and restored nothing further.
    EXPECT_EQ(app.Count(L"core/0: Restoring surface \"" + app.Full("images/b.png") + L"\""), 1);
}

TEST(ResourceManagerCollect, PathAndRemovalFindTheEntryByItsDeviceSurface)
{
    ResourceApp app;
    app.WritePng("images/a.png", 8, 8, 0xFF0000AA);
    app.WritePng("images/b.png", 8, 8, 0xFF0000BB);
    core::CResourceManager& resources = app.Resources();
    CSurface* a = resources.LoadSurface(L"images/a.png", false, false);
    CSurface* b = resources.LoadSurface(L"images/b.png", false, true);
    ASSERT_TRUE(a && b);
    // A record without a device surface has no path, and every surface it was
    // compared with was loaded for the comparison ("b" had not been drawn yet).
    CSurface sharing(8, 8, graphics::PF_A8R8G8B8, 0);
    ASSERT_FALSE(b->IsValid());
    // The path is empty even though the search made "b" valid on the way.
    EXPECT_EQ(resources.GetSurfacePath(&sharing), L"");
    EXPECT_TRUE(b->IsValid());
    // A record of its own on the device surface of "b" is found under the path of "b".
    sharing.SetDeviceSurface(b->GetDDSurface(), 0);
    EXPECT_EQ(resources.GetSurfacePath(&sharing), app.Full("images/b.png"));

    // Removal loads nothing: a record without a device surface matches only itself.
    CSurface empty(8, 8, graphics::PF_A8R8G8B8, 0);
    resources.RemoveSurface(&empty);
    EXPECT_EQ(resources.GetSurface(app.Full("images/a.png")), a);
    // Removing by the sharing record removes the entry of "b", because the two share a device
    // surface. "a" is left in place.
    resources.RemoveSurface(&sharing);
    EXPECT_EQ(resources.GetSurface(app.Full("images/b.png")), nullptr);
    EXPECT_EQ(resources.GetSurface(app.Full("images/a.png")), a);
    sharing.ReleaseDeviceSurface();
}

TEST(ResourceManagerCollect, TextureCopiesDrawFromFreshSurfaces)
{
    ResourceApp app;
    app.WritePng("images/strip.png", 16, 8, 0xFF778899);
    app.WritePng("images/other.png", 8, 8, 0xFF112233);
    // "gem" cuts two columns across the strip and the second file; with frame_delay 50, its two
    // frames give AnimTime 2 × 50 = 100.
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="gem" cols="2" frame_delay="50">
            <file path="images/strip.png"/>
            <file path="images/other.png" src_offset="0 8"/>
        </image>
    </Resources>)"));
    core::CResourceManager& resources = app.Resources();
    const CAnimatedTexture* source = resources.GetTexture(L"gem");
    ASSERT_NE(source, nullptr);
    CSurface* strip = resources.GetSurface(app.Full("images/strip.png"));
    CSurface* other = resources.GetSurface(app.Full("images/other.png"));
    // Counted before copying, to show below that the copy takes no references on the originals.
    const int stripRefs = strip->GetRefCount(), otherRefs = other->GetRefCount();

    CAnimatedTexture copy;
    ASSERT_TRUE(resources.CreateTextureCopy(source, &copy));
    ASSERT_EQ(copy.EnumFrames(), 2u);
    EXPECT_EQ(copy.GetFrameMap(), source->GetFrameMap());
    EXPECT_FLOAT_EQ(copy.AnimTime, 100.0f);
    EXPECT_EQ(copy.GetWidth(), source->GetWidth());
    // One copy per distinct surface, shared by every tile that used it.
    std::map<CSurface*, CSurface*> seen;
    for (size_t f = 0; f < 2; ++f) {
        const graphics::CTexture& frame = copy.GetFrames()[f].Texture;
        const graphics::CTexture& original = source->GetFrames()[f].Texture;
        ASSERT_EQ(frame.EnumTiles(), original.EnumTiles());
        for (unsigned t = 0; t < frame.EnumTiles(); ++t) {
            CSurface* fresh = frame.GetTileSurface(t);
            CSurface* old = original.GetTileSurface(t);
            EXPECT_NE(fresh, old);
            EXPECT_TRUE(seen.emplace(old, fresh).first->second == fresh);
            EXPECT_EQ(fresh->GetWidth(), old->GetWidth());
            // Fresh surfaces are not registered, so they have no path.
            EXPECT_EQ(resources.GetSurfacePath(fresh), L"");
        }
    }
    // There are two distinct originals, the strip and the other file, and so exactly two fresh
    // surfaces.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(DevicePixel(*seen[strip], 15, 7), 0xFF778899u);
    // The strip copy carries two references, held through the copy's tiles, while the originals
    // keep the counts they had before.
    EXPECT_EQ(seen[strip]->GetRefCount(), 2);
    EXPECT_EQ(strip->GetRefCount(), stripRefs);
    EXPECT_EQ(other->GetRefCount(), otherRefs);

    // The copies outlive a collection while the copy refers to them.
    resources.CollectUnusedResources();
    // The copy of other.png still holds its pixels after the collection.
    EXPECT_EQ(DevicePixel(*seen[other], 0, 0), 0xFF112233u);
}

TEST(ResourceManagerCollect, FailedTextureCopyLeavesTheTargetAlone)
{
    ResourceApp app;
    app.WritePng("images/a.png", 8, 8, 0xFF000001);
    app.WritePng("images/b.png", 4, 4, 0xFF000002);
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="a" file="images/a.png"/>
        <image id="b" file="images/b.png"/>
    </Resources>)"));
    core::CResourceManager& resources = app.Resources();
    // A by-value copy of texture "b": 4 wide, with its tile on b.png.
    CAnimatedTexture target = *resources.GetTexture(L"b");
    CSurface* b = resources.GetSurface(app.Full("images/b.png"));

    // With the device lost, both copy calls must fail, and the target must keep the width and tile
    // surface of "b".
    app.Renderer().GetGraphicsDevice()->LoseDevice();
    EXPECT_FALSE(resources.CreateTextureCopy(resources.GetTexture(L"a"), &target));
    EXPECT_EQ(resources.CreateSurfaceCopy(b), nullptr);
    EXPECT_EQ(target.GetWidth(), 4);
    EXPECT_EQ(target.GetFrames()[0].Texture.GetTileSurface(0), b);
    app.Renderer().GetGraphicsDevice()->RestoreDevice();
}

TEST(ResourceManagerCollect, LookupsLeaveTheStringPoolAlone)
{
    ResourceApp app;
    app.WritePng("images/a.png", 4, 4, 0xFF000001);
    app.Resources().LoadResources(app.Load(R"(<Resources><image id="a" file="images/a.png"/></Resources>)"));
    // Taken after loading "a", so whatever that load interned is excluded.
    const size_t before = StringIdPool::Instance().Size();
    for (int i = 0; i < 50; ++i) {
        const std::wstring name = L"never-loaded-" + std::to_wstring(i);
        EXPECT_EQ(app.Resources().GetTexture(name), nullptr);
        EXPECT_EQ(app.Resources().GetSurface(name), nullptr);
        // Removing unknown names does nothing and must not intern them either.
        app.Resources().RemoveTexture(name);
        app.Resources().RemoveSurface(name);
    }
    // The real entry is still found after all the misses.
    EXPECT_NE(app.Resources().GetTexture(L"a"), nullptr);
    EXPECT_EQ(StringIdPool::Instance().Size(), before);
}
