/*
 * Checks the clip library singleton: how it gathers the files under clips/ into one "Clips"
 * settings tree placed by an optional groups file, how CClip loads, nests and copies clips by id
 * through it, which elements become objects, what it logs for skipped files, unknown ids, bad
 * numbers and runaway nesting, and how Reload treats live clips. Each test writes files through
 * app.WriteClip, then reads the tree through Describe, the log through LogOf, or the loaded
 * objects. The library loads on first use; tests that rewrite a file mid-test call Unload so the
 * next load reads it.
 */
#include <gtest/gtest.h>

#include "anim/Clip.h"
#include "anim/ClipLibrary.h"
#include "anim/ClipViewObject.h"
#include "anim/ImageObject.h"
#include "core/ApplicationInstance.h"
#include "core/Settings.h"
#include "tests/anim/ClipFixture.h"

using namespace vorn;
using misc::anim::CClip;
using misc::anim::CClipObject;
using misc::anim::CClipViewObject;
using misc::anim::CImageObject;
using test::ClipTest;

namespace {

class ClipLibraryTest : public ClipTest {
protected:
    // Two clip files: key "a" is the door, key "b" the lamp.
    void WriteDoorAndLamp()
    {
        // The door has one image with an empty i_id and vis="true"; the lamp is 5 by 5 with no
        // elements. A groups file refers to these by file key, not by id.
        app.WriteClip("a", R"(<Clip id="door" x="0" y="0" w="10" h="20"><image i_id="" vis="true"/></Clip>)");
        app.WriteClip("b", R"(<Clip id="lamp" w="5" h="5"/>)");
    }
    std::wstring Tree() { return Describe(*Library().GetClipsInfo().GetChild(L"Clips")); }
};

}  // namespace

// The group keeps its own attributes and holds the clip of key "b", but the entry's x="9" never
// reaches the tree, where the clip's own file attributes show. The door, placed by no group,
// follows at top level.
TEST_F(ClipLibraryTest, GroupsPlaceClipsAndTheOthersFollowAtTopLevelByKey)
{
    WriteDoorAndLamp();
    app.WriteClip("groups",
                  R"(<Groups any="1"><group name="lights" open="true"><Clip guid="b" x="9"/></group></Groups>)");
    EXPECT_EQ(Tree(),
              L"Clips()[group(name=lights,open=true)[Clip(id=lamp,w=5,h=5)]]"
              L"[Clip(id=door,x=0,y=0,w=10,h=20)[image(i_id=,vis=true)]]");
    EXPECT_TRUE(LogOf(L"misc").empty()) << "groups.xml is no clip, and that needs no word";
}

// Key "a" is placed both in group g and at top level, so the door appears twice and the unplaced
// lamp follows. FindClip returns the first placement, the one inside the group.
TEST_F(ClipLibraryTest, ClipNamedTwiceIsPlacedTwiceAndTheFirstIsFound)
{
    WriteDoorAndLamp();
    app.WriteClip("groups", R"(<Groups><group name="g"><Clip guid="a"/></group><Clip guid="a"/></Groups>)");
    EXPECT_EQ(Tree(),
              L"Clips()[group(name=g)[Clip(id=door,x=0,y=0,w=10,h=20)[image(i_id=,vis=true)]]]"
              L"[Clip(id=door,x=0,y=0,w=10,h=20)[image(i_id=,vis=true)]][Clip(id=lamp,w=5,h=5)]");
    const core::SettingsGroupPtr door = Library().FindClip("door");
    ASSERT_NE(door->GetParent(), nullptr);
    EXPECT_EQ(door->GetParent()->GetId(), L"group");
}

// The folder element hides the lamp it holds, which then does not fall back to top level either; a
// guid with no file and a Clip without a guid add nothing.
TEST_F(ClipLibraryTest, ClipInsideAnIgnoredElementIsHiddenCompletely)
{
    WriteDoorAndLamp();
    app.WriteClip("groups", R"(<Groups><folder><Clip guid="b"/></folder><Clip guid="nokey"/><Clip/></Groups>)");
    EXPECT_EQ(Tree(), L"Clips()[Clip(id=door,x=0,y=0,w=10,h=20)[image(i_id=,vis=true)]]");
    EXPECT_EQ(Library().FindClip("lamp"), core::CSettingsGroup::Empty());
}

