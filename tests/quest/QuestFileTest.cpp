// The quest file: the exact form written, the structure-only form, what the
// reader makes of unusual values, and bad or missing files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "platform/system/Text.h"
#include "quest/Area.h"
#include "quest/ClipObject.h"
#include "quest/ImageObject.h"
#include "quest/Level.h"
#include "quest/Quest.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "tests/anim/ClipFixture.h"
#include "tests/support/TempFolder.h"

using hobe::CArea;
using hobe::CBaseSceneObject;
using hobe::CClipObject;
using hobe::CImageObject;
using hobe::CLevel;
using hobe::CObject;
using hobe::CQuest;
using hobe::CScene;
using hobe::CSceneGroup;
using hobe::CSceneObject;

namespace {

// Every file the writer produces begins with this declaration, and the fixture's own files reuse
// it.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The example of the file's exact form.
const char kExample[] = R"X(<?xml version="1.0" encoding="UTF-8"?>
<Quest >
<level id="L1" s1="" s2="" sound1="take" sound2="" >
<scene id="drawer" size="400 300" offset="312 138" flags="2" script="" >
<objects >
<group object_flags="0" id="key" hint="Key" editor_flags="0" s1="quest.Take(self)" s2="" s3="" s4="" >
<object object_flags="2" id="__inv" hint="" editor_flags="0" s1="" s2="" s3="" s4="" sound="" offset="200 150.500" angle="0" size="48 48" type="image" image_id="key_icon" color="-1" />
</group>
</objects>
<areas />
</scene>
</level>
</Quest>
)X";

// The elements of a model list, front first.
template <class Iterator>
auto Elements(Iterator it)
{
    // decay_t turns what Get returns into a plain value type, so the vector owns its elements, as
    // the range loops over Elements rely on.
    std::vector<std::decay_t<decltype(it.Get())>> elements;
    // The walk goes from the front until IsEnd, so an empty list gives an empty vector.
    for (; !it.IsEnd(); it.Next()) elements.push_back(it.Get());
    return elements;
}

std::string Narrow(const std::wstring& text)
{
    // UTF-8 keeps non-ASCII text such as Schlüssel byte-exact in the expected strings.
    return platform::WideToUtf8(text);
}

