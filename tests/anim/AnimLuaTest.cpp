/*
 * Tests the Lua binding of the animation classes by running script text in the fixture's state,
 * then comparing the text Lua's tostring makes of expressions and the errors the state reported.
 * SetUp writes a font, a string table, a particle description and clip files into the game folder
 * before the code that reads them runs. It empties the clip library at set-up and at tear-down, so
 * every test sees only the door and lamp clips. The tests cover the published constants, type
 * names, abstract classes, key-state editing, XML round trips, clip loading and paths.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/Clip.h"
#include "anim/ClipLibrary.h"
#include "anim/ClipObject.h"
#include "core/StringTable.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "graphics/ParticleDescriptions.h"
#include "script/Lua.h"
#include "script/ObjectRecord.h"
#include "script/Quillet.h"
#include "tests/graphics/TextFixture.h"
#include "tests/script/ScriptFixture.h"

using namespace vorn;

namespace {

// The particle description the particle objects load.
const char* const kParticles = R"(<?xml version="1.0" encoding="UTF-8"?>
<Particles><particle id="sparks" emiter_size="40 40" emission="10" life_time_min="500" life_time_max="500"
  max_life_particles="50" flags="2048"/></Particles>)";

// Two clip files and a groups file placing the lamp clip in a group.
const char* const kDoorClip = R"(<?xml version="1.0" encoding="UTF-8"?>
<Clip id="door" x="0" y="0" w="120" h="80">
  <image id="leaf" vis="true"><kp t="0" itpl="true" p="10 10"/><kp t="1000" itpl="false" p="110 10"/></image>
</Clip>)";
const char* const kLampClip = R"(<?xml version="1.0" encoding="UTF-8"?>
<Clip id="lamp" x="0" y="0" w="16" h="32"/>)";
const char* const kGroups = R"(<?xml version="1.0" encoding="UTF-8"?>
<groups><group name="lights"><Clip guid="b"/></group></groups>)";

// A state set up as the program sets up its states, then the process's
// application: a game folder as the current folder with a headless renderer
// (test.renderer), a font "f", the string table holding "Hello" under 12, the
// particle description "sparks" and a clip library of the door and the lamp.
// Every report and every log record at level 20 and above is captured.
class AnimLua : public test::ScriptFixture {
protected:
    // Order matters here: the script state comes first, and each file is written before the call
    // that reads it, such as the string table's file name, LoadParticles and the clip library.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Registered before the application is made: the core namespace
        // publishes the program's application class, which this one is not.
        lua::RegisterFrameworkForLua(Lua());
        m_App = std::make_unique<test::TextApp>(64, 48);
        // A 64 by 64 all-white image; the font file below cuts its one character "H" out of it at
        // 0 0 10 19.
        m_App->WritePng("images/glyphs.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
        m_App->WriteFile("fonts/font.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><Font PixHeight=\"20\"/>"
                         "<Char Code=\"H\" Rect=\"0 0 10 19\" Width=\"10\"/></data>");
        // The font "f" names the image "glyphs" loaded in the same resource list, which ties the
        // two together.
        m_App->LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/>)"
                             R"(<font id="f" file="fonts/font.xml" image="glyphs"/></Resources>)");
        m_App->WriteFile("properties/strings.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<strings><string id=\"12\">Hello</string></strings>");
        // Text objects replace "$12" with this table's "Hello", as the XML round trip below checks
        // through GetText.
        misc::CStringTable::Instance().SetFileName(L"properties/strings.xml");
        m_App->WriteFile("properties/particle.xml", kParticles);
        graphics::LoadParticles(m_App->GetSettings(), false);
        m_App->WriteFile("clips/a.xml", kDoorClip);
        m_App->WriteFile("clips/b.xml", kLampClip);
        m_App->WriteFile("clips/groups.xml", kGroups);
        // Drops whatever an earlier test left in the library, so the library info the tests read
        // shows only the door and the lamp.
        misc::anim::CClipLibrary::Instance().Unload();
        // Scripts reach the headless renderer as test.renderer, which lets clip.Draw run without a
        // window.
        Lua().Install(quillet::Namespace("test").AddConstant(quillet::Constant("renderer", &m_App->Renderer())));
        // Short globals that every script in these tests uses.
        Do("anim = vorn.misc.anim misc = vorn.misc");
        // Set-up must report nothing, and its log records are cleared, so each test sees only its
        // own errors and log.
        ASSERT_EQ(TakeErrors(), std::vector<std::string>());
        m_App->ClearLog();
    }
    void TearDown() override
    {
        // The script state is torn down first, while the application still exists; then the
        // library is emptied for the next test and the application is released.
        ScriptFixture::TearDown();
        misc::anim::CClipLibrary::Instance().Unload();
        m_App.reset();
    }

    // Expressions and the texts Lua's tostring makes of them.
    void ExpectValues(const std::vector<std::pair<std::string, std::string>>& cases)
    {
        // Eval gives the tostring text of the expression; streaming the expression names the
        // failing case.
        for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    }

    std::unique_ptr<test::TextApp> m_App;
};

using Errors = std::vector<std::string>;

}  // namespace

// The once constant is found only under the name carrying that byte and reads 0; the plain Latin
// spelling is nil. Likewise "Stoped" reads 2 and "Stopped" is nil.
TEST_F(AnimLua, ConstantsKeepTheirSpellingAndTheOnceNameHasTheCyrillicEs)
{
    ExpectValues({
        // "\241" is the byte 0xF1, the es of code page 1251.
        {"anim.CClipObject['AnimationTypeOn\\241e']", "0"},
        {"anim.CClipObject.AnimationTypeOnce", "nil"},
        {"anim.CClipObject.AnimationTypeLoop", "1"},
        {"anim.CClipObject.AnimationTypePingPong", "2"},
        {"anim.CClipObject.AnimationStatePlaying", "0"},
        {"anim.CClipObject.AnimationStatePaused", "1"},
        {"anim.CClipObject.AnimationStateStoped", "2"},
        {"anim.CClipObject.AnimationStateStopped", "nil"},
        {"anim.CClipObject.AnimationDirectionForward", "0"},
        {"anim.CClipObject.AnimationDirectionBackward", "1"},
        {"anim.CClipObject.FlipHorizontal", "1"},
        {"anim.CClipObject.FlipVertical", "2"},
        // The kinds see the constants of their base.
        {"anim.CPathObject.AnimationStateStoped", "2"},
        {"anim.CPathObject['AnimationTypeOn\\241e']", "0"},
    });
    // Reading an unknown constant yields nil and reports no error.
    EXPECT_EQ(m_Errors, Errors());
}

// GetClassType is called on the class table, GetType on a new instance, and __get_type gives the
// full name "vorn.misc.anim." plus the class.
TEST_F(AnimLua, EveryKindNamesItsTypeWithAndWithoutAnObject)
{
    const std::pair<const char*, const char*> kinds[] = {
        {"CImageObject", "image"},       {"CClipViewObject", "clip"}, {"CTextObject", "text"},
        {"CParticleObject", "particle"}, {"CPathObject", "path"},
    };
    for (const auto& [cls, type] : kinds) {
        const std::string k = std::string("anim.") + cls;
        EXPECT_EQ(Eval(k + ".GetClassType()"), type) << cls;
        EXPECT_EQ(Eval(k + "().GetType()"), type) << cls;
        EXPECT_EQ(Eval("__get_type(" + k + "())"), "vorn.misc." + std::string("anim.") + cls) << cls;
        // Through the base class the object still runs its own kind.
        EXPECT_EQ(Eval("__cast(" + k + "(), anim.CClipObject).GetType()"), type) << cls;
    }
    EXPECT_EQ(m_Errors, Errors());
}

// Calling a class table that has no constructor fails with one error naming "(a table value)". The
// state stays usable: x is still nil and a concrete kind still constructs.
TEST_F(AnimLua, AbstractClassesCannotBeConstructedAndTheStateGoesOn)
{
    for (const char* call : {"anim.CClipObject()", "anim.CClipObject.LoadPathHelper()"}) {
        EXPECT_FALSE(Lua().Run(std::string("x = ") + call)) << call;
        ASSERT_EQ(m_Errors.size(), 1u) << call;
        EXPECT_NE(m_Errors[0].find("(a table value)"), std::string::npos) << m_Errors[0];
        // Cleared so the next call's count starts from zero.
        m_Errors.clear();
    }
    ExpectValues({
        {"x", "nil"},
        {"type(anim.CClipObject.LoadPathHelper)", "table"},
        {"anim.CPathObject().GetType()", "path"},
    });
    EXPECT_EQ(m_Errors, Errors());
}

// Members left out of the binding read as nil rather than raising an error. Publishing is decided
// per class and member, so SetAdditiveBlend is nil on a clip but is a function on an image object.
TEST_F(AnimLua, NativeOnlyOperationsAreNotPublished)
{
    ExpectValues({
        {"anim.CClip().Pause", "nil"},
        {"anim.CClip().DisableSounds", "nil"},
        {"anim.CClip().SetAdditiveBlend", "nil"},
        {"anim.CClip().ReloadObjects", "nil"},
        {"anim.CClip().ClearObjects", "nil"},
        {"anim.CImageObject().Interpolate", "nil"},
        {"anim.CImageObject().ApplyState", "nil"},
        {"anim.CImageObject().Clone", "nil"},
        {"anim.CImageObject().SetPosition", "nil"},
        {"anim.CImageObject().SaveAttributes", "nil"},
        {"anim.CClipLibrary", "nil"},
        {"misc.CClipLibrary", "nil"},
        {"anim.SetLoadHiddenClipElements", "nil"},
        {"misc.SetLoadHiddenClipElements", "nil"},
        // What is published next to them.
        {"type(anim.CClip().Play)", "function"},
        {"type(anim.CImageObject().SetAdditiveBlend)", "function"},
        {"type(anim.CImageObject().DisableSounds)", "function"},
    });
}

// Describes an object's keys as "time+ or -(x,y)" and its sounds at the key times.
const char* const kDescribe = R"(
function keys(o)
    local out = {}
    local it = o.GetKeyStates()
    while not it.IsEnd() do
        local k = it.Get()
        out[#out + 1] = k.Time .. (k.Interpolate and '+' or '-') .. '(' .. k.State.Pos.X .. ',' .. k.State.Pos.Y .. ')'
        it.Next()
    end
    return table.concat(out, ' ')
end
function sounds(o)
    local out = {}
    local it = o.GetKeyStates()
    while not it.IsEnd() do
        out[#out + 1] = it.Get().Time .. '=' .. o.GetSound(it.Get().Time).c_str()
        it.Next()
    end
    return table.concat(out, ' ')
end
)";

// Keys go in at 500, 0 and 250, with y set to the loop index, so 500 gets (500,1), 0 gets (0,2)
// and 250 gets (250,3), and only 250 is held. A second insert at 250 returns false and leaves the
// key as it was. The found key is a reference into the object, so editing its State and
// Interpolate changes the object's key. Deleting another object's key returns false and removes
// nothing.
TEST_F(AnimLua, KeyStatesAreInsertedFoundWalkedAndDeletedFromAScript)
{
    Do(kDescribe);
    Do(R"(
        o = anim.CImageObject()
        s = anim.CClipObjectState()
        for i, t in ipairs({500, 0, 250}) do
            s.Pos = misc.FloatVector(t, i)
            inserted = o.InsertKeyState(t, t ~= 250, s, false)
        end
        again = o.InsertKeyState(250, true, s, false)
        found = o.FindKeyState(250)
        missing = o.FindKeyState(300)
        before = keys(o)
        found.State.Pos = misc.FloatVector(7, 8)
        found.Interpolate = true
        changed = keys(o)
        deleted = o.DeleteKeyState(found, false)
        stranger = anim.CImageObject()
        stranger.InsertKeyState(0, false, s, false)
        foreign = o.DeleteKeyState(stranger.FindKeyState(0), false)
        after = keys(o)
        o.ClearKeyStates()
    )");
    // A const object hands out the const iterator kind, and a missing time gives nil.
    ExpectValues({
        {"inserted", "true"},
        {"again", "false"},
        {"__get_type(found)", "vorn.misc.anim.CClipObject.KeyState"},
        {"__get_type(anim.CImageObject().GetKeyStates())", "vorn.misc.anim.CClipObject.KeyStateIteratorT"},
        {"__get_type(__const(o).GetKeyStates())", "vorn.misc.anim.CClipObject.ConstKeyStateIteratorT"},
        {"missing", "nil"},
        {"before", "0+(0,2) 250-(250,3) 500+(500,1)"},
        {"changed", "0+(0,2) 250+(7,8) 500+(500,1)"},
        {"deleted", "true"},
        {"foreign", "false"},
        {"after", "0+(0,2) 500+(500,1)"},
        {"o.EnumKeyStates()", "0"},
        {"o.GetKeyStates().IsEnd()", "true"},
    });
    EXPECT_EQ(m_Errors, Errors());
}

// Each kind gets an id containing & and a double quote, keys at 0 and 400, and a sound at each
// key. It is saved through the XML writer to a file, loaded into settings and read back into a new
// object with no path helper. The settings' first child is the Clip root; its first child is the
// saved object.
TEST_F(AnimLua, ObjectsComeBackFromTheXmlWriterWithTheirIdKeysAndSounds)
{
    Do(kDescribe);
    Do(R"(
        function roundtrip(object, make, file)
            object.SetId('a & "b"')
            local s = anim.CClipObjectState()
            s.Pos = misc.FloatVector(1, 2)
            object.InsertKeyState(0, true, s, false)
            s.Pos = misc.FloatVector(3, 4)
            object.InsertKeyState(400, false, s, false)
            object.SetSound(0, 'start')
            object.SetSound(400, 'boom')
            local writer = misc.CXmlWriter()
            local root = misc.CXmlElement(writer, 'Clip')
            object.Save(root)
            root.Flush()
            saved = writer.SaveToFile(file)
            local settings = vorn.core.CSettings()
            settings.LoadXml(file)
            local back = make()
            back.Load(settings.GetFirstChild().GetFirstChild(), nil)
            return back
        end
        image = roundtrip(anim.CImageObject('glyphs'), anim.CImageObject, 'image.xml')
        text = anim.CTextObject()
        text.SetFont('f')
        text.SetText('$12, world')
        text = roundtrip(text, anim.CTextObject, 'text.xml')
        particle = roundtrip(anim.CParticleObject('sparks'), anim.CParticleObject, 'particle.xml')
    )");
    // The text object keeps "$12, world" as its initial text, while GetText shows it resolved
    // through the string table.
    ExpectValues({{"saved", "true"},
                  {"image.GetImageId().c_str()", "glyphs"},
                  {"text.GetInitialText().c_str()", "$12, world"},
                  {"text.GetText().c_str()", "Hello, world"},
                  {"text.GetFontId().c_str()", "f"},
                  {"particle.GetParticleId().c_str()", "sparks"}});
    // The id's & and quote survive escaping, and each key keeps its interpolate flag: 0 is
    // interpolated and 400 is held.
    for (const char* kind : {"image", "text", "particle"}) {
        const std::string o = kind;
        ExpectValues({
            {o + ".GetType()", kind},
            {o + ".GetId().c_str()", "a & \"b\""},
            {"keys(" + o + ")", "0+(1,2) 400-(3,4)"},
            {"sounds(" + o + ")", "0=start 400=boom"},
        });
    }
    EXPECT_EQ(m_Errors, Errors());
}

// tree prints each element's name, adds "=id" when it has an id, and skips image elements. This
// gives Clips holding the group with the lamp, then the door. Loading 'door' again with false
// keeps the position set before. An unknown id reports no error and leaves a zero view size. The
// lamp is loaded straight from its settings element, Clips to group to Clip.
TEST_F(AnimLua, ClipsInfoShowsTheLibraryAndClipsLoadByIdAndRunToATime)
{
    Do(R"(
        function tree(g)
            local out = g.GetId().c_str()
            if g.IsValue('id') then out = out .. '=' .. g.GetValue('id').c_str() end
            local parts = {}
            local child = g.GetFirstChild()
            for i = 1, g.EnumChildren('') do
                local name = child.GetId().c_str()
                if name ~= 'image' then parts[#parts + 1] = tree(child) end
                child = child.GetNextSibling()
            end
            if #parts > 0 then out = out .. '(' .. table.concat(parts, ' ') .. ')' end
            return out
        end
        info = tree(anim.CClip.GetClipsInfo().GetFirstChild())
        clip = anim.CClip()
        clip.Load('door')
        view = clip.GetViewSize()
        size = clip.GetSize()
        clip.SetTime(500)
        clip.Draw(test.renderer)
        clip.SetPos(misc.FloatVector(5, 6))
        clip.Load('door', false)
        kept = clip.GetPos()
        unknown = anim.CClip()
        unknown.Load('nowhere')
        lamp = anim.CClip()
        lamp.Load(anim.CClip.GetClipsInfo().GetFirstChild().GetFirstChild().GetFirstChild(), true)
        anim.CClip.ReloadClips()
    )");
    ExpectValues({
        {"info", "Clips(group(Clip=lamp) Clip=door)"},
        {"view.X .. ' ' .. view.Y", "120 80"},
        {"size.X .. ' ' .. size.Y", "120 80"},
        {"kept.X .. ' ' .. kept.Y", "5 6"},
        {"unknown.GetViewSize().X", "0"},
        {"lamp.GetViewSize().Y", "32"},
    });
    EXPECT_EQ(m_Errors, Errors());

    // The door's image, half-way between its keys after SetTime(500).
    Do("clip = anim.CClip() clip.Load('door') clip.SetTime(500)");
    // The native clip is reached through the object record on the stack top; the cast holds
    // because the global was just made by anim.CClip().
    lua_getglobal(State(), "clip");
    const quillet::impl::ObjectRecord* record = quillet::impl::ToObject(State(), -1);
    ASSERT_NE(record, nullptr);
    const auto* clip = static_cast<const misc::anim::CClip*>(record->object);
    ASSERT_EQ(clip->GetObjects().size(), 1u);
    // The leaf moves from (10,10) at 0 to (110,10) at 1000 with interpolation on, so at 500 x = 10
    // + 0.5 * 100 = 60 and y stays 10.
    EXPECT_EQ(clip->GetObjects()[0]->GetPos(), misc::Vector<float>(60, 10));
    // Pops the global, leaving the stack as it was.
    lua_pop(State(), 1);
}

TEST_F(AnimLua, PathsArePointsAndSegmentsWalkedByCursors)
{
    Do(R"(
        V = misc.FloatVector
        path = anim.CPath()
        empty = anim.CPath(path.GetLocation())
        path.SetClosed(false)
        a = path.AddAbsPoint(V(0, 0), V(10, 0), V(0, 0))
        b = path.AddAbsPoint(V(100, 50), V(100, 50), V(90, 50))
        point = anim.CPath.Point(V(1, 2), V(3, 4), V(5, 6))
        single = anim.CPath.Point(V(7, 8))
        single.ControlPoints(1).X = 9
        outside = point.ControlPoints(2)
        positions = {}
        it = path.GetPoints()
        while not it.IsEnd() do
            positions[#positions + 1] = it.Get().Pos.X .. ',' .. it.Get().Pos.Y
            it.Next()
        end
        segments = 0
        it = path.GetSegments()
        while not it.IsEnd() do segments = segments + 1 it.Next() end
        holder = anim.CPathObject()
        holder.GetPathData().SetClosed(false)
    )");
    ExpectValues({
        {"table.concat(positions, ' ')", "0,0 1,1"},  // local to the location the points were fitted into
        {"segments", "1"},
        {"empty.EnumPoints() .. tostring(empty.IsClosed())", "0true"},
        {"path.EnumPoints() .. ' ' .. path.EnumSegments()", "2 1"},
        {"path.GetPointNum(path.GetPoint(1))", "1"},
        {"path.GetSegmentNum(path.GetSegment(0))", "0"},
        {"__get_type(path.GetSegment(0))", "vorn.misc.anim.CPath.Segment"},
        {"__get_type(path.GetPoints())", "vorn.misc.anim.CPath.ConstPointIteratorT"},
        {"__get_type(path.GetSegments())", "vorn.misc.anim.CPath.ConstSegmentIteratorT"},
        {"point.Pos.X .. point.ControlPoints(0).Y .. point.ControlPoints(1).X", "145"},
        {"single.ControlPoints(0).X .. ' ' .. single.ControlPoints(1).X", "7 9"},
        {"outside", "nil"},
        {"path.GetPosByCoef(1).X", "100"},
        {"holder.IsClosed()", "false"},
        {"__get_type(holder.GetPathData())", "vorn.misc.anim.CPath"},
    });
    // The index 2 is refused and reported; the script went on.
    ASSERT_EQ(m_Errors.size(), 1u);
    // The report names the refused index, and the script still ran on to its end.
    EXPECT_NE(m_Errors[0].find("Point::ControlPoints: the index is neither 0 nor 1."), std::string::npos)
        << m_Errors[0];
}