// With no groups file every clip sits at top level in key order; the file with an upper-case name
// and extension is still read and sorts first.
TEST_F(ClipLibraryTest, WithoutGroupsFileEveryClipIsAtTopLevelInKeyOrderWhateverTheExtensionsCase)
{
    app.WriteClip("b", R"(<Clip id="lamp"/>)");
    app.WriteFile("clips/A.XML", "<?xml version=\"1.0\"?>\n<Clip id=\"door\"/>");
    app.WriteClip("c", R"(<Clip id="fan"/>)");
    EXPECT_EQ(Tree(), L"Clips()[Clip(id=door)][Clip(id=lamp)][Clip(id=fan)]");
}

// Each skipped file gets one warning with its name and reason, in file-name order, while the
// groups file is passed over silently. The root must be exactly "Clip".
TEST_F(ClipLibraryTest, SkippedFilesAreNamedInTheLog)
{
    WriteDoorAndLamp();
    app.WriteClip("lower", R"(<clip id="x"/>)");
    app.WriteFile("clips/empty.xml", "");
    app.WriteClip("other", R"(<Widget id="y"/>)");
    app.WriteClip("groups", R"(<Groups/>)");
    EXPECT_EQ(Tree(), L"Clips()[Clip(id=door,x=0,y=0,w=10,h=20)[image(i_id=,vis=true)]][Clip(id=lamp,w=5,h=5)]");
    EXPECT_EQ(LogOf(L"misc"),
              (std::vector<std::wstring>{
                  L"misc/20: Clip library: skipped file \"clips/empty.xml\": it cannot be read or is empty",
                  L"misc/20: Clip library: skipped file \"clips/lower.xml\": its root element is not \"Clip\"",
                  L"misc/20: Clip library: skipped file \"clips/other.xml\": its root element is not \"Clip\"",
              }));
    EXPECT_EQ(Library().FindClip("x"), core::CSettingsGroup::Empty()) << "a lower-case root is no clip";
}

// Loading an unknown id into a clip that holds the door drops its objects but keeps the door's 10
// by 20 source rectangle, logs one line and leaves the clip with no id.
TEST_F(ClipLibraryTest, UnknownIdIsLoggedAndLoadsAnEmptyClip)
{
    WriteDoorAndLamp();
    CClip clip;
    clip.Load("door");
    ASSERT_EQ(clip.GetObjects().size(), 1u);
    ClearLog();
    clip.Load("window");
    EXPECT_TRUE(clip.GetObjects().empty());
    EXPECT_EQ(clip.GetViewSize(), misc::Vector<float>(10, 20)) << "the source rectangle stays";
    EXPECT_EQ(LogOf(L"misc"), std::vector<std::wstring>{L"misc/20: Clip library: no clip has the id \"window\""});
    EXPECT_EQ(Library().GetClipId(clip), L"");
}

TEST_F(ClipLibraryTest, ClipsInfoLoadsTheLibraryFirst)
{
    WriteDoorAndLamp();
    EXPECT_FALSE(Library().IsLoaded());
    EXPECT_EQ(Library().GetClipsInfo().GetChild(L"Clips")->EnumChildren(L"Clip"), 2u);
    EXPECT_TRUE(Library().IsLoaded());
}