std::string Number(float value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros, so a value the file holds as
    // 150.500 prints as 150.5.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Pair(const vorn::misc::Vector<float>& v)
{
    return Number(v.X) + "," + Number(v.Y);
}

// One object as a line: kind, id, flags, hint, the scripts and fields that are set.
std::string Outline(const CBaseSceneObject& object, const std::string& indent)
{
    std::string out = indent;
    const auto* image = dynamic_cast<const CImageObject*>(&object);
    const auto* clip = dynamic_cast<const CClipObject*>(&object);
    const auto* group = dynamic_cast<const CSceneGroup*>(&object);
    const auto* area = dynamic_cast<const CArea*>(&object);
    // The first cast that matches names the kind, and anything else prints as other.
    out += image ? "image" : clip ? "clip" : group ? "group" : area ? "area" : "other";
    // of= is the object flags and ef= is GetFlags, which the unusual-file cases tie to the
    // editor_flags attribute.
    out += " " + Narrow(object.GetIdRef()) + " of=" + std::to_string(object.GetObjectFlags()) +
           " ef=" + std::to_string(object.GetFlags());
    if (!object.GetHint().empty()) out += " hint=" + Narrow(object.GetHint());
    // Script i prints as s(i+1), matching the attribute names s1 and up, and empty scripts are
    // left out.
    for (int i = 0; i < CBaseSceneObject::ScriptCount; ++i)
        if (!object.GetLuaScript(i).empty()) out += " s" + std::to_string(i + 1) + "=" + object.GetLuaScript(i);
    if (const auto* sceneObject = dynamic_cast<const CSceneObject*>(&object))
        if (!sceneObject->GetSound().empty()) out += " sound=" + Narrow(sceneObject->GetSound());
    // Only placed objects have a position, angle, size and colour. Colour prints alpha first, so
    // "color 128 255 255 255" is alpha 128.
    if (const auto* placed = dynamic_cast<const CObject*>(&object)) {
        const vorn::graphics::Color c = placed->GetColor();
        out += " at " + Pair(placed->GetOffset()) + " angle " + Number(placed->GetAngle()) + " size " +
               Pair(placed->GetSize()) + " color " + std::to_string(c.Alpha) + " " + std::to_string(c.Red) + " " +
               std::to_string(c.Green) + " " + std::to_string(c.Blue);
    }
    if (image) out += " image=" + Narrow(image->GetTextureId());
    if (clip) out += " clip=" + Narrow(clip->GetClipId()) + (clip->IsUsingAlpha() ? " use_alpha" : "");
    // A state names the group it belongs to.
    if (const CSceneGroup* parent = object.GetParentGroup()) out += " in " + Narrow(parent->GetIdRef());
    if (area) {
        out += " points";
        for (const CArea::PointPtr& p : Elements(area->GetPoints())) out += " " + Pair(p->GetPos());
    }
    out += "\n";
    // A group's states follow on their own lines, indented two more spaces.
    if (group)
        for (const CBaseSceneObject::Ptr& state : Elements(group->GetChilds())) out += Outline(*state, indent + "  ");
    return out;
}

std::string Outline(const CLevel& level)
{
    std::string out = "level " + Narrow(level.GetIdRef());
    for (int i = 0; i < CLevel::ScriptCount; ++i)
        if (!level.GetLuaScript(i).empty()) out += " s" + std::to_string(i + 1) + "=" + level.GetLuaScript(i);
    // Level sounds print as sound1 and up, and empty ones are left out.
    for (int i = 0; i < CLevel::SoundCount; ++i)
        if (!level.GetSound(i).empty()) out += " sound" + std::to_string(i + 1) + "=" + Narrow(level.GetSound(i));
    out += "\n";
    for (const CScene::Ptr& scene : Elements(level.GetScenes())) {
        out += " scene " + Narrow(scene->GetIdRef()) + " size " + Pair(scene->GetSize()) + " offset " +
               Pair(scene->GetOffset()) + " flags " + std::to_string(scene->GetFlags());
        if (!scene->GetScript().empty()) out += " script=" + scene->GetScript();
        // A scene whose parent pointer is not this level gets a mark, so a level that failed to
        // claim its scenes shows in the text.
        if (scene->GetParentLevel() != &level) out += " (foreign level)";
        // In the expected texts the count leaves groups and areas out and counts their states
        // instead. For example, hall's 4 is lamp, open, closed and backdrop, and drawer's 2 is
        // __inv and __cur.
        out += " childs " + std::to_string(scene->EnumChilds()) + "\n";
        for (const CBaseSceneObject::Ptr& object : Elements(scene->GetObjects())) out += Outline(*object, "  ");
        for (const CScene::AreaPtr& area : Elements(scene->GetAreas())) out += Outline(*area, "  ");
    }
    return out;
}

std::string Outline(const CQuest& quest)
{
    std::string out;
    for (const CLevel::Ptr& level : Elements(quest.GetLevels())) out += Outline(*level);
    return out;
}

// A level as the writer puts it under a root element, root included.
std::string SaveLevel(const CLevel& level, bool structureOnly)
{
    vorn::misc::CXmlWriter writer(true);
    {
        vorn::misc::CXmlElement root(writer, "Quest");
        level.Save(root, structureOnly);
    }
    return writer.GetText();
}

CLevel::Ptr LoadLevel(const std::string& text, bool structureOnly)
{
    vorn::core::CSettings settings;
    // A parse failure is reported as a failed expectation, and a level is still returned.
    EXPECT_TRUE(settings.ParseXml(text.data(), text.size()));
    CLevel::Ptr level = new CLevel;
    // The level element under the root is read; when none is found, the new level is returned
    // empty.
    if (const vorn::core::SettingsGroupPtr element = settings.GetChildRef(L"level", true))
        level->Load(*element, structureOnly);
    return level;
}

// A game folder with the clip the quest files name.
class QuestFileTest : public vorn::test::ClipTest {
protected:
    QuestFileTest()
    {
        // The clip folder gets an empty groups list and the lantern clip that the lamp in
        // quest.xml names.
        app.WriteFile("clips/groups.xml", std::string(kDeclaration) + "<groups/>\n");
        app.WriteClip("lantern", "<Clip id=\"lantern\" x=\"0\" y=\"0\" w=\"32\" h=\"48\"/>\n");
    }

    // CQuest::Load reads this path, as the quest log lines in these tests show.
    void WriteQuest(const std::string& text) { app.WriteFile("properties/quest.xml", text); }

    // The quest file holding one level of the given scene content.
    void WriteScene(const std::string& sceneAttributes, const std::string& content)
    {
        // Level L2 follows, so tests can check that a bad value in L1 does not stop the rest of
        // the file from loading.
        WriteQuest(std::string(kDeclaration) + "<Quest>\n<level id=\"L1\">\n<scene id=\"s\" " + sceneAttributes +
                   ">\n" + content + "\n</scene>\n</level>\n<level id=\"L2\"/>\n</Quest>\n");
    }

    std::string Saved(const CQuest& quest)
    {
        // The quest is saved beside the game files and the exact bytes are returned, so tests
        // compare the file's form rather than a parse of it.
        const std::string path = app.Game().File("saved.xml");
        EXPECT_TRUE(quest.Save(platform::Utf8ToWide(path)));
        return vorn::test::ReadFileBytes(path);
    }

    // Only the core channel, where the quest reader writes its warnings; misc messages are checked
    // separately.
    std::vector<std::wstring> CoreLog() const { return LogOf(L"core"); }
};

std::string DataFile(const std::string& name)
{
    // Hand-written quest data lives in the folder named by the VORN_TEST_DATA macro.
    return vorn::test::ReadFileBytes(std::string(VORN_TEST_DATA) + "/" + name);
}

TEST_F(QuestFileTest, HandWrittenQuestLoadsWhole)
{
    WriteQuest(DataFile("quest.xml"));
    CQuest quest;
    quest.Load();
    // The hand-written file covers multi-line scripts with tabs and markup characters, a group
    // with a hidden state, an area with points and one without, non-ASCII text and a second level.
    // The empty log afterwards shows that none of it was judged bad.
    EXPECT_EQ(Outline(quest),
              "level L1 s1=function OnLevel()\n\tquest.Start(\"L1\")\nend sound1=take sound2=door_open\n"
              " scene hall size 1024,768 offset 0,0 flags 1 childs 4\n"
              "  clip lamp of=16 ef=2 hint=Lamp s1=if a < b and c > d then quest.Take(self) end sound=click"
              " at 640.25,180 angle 0.785 size 96,128 color 255 255 255 255 clip=lantern use_alpha\n"
              "  group door of=0 ef=8 hint=Door s1=quest.Open(self, 'door')\n"
              "    image open of=0 ef=0 at 820,400 angle 0 size 160,320 color 255 255 255 255 image=door_open in door\n"
              "    image closed of=2 ef=4 at 820,400 angle 0 size 160,320 color 128 255 255 255 image=door_closed"
              " in door\n"
              "  image backdrop of=0 ef=2 at 512,384 angle 0 size 1024,768 color 255 255 255 255 image=hall\n"
              "  area desk of=0 ef=0 hint=Desk s1=quest.OpenScene(\"drawer\") sound=drawer"
              " points 300,500 520.5,480 560,620 280,640.125\n"
              "  area window of=1 ef=0 hint=Window points\n"
              " scene drawer size 400,300 offset 312,138 flags 2 script=-- drawer: Schublade ä childs 2\n"
              "  group key of=0 ef=0 hint=Schlüssel s1=quest.Take(self)\n"
              "    image __inv of=2 ef=0 at 200,150.5 angle 0 size 48,48 color 255 255 255 255 image=key_icon in key\n"
              "    image __cur of=0 ef=0 at 200,150.5 angle -1.571 size 32,32 color 255 0 0 0 image=key_cursor in key\n"
              "level L2\n"
              " scene attic size 800,600 offset -12.5,0.125 flags 3 childs 0\n");
    EXPECT_EQ(CoreLog(), std::vector<std::wstring>());
}

TEST_F(QuestFileTest, HandWrittenQuestSavesBackByteForByte)
{
    // Both texts must come back byte for byte. That fixes the writer's attribute order, the space
    // before each closing bracket, three decimals for fractions such as 150.500, and colour
    // written as -1.
    for (const std::string& text : {DataFile("quest.xml"), std::string(kExample)}) {
        WriteQuest(text);
        CQuest quest;
        quest.Load();
        EXPECT_EQ(Saved(quest), text);
    }
}

TEST_F(QuestFileTest, SaveLoadSaveIsIdenticalInBothModes)
{
    WriteQuest(DataFile("quest.xml"));
    CQuest quest;
    quest.Load();
    for (const CLevel::Ptr& level : Elements(quest.GetLevels())) {
        const std::string first = SaveLevel(*level, false);
        // A full save that is read back and saved again must give the same text.
        EXPECT_EQ(SaveLevel(*LoadLevel(first, false), false), first);
        // Structure-only reading leaves a scene's size and offset out, so the
        // text settles after the first round.
        const std::string structure = SaveLevel(*LoadLevel(SaveLevel(*level, true), true), true);
        EXPECT_EQ(SaveLevel(*LoadLevel(structure, true), true), structure);
    }
}

TEST_F(QuestFileTest, StructureOnlyKeepsIdsHintsObjectFlagsAndTypes)
{
    WriteQuest(DataFile("quest.xml"));
    CQuest quest;
    quest.Load();
    // Structure-only saving keeps the level's id but not its scripts or sounds, and writes scenes
    // whole. For each object it writes only object flags, id, hint and type, with no type for
    // groups and areas.
    const std::string text = SaveLevel(*quest.GetLevelById(L"L1"), true);
    EXPECT_EQ(text, std::string(kDeclaration) +
                        "<Quest >\n"
                        "<level id=\"L1\" >\n"
                        "<scene id=\"hall\" size=\"1024 768\" offset=\"0 0\" flags=\"1\" script=\"\" >\n"
                        "<objects >\n"
                        "<object object_flags=\"16\" id=\"lamp\" hint=\"Lamp\" type=\"clip\" />\n"
                        "<group object_flags=\"0\" id=\"door\" hint=\"Door\" >\n"
                        "<object object_flags=\"0\" id=\"open\" hint=\"\" type=\"image\" />\n"
                        "<object object_flags=\"2\" id=\"closed\" hint=\"\" type=\"image\" />\n"
                        "</group>\n"
                        "<object object_flags=\"0\" id=\"backdrop\" hint=\"\" type=\"image\" />\n"
                        "</objects>\n"
                        "<areas >\n"
                        "<area object_flags=\"0\" id=\"desk\" hint=\"Desk\" />\n"
                        "<area object_flags=\"1\" id=\"window\" hint=\"Window\" />\n"
                        "</areas>\n"
                        "</scene>\n"
                        "<scene id=\"drawer\" size=\"400 300\" offset=\"312 138\" flags=\"2\" "
                        "script=\"-- drawer: Schublade ä\" >\n"
                        "<objects >\n"
                        "<group object_flags=\"0\" id=\"key\" hint=\"Schlüssel\" >\n"
                        "<object object_flags=\"2\" id=\"__inv\" hint=\"\" type=\"image\" />\n"
                        "<object object_flags=\"0\" id=\"__cur\" hint=\"\" type=\"image\" />\n"
                        "</group>\n"
                        "</objects>\n"
                        "<areas />\n"
                        "</scene>\n"
                        "</level>\n"
                        "</Quest>\n");
    // Read back in structure-only mode the scenes keep id and flags, the
    // objects id, hint and object flags; nothing is bound, no child list built.
    EXPECT_EQ(Outline(*LoadLevel(text, true)),
              "level L1\n"
              " scene hall size 0,0 offset 0,0 flags 1 childs 0\n"
              "  clip lamp of=16 ef=0 hint=Lamp at 0,0 angle 0 size 0,0 color 255 255 255 255 clip=\n"
              "  group door of=0 ef=0 hint=Door\n"
              "    image open of=0 ef=0 at 0,0 angle 0 size 0,0 color 255 255 255 255 image= in door\n"
              "    image closed of=2 ef=0 at 0,0 angle 0 size 0,0 color 255 255 255 255 image= in door\n"
              "  image backdrop of=0 ef=0 at 0,0 angle 0 size 0,0 color 255 255 255 255 image=\n"
              "  area desk of=0 ef=0 hint=Desk points\n"
              "  area window of=1 ef=0 hint=Window points\n"
              " scene drawer size 0,0 offset 0,0 flags 2 childs 0\n"
              "  group key of=0 ef=0 hint=Schlüssel\n"
              "    image __inv of=2 ef=0 at 0,0 angle 0 size 0,0 color 255 255 255 255 image= in key\n"
              "    image __cur of=0 ef=0 at 0,0 angle 0 size 0,0 color 255 255 255 255 image= in key\n");
}

TEST_F(QuestFileTest, UnusualFilesReadAsTheRulesSay)
{
    struct Case {
        const char* name;
        std::string file;      // the whole quest file, or empty for none
        const char* expected;  // the quest described
        std::vector<std::wstring> log;
    };
    const std::string d = kDeclaration;
    // A missing colour reads as 0 0 0 0, and -1 reads as all 255. use_alpha is case-sensitive. A
    // single size number is the width, and editor flags 13 read back as 12. The type match is
    // case-sensitive, and an element named neither object nor group is skipped without a log line.
    // Elements before the first level are skipped, and every later sibling counts as a level
    // whatever its name.
    const Case cases[] = {
        {"an object without colour is transparent",
         d + "<Quest><level id=\"A\"><scene id=\"s\"><objects><object id=\"o\" type=\"image\"/></objects></scene>"
             "</level></Quest>",
         "level A\n scene s size 0,0 offset 0,0 flags 0 childs 1\n"
         "  image o of=0 ef=0 at 0,0 angle 0 size 0,0 color 0 0 0 0 image=\n",
         {}},
        {"use_alpha is true only for exactly true",
         d + "<Quest><level id=\"A\"><scene id=\"s\"><objects>"
             "<object id=\"c1\" type=\"clip\" use_alpha=\"True\" color=\"-1\"/>"
             "<object id=\"c2\" type=\"clip\" use_alpha=\"true\" color=\"#128 1 2 3\"/>"
             "</objects></scene></level></Quest>",
         "level A\n scene s size 0,0 offset 0,0 flags 0 childs 2\n"
         "  clip c1 of=0 ef=0 at 0,0 angle 0 size 0,0 color 255 255 255 255 clip=\n"
         "  clip c2 of=0 ef=0 at 0,0 angle 0 size 0,0 color 128 1 2 3 clip= use_alpha\n",
         {}},
        {"a single number of a size is the width",
         d + "<Quest><level id=\"A\"><scene id=\"s\" size=\"5\" offset=\" 7 \"><objects>"
             "<object id=\"o\" type=\"image\" size=\"5\" offset=\"\" angle=\"\" color=\"-1\"/>"
             "</objects></scene></level></Quest>",
         "level A\n scene s size 5,0 offset 7,0 flags 0 childs 1\n"
         "  image o of=0 ef=0 at 0,0 angle 0 size 5,0 color 255 255 255 255 image=\n",
         {}},
        {"a selected object reads back unselected",
         d + "<Quest><level id=\"A\"><scene id=\"s\"><objects>"
             "<object id=\"o\" type=\"image\" editor_flags=\"13\" object_flags=\"\" color=\"-1\"/>"
             "</objects></scene></level></Quest>",
         "level A\n scene s size 0,0 offset 0,0 flags 0 childs 1\n"
         "  image o of=0 ef=12 at 0,0 angle 0 size 0,0 color 255 255 255 255 image=\n",
         {}},
        {"an unknown type is skipped with a warning",
         d + "<Quest><level id=\"A\"><scene id=\"s\"><objects>"
             "<object id=\"x\" type=\"sprite\"/><object id=\"y\"/><thing id=\"z\" type=\"image\"/>"
             "<group id=\"g\"><object id=\"w\" type=\"Image\"/><object id=\"v\" type=\"image\" color=\"-1\"/></group>"
             "</objects></scene></level></Quest>",
         "level A\n scene s size 0,0 offset 0,0 flags 0 childs 1\n"
         "  group g of=0 ef=0\n"
         "    image v of=0 ef=0 at 0,0 angle 0 size 0,0 color 255 255 255 255 image= in g\n",
         {L"core/20: Quest file \"properties/quest.xml\": object \"x\" of unknown type \"sprite\" skipped",
          L"core/20: Quest file \"properties/quest.xml\": object \"y\" of unknown type \"\" skipped",
          L"core/20: Quest file \"properties/quest.xml\": object \"w\" of unknown type \"Image\" skipped"}},
        {"every sibling after the first level is a level",
         d + "<Quest><meta id=\"M\"/><level id=\"A\"/><notes id=\"B\"><scene id=\"n\"/></notes>"
             "<level id=\"C\"/></Quest>",
         "level A\nlevel B\n scene n size 0,0 offset 0,0 flags 0 childs 0\nlevel C\n",
         {}},
        {"a missing file leaves the quest empty",
         "",
         "",
         {L"core/30: CSettings::LoadXml failed on file properties/quest.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // The error_code overload reports an absent file instead of throwing. Removing first keeps
        // the missing-file case from seeing an earlier case's file.
        std::filesystem::remove(app.Game().File("properties/quest.xml"), ignored);
        if (!c.file.empty()) WriteQuest(c.file);
        // The log is cleared after writing, so each case's log holds only what Load says.
        ClearLog();
        CQuest quest;
        quest.Load();
        EXPECT_EQ(Outline(quest), c.expected);
        EXPECT_EQ(CoreLog(), c.log);
    }
}

TEST_F(QuestFileTest, ScriptsWithSpecialCharactersSurviveSaveAndLoad)
{
    // The script holds every character XML escapes, plus a tab, a CR and an LF.
    const std::string script = "if a < b and c > d then\n\tprint(\"x & 'y'\")\r\nend";
    CQuest quest;
    CLevel::Ptr level = new CLevel;
    level->SetId(L"A");
    level->SetLuaScript(script, CLevel::ScriptLevel);
    // A non-ASCII UTF-8 sequence in the start script must come back as the same bytes.
    level->SetLuaScript("-- \xC3\xA4", CLevel::ScriptStart);
    CScene::Ptr scene = new CScene;
    scene->SetScript(script);
    CImageObject* image = new CImageObject;
    // An id made only of markup characters checks escaping in attributes other than scripts.
    image->SetId(L"<\"&'>");
    image->SetHint(L"tab\there");
    // Each script slot gets its own text, so a slot mix-up on reading would show.
    for (int i = 0; i < CBaseSceneObject::ScriptCount; ++i) image->SetLuaScript(script + std::to_string(i), i);
    scene->InsertObject(image, nullptr);
    level->InsertScene(scene, nullptr);
    quest.InsertLevel(level, nullptr);

    const std::string saved = Saved(quest);
    // Newline, tab and CR are written as character references, because an XML reader turns raw
    // ones in attribute values into spaces. The characters <, >, & and both quotes use named
    // entities.
    EXPECT_NE(
        saved.find("s1=\"if a &lt; b and c &gt; d then&#x0A;&#x09;print(&quot;x &amp; &apos;y&apos;&quot;)&#x0D;&#x0A;"
                   "end\""),
        std::string::npos)
        << saved;
    WriteQuest(saved);
    CQuest loaded;
    loaded.Load();
    ASSERT_EQ(loaded.EnumLevels(), 1u);
    // The single level, its scene and its image are taken by position.
    const CLevel& back = *Elements(loaded.GetLevels()).front();
    EXPECT_EQ(back.GetLuaScript(CLevel::ScriptLevel), script);
    EXPECT_EQ(back.GetLuaScript(CLevel::ScriptStart), "-- \xC3\xA4");
    const CScene& backScene = *Elements(back.GetScenes()).front();
    EXPECT_EQ(backScene.GetScript(), script);
    const CBaseSceneObject& backImage = *Elements(backScene.GetObjects()).front();
    EXPECT_EQ(backImage.GetIdRef(), L"<\"&'>");
    EXPECT_EQ(backImage.GetHint(), L"tab\there");
    for (int i = 0; i < CBaseSceneObject::ScriptCount; ++i)
        EXPECT_EQ(backImage.GetLuaScript(i), script + std::to_string(i));
    // Saving the loaded quest again gives the same bytes.
    EXPECT_EQ(Saved(loaded), saved);
}

TEST_F(QuestFileTest, NonFiniteValuesAreWrittenAsZero)
{
    // NaN and both infinities go into scene size and offset, object position, angle and size, and
    // an area point.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    CLevel::Ptr level = new CLevel;
    CScene::Ptr scene = new CScene;
    scene->SetSize(vorn::misc::Vector<float>(nan, 5));
    scene->SetOffset(vorn::misc::Vector<float>(-inf, inf));
    CImageObject* image = new CImageObject;
    image->SetPos(vorn::misc::Vector<float>(nan, 1.5f));
    image->SetAngle(inf);
    image->SetSize(vorn::misc::Vector<float>(3, -inf));
    scene->InsertObject(image, nullptr);
    CArea* area = new CArea;
    area->InsertPoint(new hobe::CAreaPoint(vorn::misc::Vector<float>(inf, nan)), nullptr);
    scene->InsertArea(area, nullptr);
    level->InsertScene(scene, nullptr);
    const std::string text = SaveLevel(*level, false);
    // Each non-finite value is written as 0, while finite values beside it such as 5 and 1.5 are
    // kept, and 1.5 is written with three decimals.
    EXPECT_NE(text.find("size=\"0 5\" offset=\"0 0\""), std::string::npos) << text;
    EXPECT_NE(text.find("offset=\"0 1.500\" angle=\"0\" size=\"3 0\""), std::string::npos) << text;
    EXPECT_NE(text.find("<point offset=\"0 0\" />"), std::string::npos) << text;
}

// The numeric attributes of the file, each holding a bad value in a quest
// whose second level must load all the same.
struct BadValue {
    const char* scene;     // attributes of the scene
    const char* content;   // the scene's content
    const char* expected;  // the first level described
    const char* attribute;
};

std::string FirstLevelLine(const std::string& description)
{
    // The text is cut at level L2; when that text is absent, find gives npos and the whole
    // description is kept.
    return description.substr(0, description.find("level L2"));
}

TEST_F(QuestFileTest, BadNumbersAreLoggedAndTheRestLoads)
{
    // "abc" counts as absent; "nan", "inf" and numbers too big read 0.
    const char* const values[] = {"abc", "nan", "inf", "-inf", "1e99", "99999999999", "5 abc", "1 2 3", "0x10", "#"};
    const char* const attributes[] = {"flags",    "size",  "offset", "object_flags", "editor_flags",
                                      "o.offset", "angle", "o.size", "point",        "color"};
    for (const char* attribute : attributes) {
        for (const char* value : values) {
            const std::string name = attribute;
            const std::string v = value;
            // The defaults give a valid object colour and point, so only the attribute under test
            // is bad.
            std::string sceneAttributes, objectAttributes = " color=\"-1\"", pointValue = "1 2";
            // Scene attributes go on the scene, and point and color have their own slots. The o.
            // prefix marks the object's own offset and size and is stripped from the attribute
            // name.
            if (name == "flags" || name == "size" || name == "offset") sceneAttributes = name + "=\"" + v + "\"";
            else if (name == "point") pointValue = v;
            else if (name == "color") objectAttributes = " color=\"" + v + "\"";
            else objectAttributes += " " + (name.rfind("o.", 0) == 0 ? name.substr(2) : name) + "=\"" + v + "\"";
            SCOPED_TRACE(name + "=" + v);
            WriteScene(sceneAttributes, "<objects><object id=\"o\" type=\"image\"" + objectAttributes +
                                            "/></objects><areas><area id=\"a\"><point offset=\"" + pointValue +
                                            "\"/></area></areas>");
            ClearLog();
            CQuest quest;
            EXPECT_NO_THROW(quest.Load());
            EXPECT_EQ(quest.EnumLevels(), 2u);
            EXPECT_NE(quest.GetLevelById(L"L2"), nullptr);
            const std::vector<std::wstring> log = CoreLog();
            // A colour "#..." is the four-channel form, and a long integer is a float all right.
            const bool isFloat = name != "flags" && name != "object_flags" && name != "editor_flags" && name != "color";
            if ((name == "color" && v == "#") || (isFloat && v == "99999999999")) {
                EXPECT_EQ(log, std::vector<std::wstring>());
                continue;
            }
            // Every other combination logs exactly one line, naming the element, its id and the
            // raw attribute text.
            ASSERT_EQ(log.size(), 1u);
            const std::wstring element = name == "point"                                         ? L"point"
                                         : name == "flags" || name == "size" || name == "offset" ? L"scene"
                                                                                                 : L"object";
            // Area points carry no id, so their message shows an empty one.
            const std::wstring id = element == L"scene" ? L"s" : element == L"object" ? L"o" : L"";
            const std::wstring key =
                name == "point" ? L"offset" : platform::Utf8ToWide(name.rfind("o.", 0) == 0 ? name.substr(2) : name);
            EXPECT_EQ(log[0], L"core/30: Quest file \"properties/quest.xml\", element " + element + L", id \"" + id +
                                  L"\": bad number in " + key + L"=\"" + platform::Utf8ToWide(v) + L"\"");
            // What was read instead is 0 (or the absent value, 0 as well here).
            const std::string described = FirstLevelLine(Outline(quest));
            // Whatever was read in place of the bad value, no NaN or infinity reaches the loaded
            // numbers.
            EXPECT_EQ(described.find("nan"), std::string::npos) << described;
            EXPECT_EQ(described.find("inf"), std::string::npos) << described;
        }
    }
}

TEST_F(QuestFileTest, BadNumberReadsZeroOrCountsAsAbsent)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    // An object of the angle and offset given, its other numbers present.
    const Case cases[] = {
        {"5 nan", "at 5,0"},     // one unusable number reads 0, the other loads
        {"5 abc", "at 0,0"},     // not a number: absent
        {"1e39 -2", "at 0,-2"},  // too big for a float
        {"+3 4", "at 3,4"},      // the getters' plus sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Angle 2 and colour -1 are valid, so the matched text checks the offset alone and shows
        // that the angle after it still loads.
        WriteScene("", std::string("<objects><object id=\"o\" type=\"image\" color=\"-1\" offset=\"") + c.value +
                           "\" angle=\"2\"/></objects>");
        CQuest quest;
        quest.Load();
        const std::string described = Outline(quest);
        EXPECT_NE(described.find(std::string(c.expected) + " angle 2"), std::string::npos) << described;
    }
}

TEST_F(QuestFileTest, TruncatedFilesLoadWhatTheyHold)
{
    const std::string text = DataFile("quest.xml");
    // Every cut through the first lines and objects, then every 7th.
    for (size_t length = 0; length < text.size(); length += length < 800 ? 1 : 7) {
        // Each prefix is written as the whole quest file, from empty up to one byte short of the
        // full text.
        WriteQuest(text.substr(0, length));
        CQuest quest;
        EXPECT_NO_THROW(quest.Load()) << length;
        // The full file has two levels, so no prefix may yield more.
        EXPECT_LE(quest.EnumLevels(), 2u);
        // Whatever a cut leaves must still save without throwing.
        for (const CLevel::Ptr& level : Elements(quest.GetLevels())) EXPECT_NO_THROW(SaveLevel(*level, false));
    }
}

TEST_F(QuestFileTest, AQuestOfAHundredThousandLevelsLoadsWholeInOrder)
{
    // Each level's part of the tree is released as it is built, which must
    // cost the same for every level, not a walk over the ones left.
    constexpr int kCount = 100000;
    // The intro element before the first level is skipped, so L0 is the first level loaded.
    std::string text = std::string(kDeclaration) + "<Quest>\n<intro/>\n";
    for (int i = 0; i < kCount; ++i) text += "<level id=\"L" + std::to_string(i) + "\"><scene id=\"s\"/></level>\n";
    WriteQuest(text + "</Quest>\n");
    CQuest quest;
    quest.Load();
    ASSERT_EQ(quest.EnumLevels(), static_cast<unsigned>(kCount));
    int index = 0;
    // Levels come back in file order, each with its one scene.
    for (const CLevel::Ptr& level : Elements(quest.GetLevels())) {
        ASSERT_EQ(level->GetId(), L"L" + std::to_wstring(index)) << index;
        ASSERT_EQ(level->EnumScenes(), 1u) << index;
        ++index;
    }
    EXPECT_EQ(CoreLog(), std::vector<std::wstring>());
}

TEST_F(QuestFileTest, AFolderAsTheFileLeavesTheQuestEmpty)
{
    // A directory where the file should be makes reading fail with "Is a directory". The quest
    // stays empty, and two lines are logged.
    std::filesystem::create_directories(app.Game().File("properties/quest.xml"));
    CQuest quest;
    EXPECT_NO_THROW(quest.Load());
    EXPECT_EQ(quest.EnumLevels(), 0u);
    EXPECT_EQ(CoreLog(), (std::vector<std::wstring>{
                             L"core/30: CSettings::LoadXml: file properties/quest.xml cannot be read at offset 0 (Is a "
                             L"directory)",
                             L"core/30: CSettings::LoadXml failed on file properties/quest.xml"}));
}

TEST_F(QuestFileTest, AFailedSaveKeepsTheOldFileWhole)
{
    WriteQuest(DataFile("quest.xml"));
    CQuest quest;
    quest.Load();
    const std::string path = app.Game().File("properties/quest.xml");
    // The rename makes the content to be saved differ from the file on disk.
    quest.GetLevelById(L"L1")->SetId(L"renamed");

    // Writes beyond 64 bytes fail (EFBIG, not the signal).
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Past RLIMIT_FSIZE the process receives SIGXFSZ, which would end it by default; with the
    // signal ignored, the write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    // 64 bytes is far less than the quest's text, so the save cannot finish.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = quest.Save(platform::Utf8ToWide(path));
    // The limit and the handler are restored right after the save and before any expectation, so
    // the rest of the run writes normally.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    // The failed save leaves the old bytes in place.
    EXPECT_EQ(vorn::test::ReadFileBytes(path), DataFile("quest.xml"));
    EXPECT_EQ(LogOf(L"misc"), std::vector<std::wstring>{L"misc/20: Cannot open file to save (\"" +
                                                        platform::Utf8ToWide(path) + L"\"): File too large"});
    // Nothing else is left in properties, neither a partial file nor any other file beside
    // quest.xml.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(app.Game().File("properties")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"quest.xml"});
}

}  // namespace