// The fixture's destructor turns the switch back on. With it on every image is made, and only
// those without vis or with exactly "true" are visible, so "TRUE" counts as hidden; with it off
// only the vis="true" element is made.
TEST_F(ClipLibraryTest, HiddenElementSwitchDecidesWhichElementsAreMade)
{
    app.WriteClip("a", R"(<Clip id="door" w="10" h="10"><image id="plain"/><image id="shown" vis="true"/>)"
                       R"(<image id="hidden" vis="false"/><image id="upper" vis="TRUE"/></Clip>)");
    const struct Case {
        bool loadHidden;
        std::string made;
    } cases[] = {
        {true, "plain:1 shown:1 hidden:0 upper:0 "},
        {false, "shown:1 "},
    };
    for (const Case& c : cases) {
        core::SetLoadHiddenClipElements(c.loadHidden);
        CClip clip;
        clip.Load("door");
        std::string made;
        for (const auto* object : clip.GetObjects())
            made += object->GetId() + ":" + (object->IsVisible() ? "1 " : "0 ");
        EXPECT_EQ(made, c.made) << c.loadHidden;
    }
}

// Only text, image, particle and clip elements make objects, in file order; the widget is skipped.
TEST_F(ClipLibraryTest, ElementNamesMakeTheirKindsAndOtherNamesAreSkipped)
{
    app.WriteClip("a",
                  R"(<Clip id="door"><text id="t"/><image id="i"/><particle id="p"/><widget/><clip id="c"/></Clip>)");
    CClip clip;
    clip.Load("door");
    std::vector<std::string> types;
    for (const CClipObject* object : clip.GetObjects()) types.push_back(object->GetType());
    EXPECT_EQ(types, (std::vector<std::string>{"text", "image", "particle", "clip"}));
}

// "self" nests itself directly and "outer" does so through "middle". Each load walks down the
// first object of every level, a nested clip view here, to a clip with no objects: one level for
// "self", two for "outer", with one log line each.
TEST_F(ClipLibraryTest, ClipNestingItselfOrAnEnclosingClipStaysEmpty)
{
    app.WriteClip("self", R"(<Clip id="self" w="4" h="4"><clip id="inner" clip_id="self"/></Clip>)");
    app.WriteClip("outer", R"(<Clip id="outer" w="4" h="4"><clip clip_id="middle"/></Clip>)");
    app.WriteClip("middle", R"(<Clip id="middle" w="4" h="4"><clip clip_id="outer"/></Clip>)");
    const struct Case {
        const char* id;
        int depth;  // levels of nested clips that have objects
        const wchar_t* line;
    } cases[] = {
        {"self", 1, L"misc/30: Clip \"self\" encloses itself through its nested clips; the inner one stays empty"},
        {"outer", 2, L"misc/30: Clip \"outer\" encloses itself through its nested clips; the inner one stays empty"},
    };
    for (const Case& c : cases) {
        ClearLog();
        CClip clip;
        clip.Load(c.id);
        int depth = 0;
        const CClip* level = &clip;
        while (!level->GetObjects().empty()) {
            ++depth;
            level = &static_cast<const CClipViewObject*>(level->GetObjects()[0])->GetClip();
        }
        EXPECT_EQ(depth, c.depth) << c.id;
        EXPECT_EQ(LogOf(L"misc"), std::vector<std::wstring>{c.line}) << c.id;
        EXPECT_EQ(Library().GetClipId(*level), L"") << "an empty inner clip reloads as nothing";
    }
}

// One hundred clips form a chain, but only c0..c63 get objects: c64 is made empty and logged once,
// so c65..c99 are never reached. The 64-level tree must still update and copy.
TEST_F(ClipLibraryTest, AChainOfNestedClipsStopsAtSixtyFourLevelsWithOneLine)
{
    // c0 holds c1, which holds c2, ... up to c99.
    const int length = 100;
    for (int i = 0; i < length; ++i) {
        const std::string id = "c" + std::to_string(i);
        const std::string inner = i + 1 < length ? "<clip clip_id=\"c" + std::to_string(i + 1) + "\"/>" : "";
        app.WriteClip(id, "<Clip id=\"" + id + "\" w=\"4\" h=\"4\">" + inner + "</Clip>");
    }
    ClearLog();
    CClip clip;
    clip.Load("c0");
    int depth = 0;
    const CClip* level = &clip;
    while (!level->GetObjects().empty()) {
        ++depth;
        level = &static_cast<const CClipViewObject*>(level->GetObjects()[0])->GetClip();
    }
    EXPECT_EQ(depth, 64);
    EXPECT_EQ(LogOf(L"misc"),
              std::vector<std::wstring>{
                  L"misc/30: Clip \"c64\" nests deeper than 64 clips (inside \"c63\"); it stays empty"});
    // The clip runs and copies as any other.
    clip.Update();
    CClip copy(clip);
    copy.Update();
}

// Each case rewrites door_file, unloads it so it is read again, clears the log and checks the
// first warning: the object's label and id, the element, attribute and value, then the clip and
// file. A bad number never stops the load.
TEST_F(ClipLibraryTest, ABadNumberNamesItsObjectItsClipAndTheClipsFile)
{
    app.WriteClip("lamp_file", R"(<Clip id="lamp" w="5" h="5"><image id="bulb" vis="true" a="dim"/></Clip>)");
    const struct Case {
        const char* clip;  // the text of "clips/door_file.xml"
        const wchar_t* line;
    } cases[] = {
        {R"(<Clip id="door" x="left"/>)",
         LR"(misc/30: Not a number in clip "door", element "Clip", attribute "x": "left" (clip "door" of file "clips/door_file.xml"))"},
        {R"(<Clip id="door"><image id="knob" vis="true" py="1 2 x"/></Clip>)",
         LR"(misc/30: Not a number in clip object "knob", element "image", attribute "py": "1 2 x" (clip "door" of file "clips/door_file.xml"))"},
        {R"(<Clip id="door"><image id="knob" vis="true"><kp t="soon"/></image></Clip>)",
         LR"(misc/30: Not a number in clip object "knob", element "kp", attribute "t": "soon" (clip "door" of file "clips/door_file.xml"))"},
        {R"(<Clip id="door"><path id="swing" vis="true"><path closed="yes"/></path></Clip>)",
         LR"(misc/30: Not a number in path object "swing", element "path", attribute "closed": "yes" (clip "door" of file "clips/door_file.xml"))"},
        {R"(<Clip id="door"><text id="sign" vis="true" tx_fl="wide"/></Clip>)",
         LR"(misc/30: Not a number in text object "sign", element "text", attribute "tx_fl": "wide" (clip "door" of file "clips/door_file.xml"))"},
        // A nested clip names its own clip and file, and the outer one is named again once it is back.
        {R"(<Clip id="door"><clip id="inner" vis="true" clip_id="lamp"/><image id="knob" vis="true" a="x"/></Clip>)",
         LR"(misc/30: Not a number in clip object "bulb", element "image", attribute "a": "dim" (clip "lamp" of file "clips/lamp_file.xml"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        app.WriteClip("door_file", c.clip);
        Library().Unload();
        ClearLog();
        CClip clip;
        clip.Load("door");
        const std::vector<std::wstring> log = LogOf(L"misc");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], c.line);
        EXPECT_EQ(Library().GetClipId(clip), L"door") << "the clip loads on";
    }
    // In the last case the nested lamp's warning comes first, and the outer knob's, naming the
    // door and its file again, comes last.
    EXPECT_EQ(LogOf(L"misc").back(),
              LR"(misc/30: Not a number in clip object "knob", element "image", attribute "a": "x" (clip "door" of file "clips/door_file.xml"))");

    // A clip loaded from an element of no file names its clip only.
    core::CSettings settings;
    const std::string xml = "<?xml version=\"1.0\"?>\n<Clip id=\"free\"><image id=\"o\" vis=\"true\" a=\"x\"/></Clip>";
    ASSERT_TRUE(settings.ParseXml(xml.data(), xml.size()));
    ClearLog();
    CClip loose;
    // Loaded from a parsed element with no file, the warning ends with the clip id alone.
    loose.Load(*settings.GetFirstChild(), true);
    EXPECT_EQ(LogOf(L"misc"),
              std::vector<std::wstring>{
                  LR"(misc/30: Not a number in clip object "o", element "image", attribute "a": "x" (clip "free"))"});
}

TEST_F(ClipLibraryTest, AClipFileCutShortGivesTheObjectsBeforeTheCutAndSaysSoOnce)
{
    app.WriteClip("door_file", R"(<Clip id="door" w="10" h="20"><image id="knob" vis="true" a="1"/>)"
                               R"(<image id="hinge" vis="true" p="1 2"/><image id="latch" vis="tr)");
    CClip clip;
    clip.Load("door");
    std::vector<std::string> ids;
    for (const CClipObject* object : clip.GetObjects()) ids.push_back(object->GetId());
    // The last element lost only the attribute it was cut in.
    EXPECT_EQ(ids, (std::vector<std::string>{"knob", "hinge", "latch"}));
    std::vector<std::wstring> said;
    for (const std::wstring& line : Log())
        if (line.find(L"door_file.xml") != std::wstring::npos) said.push_back(line);
    EXPECT_EQ(said, std::vector<std::wstring>{L"core/30: CSettings::LoadXml: file clips/door_file.xml is damaged at "
                                              L"line 2, column 129 (offset 167): the file ends inside a value; what "
                                              L"could be read is loaded"});
}

// A copy's image must follow the copy's own path object, not the source's, and keep the loaded key
// coefficients. With the source destroyed, the copy still runs at time 500 and reloads by the
// source's id, its path bound again.
TEST_F(ClipLibraryTest, CopyReloadsAsItsSourceAndFollowsItsOwnPaths)
{
    app.WriteClip("a", R"(<Clip id="door" w="100" h="100">)"
                       R"(<path id="p1" closed="false" p="0 0" py="0 0 100 0 100 100 0 100"/>)"
                       R"(<image id="i" path="p1" snap="true"><kp t="0" k="0.25"/><kp t="1000" k="0.75"/></image>)"
                       R"(</Clip>)");
    auto source = std::make_unique<CClip>();
    source->Load("door");
    ASSERT_EQ(source->GetObjects().size(), 1u);
    ASSERT_EQ(source->GetObjects()[0]->GetPath(), &source->GetPathObjects()[0]);

    CClip copy(*source);
    EXPECT_EQ(Library().GetClipId(copy), L"door");
    ASSERT_EQ(copy.GetObjects().size(), 1u);
    const auto* object = copy.GetObjects()[0];
    EXPECT_EQ(object->GetPath(), &copy.GetPathObjects()[0]);
    std::vector<float> coefs;
    for (const auto& key : object->GetKeyStateList()) coefs.push_back(key.State.Coef);
    EXPECT_EQ(coefs, (std::vector<float>{0.25f, 0.75f})) << "the keys stay as loaded";

    source.reset();
    copy.SetTime(500);
    copy.Update();
    Library().Reload();
    ASSERT_EQ(copy.GetObjects().size(), 1u) << "an orphaned copy reloads as its source's id";
    EXPECT_EQ(copy.GetObjects()[0]->GetPath(), &copy.GetPathObjects()[0]);
}

// Reload replaces the objects but keeps position, size, angle, colour, additive blending, flips
// and muting, and the mute reaches the nested lamp's objects. Load with true resets instead: sound
// back on, size back to the 10 by 20 source.
TEST_F(ClipLibraryTest, ReloadWithoutResetKeepsPlacementAndMute)
{
    app.WriteClip("a", R"(<Clip id="door" w="10" h="20"><image id="i"/><clip id="v" clip_id="lamp"/></Clip>)");
    app.WriteClip("b", R"(<Clip id="lamp" w="5" h="5"><image id="j"/></Clip>)");
    CClip clip;
    clip.Load("door");
    clip.SetPos(misc::Vector<float>(3, 4));
    clip.SetSize(misc::Vector<float>(30, 40));
    clip.SetAngle(0.5f);
    clip.SetColor(graphics::Color(1, 2, 3, 4));
    clip.SetAdditiveBlend(true);
    clip.SetFlipFlags(3);
    clip.DisableSounds(true);
    const auto* before = clip.GetObjects()[0];

    Library().Reload();
    ASSERT_EQ(clip.GetObjects().size(), 2u);
    EXPECT_NE(clip.GetObjects()[0], before) << "the objects are new";
    EXPECT_EQ(clip.GetPos(), misc::Vector<float>(3, 4));
    EXPECT_EQ(clip.GetSize(), misc::Vector<float>(30, 40));
    EXPECT_EQ(clip.GetAngle(), 0.5f);
    EXPECT_EQ(clip.GetColor(), graphics::Color(1, 2, 3, 4));
    EXPECT_TRUE(clip.IsAdditiveBlend());
    EXPECT_EQ(clip.GetFlipFlags(), 3);
    EXPECT_TRUE(clip.IsSoundsDisabled());
    for (const auto* object : clip.GetObjects()) EXPECT_TRUE(object->IsSoundsDisabled()) << object->GetId();
    const CClip& nested = static_cast<const CClipViewObject*>(clip.GetObjects()[1])->GetClip();
    ASSERT_EQ(nested.GetObjects().size(), 1u);
    EXPECT_TRUE(nested.GetObjects()[0]->IsSoundsDisabled()) << "a muted clip's nested clips stay muted";

    clip.Load("door", true);
    EXPECT_FALSE(clip.IsSoundsDisabled());
    EXPECT_EQ(clip.GetSize(), misc::Vector<float>(10, 20)) << "reset: drawn 1:1";
    for (const auto* object : clip.GetObjects()) EXPECT_FALSE(object->IsSoundsDisabled()) << object->GetId();
}

// The live clips are the door, its two nested lamps and the standalone lamp, four in all. The
// count stays four after Reload, so the nested lamps replaced with the door's objects are not
// reloaded on their own, while the standalone lamp of the same id is.
TEST_F(ClipLibraryTest, ReloadSkipsTheNestedClipsItsParentsReplaced)
{
    app.WriteClip("a", R"(<Clip id="door" w="10" h="20"><clip clip_id="lamp"/><clip clip_id="lamp"/></Clip>)");
    app.WriteClip("b", R"(<Clip id="lamp" w="5" h="5"><image id="j"/></Clip>)");
    CClip door;
    door.Load("door");
    CClip lamp;
    lamp.Load("lamp");
    EXPECT_EQ(Library().EnumClips(), 4u);
    const auto* view = door.GetObjects()[0];
    Library().Reload();
    EXPECT_EQ(Library().EnumClips(), 4u);
    EXPECT_NE(door.GetObjects()[0], view);
    EXPECT_EQ(lamp.GetObjects().size(), 1u) << "two live clips of one id both reload";
    EXPECT_EQ(Library().GetClipId(lamp), L"lamp");
}

namespace {

// Marks the clip files changed while its clip is being updated, as an editor
// saving in the middle of a frame would.
class ChangingObject : public test::TestClipObject {
public:
    void Update() override { misc::anim::CClipLibrary::Instance().GetWatcher().WatchFile(L"clips/saved.xml", true); }
};

}  // namespace

// The changing object sits first, so the flag is set before the nested lamp updates. That nested
// update must not reload under the door's walk, so the objects stay and the flag stays set. The
// next update is outermost and reloads: the door returns from its file without the inserted
// object, and the flag clears.
TEST_F(ClipLibraryTest, OnlyTheOutermostUpdateReloads)
{
    app.WriteClip("a", R"(<Clip id="door" w="10" h="20"><clip clip_id="lamp"/></Clip>)");
    app.WriteClip("b", R"(<Clip id="lamp" w="5" h="5"><image id="j"/></Clip>)");
    CClip door;
    door.Load("door");
    auto& objects = door.GetObjects();
    objects.insert(objects.begin(), new ChangingObject);
    const auto* view = objects[1];

    door.Update();
    ASSERT_EQ(door.GetObjects().size(), 2u) << "the nested update did not reload under the walk";
    EXPECT_EQ(door.GetObjects()[1], view);
    EXPECT_TRUE(Library().IsFilesChanged());

    door.Update();
    ASSERT_EQ(door.GetObjects().size(), 1u) << "the next outermost update reloads";
    EXPECT_STREQ(door.GetObjects()[0]->GetType(), "clip");
    EXPECT_FALSE(Library().IsFilesChanged());
}
