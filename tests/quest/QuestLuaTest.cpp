/*
 * Checks from Lua what RegisterQuestEngineForLua publishes under hobe: each model class's method
 * table, the constants on the classes, the holder, cursor and pair tables and the free functions,
 * and that registering again adds nothing. The QuestLua fixture registers the framework and then
 * the quest engine, and any binding report fails setup. Run executes a chunk and then checks that
 * no report was collected. Later tests build a level in Lua, walk it with cursors, clone it, save
 * it and drop it, and check that objects reached through lookups still answer after their removal
 * and after their level's release.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/Settings.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "quest/QuestLuaRegistration.h"
#include "script/Quillet.h"
#include "tests/script/ScriptFixture.h"

namespace {

using Methods = std::vector<std::pair<std::string, std::string>>;
using Errors = std::vector<std::string>;

// A state with the framework and then the quest engine published into it.
class QuestLua : public vorn::test::ScriptFixture {
protected:
    // Setup fails at once if either registration left a report, so each test starts with no
    // reports. Vec becomes a global shorthand for vorn.misc.FloatVector, which the chunks below
    // use to build positions and sizes.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        vorn::lua::RegisterFrameworkForLua(Lua());
        hobe::RegisterQuestEngineForLua(Lua());
        ASSERT_EQ(TakeErrors(), Errors());
        Do("Vec = vorn.misc.FloatVector");
    }

    // Runs a chunk that must raise no Lua error and no binding report.
    void Run(const std::string& chunk)
    {
        // Reports collected while the chunk runs are compared against an empty list, so a binding
        // complaint fails the test even when the chunk itself raises no Lua error.
        Do(chunk);
        EXPECT_EQ(TakeErrors(), Errors());
    }
};

// One object of each model class, the abstract ones as views of a picture.
const char* const kObjects = R"(
    quest = hobe.CQuest() level = hobe.CLevel() scene = hobe.CScene() group = hobe.CSceneGroup()
    image = hobe.CImageObject() clip = hobe.CClipObject() area = hobe.CArea() point = hobe.CAreaPoint(Vec(1, 2))
    base = __cast(image, 'hobe.CBaseSceneObject') sceneObject = __cast(image, 'hobe.CSceneObject')
    object = __cast(image, 'hobe.CObject')
    cursor = scene.GetObjects() constCursor = __const(scene).GetObjects()
)";

// Each entry pairs a global made by kObjects with the methods its table must expose, each with a
// code string that ExpectMethods receives unchanged. base, sceneObject and object are the same
// picture cast to its base classes, so their lists show what each of those classes publishes.
const std::pair<const char*, Methods> kClassMethods[] = {
    {"quest",
     {{"Load", "n"},
      {"Save", "c"},
      {"EnumLevels", "c"},
      {"GetLevels", "cn"},
      {"GetLevelById", "c"},
      {"InsertLevel", "n"},
      {"RemoveLevel", "n"}}},
    {"level",
     {{"GetSceneById", "c"},
      {"Clone", "c"},
      {"UpdateLinks", "n"},
      {"EnumScenes", "c"},
      {"GetId", "c"},
      {"SetId", "n"},
      {"InsertScene", "n"},
      {"RemoveScene", "n"},
      {"GetScenes", "cn"},
      {"GetSound", "c"},
      {"SetSound", "n"},
      {"RemoveObject", "n"},
      {"GetLuaScript", "c"},
      {"SetLuaScript", "n"},
      {"RunStartLevelScript", "n"},
      {"RunLevelScript", "n"},
      {"SetShowChildSceneAreas", "n"},
      {"GetShowChildSceneAreas", "c"},
      {"UpdateHint", "n"},
      {"UpdateFocusedObject", "n"},
      {"FindObjectById", "c"},
      {"Load", "n"},
      {"Save", "c"}}},
    {"scene",
     {{"Draw", "c"},          {"DrawInEditor", "c"},  {"DrawGame", "c"},
      {"Update", "n"},        {"GetOffset", "c"},     {"SetOffset", "n"},
      {"GetSize", "c"},       {"SetSize", "n"},       {"GetId", "c"},
      {"SetId", "n"},         {"UpdateTotalChildList", "n"},
      {"InsertObject", "n"},  {"RemoveObject", "n"},  {"EnumObjects", "c"},
      {"GetObjects", "cn"},   {"EnumChilds", "c"},    {"GetChilds", "cn"},
      {"EnumAreas", "c"},     {"GetAreas", "cn"},     {"InsertArea", "n"},
      {"RemoveArea", "n"},    {"RaiseFlag", "n"},     {"ClearFlag", "n"},
      {"ReadFlag", "c"},      {"GetFlags", "c"},      {"SetFlags", "n"},
      {"GetScript", "c"},     {"SetScript", "n"},     {"GetParentLevel", "c"},
      {"SetParentLevel", "n"}, {"IsContentObject", "c"}, {"IsContentArea", "c"}}},
    {"base",
     {{"GetSize", "c"},          {"GetPos", "c"},           {"GetAngle", "c"},
      {"SetSize", "n"},          {"SetPos", "n"},           {"SetAngle", "n"},
      {"GetColor", "c"},         {"SetColor", "n"},         {"GetId", "c"},
      {"GetIdRef", "c"},         {"SetId", "n"},            {"GetHint", "c"},
      {"SetHint", "n"},          {"Update", "n"},           {"Draw", "c"},
      {"DrawGame", "c"},         {"DoDrawForEditor", "c"},  {"GetPoly", "c"},
      {"GetType", "c"},          {"GetParentGroup", "c"},   {"SetParentGroup", "n"},
      {"IsParentGroupVisible", "c"}, {"RaiseFlag", "n"},    {"ClearFlag", "n"},
      {"ReadFlag", "c"},         {"GetFlags", "c"},         {"SetFlags", "n"},
      {"GetLuaScript", "c"},     {"SetLuaScript", "n"},     {"RaiseObjectFlag", "n"},
      {"ClearObjectFlag", "n"},  {"ReadObjectFlag", "c"},   {"GetObjectFlags", "c"},
      {"SetObjectFlags", "n"},   {"Clone", "c"},            {"Save", "c"},
      {"Load", "n"}}},
    {"group",
     {{"RemoveChild", "n"},
      {"InsertChild", "n"},
      {"EnumChilds", "c"},
      {"GetChilds", "cn"},
      {"RaiseFlag", "n"},
      {"ClearFlag", "n"},
      {"ReadFlag", "c"},
      {"GetFlags", "c"},
      {"SetFlags", "n"},
      {"IsCurrent", "c"},
      {"SetCurrent", "n"},
      {"SetCurrentByNumber", "n"},
      {"GetFirstVisibleState", "c"},
      {"FindState", "c"},
      {"GetStateById", "c"}}},
    {"sceneObject", {{"GetSound", "c"}, {"SetSound", "n"}}},
    {"object", {{"SetPos", "n"}, {"GetSize", "c"}, {"SetSize", "n"}}},
    {"image",
     {{"SetTextureId", "n"}, {"GetImageSize", "c"}, {"PlayFromStart", "n"}, {"GetTotalTime", "c"}}},
    {"clip",
     {{"SetClipId", "n"},
      {"GetClipSize", "c"},
      {"GetClipTime", "c"},
      {"Play", "n"},
      {"Stop", "n"},
      {"Pause", "n"},
      {"DisableSounds", "n"},
      {"UseAlpha", "n"},
      {"IsUsingAlpha", "c"}}},
    {"area",
     {{"PointIsNearToContour", "c"},
      {"GetNearestPoint", "c"},
      {"UpdatePosition", "n"},
      {"InsertPoint", "n"},
      {"RemovePoint", "n"},
      {"EnumPoints", "c"},
      {"GetPoints", "cn"}}},
    {"point", {{"GetPos", "c"}, {"SetPos", "n"}}},
};

// kObjects must run first, because every table name in kClassMethods is a global that it creates.
TEST_F(QuestLua, EveryModelClassHasItsMethods)
{
    Run(kObjects);
    for (const auto& [table, methods] : kClassMethods) ExpectMethods(table, methods);
}

// Values are compared as the text that Eval returns. The last two cases look up base class values
// through CImageObject and CArea, so constants must also be reachable through derived classes.
TEST_F(QuestLua, ConstantsSitOnTheirClassesAndTheKinds)
{
    const std::pair<const char*, const char*> cases[] = {
        {"hobe.CLevel.SoundMovingToABox", "0"},
        {"hobe.CLevel.SoundOpenScene", "1"},
        {"hobe.CLevel.ScriptLevel", "0"},
        {"hobe.CLevel.ScriptStart", "1"},
        {"hobe.CLevel.ScriptCount", "2"},
        {"hobe.CScene.FlagMainScene", "1"},
        {"hobe.CScene.FlagSceneInNewWindow", "2"},
        {"hobe.CBaseSceneObject.FlagSelected", "1"},
        {"hobe.CBaseSceneObject.FlagNoDrag", "2"},
        {"hobe.CBaseSceneObject.FlagInvisible", "4"},
        {"hobe.CBaseSceneObject.FlagExpanded", "8"},
        {"hobe.CBaseSceneObject.ScriptMouseClick", "0"},
        {"hobe.CBaseSceneObject.ScriptMouseEnter", "1"},
        {"hobe.CBaseSceneObject.ScriptMouseLeave", "2"},
        {"hobe.CBaseSceneObject.ScriptInventoryClick", "3"},
        {"hobe.CBaseSceneObject.ScriptCount", "4"},
        {"hobe.CBaseSceneObject.ObjectFlagDisable", "1"},
        {"hobe.CBaseSceneObject.ObjectFlagHidden", "2"},
        {"hobe.CBaseSceneObject.ObjectFlagRemoved", "4"},
        {"hobe.CBaseSceneObject.ObjectFlagDoNotNeed", "8"},
        {"hobe.CBaseSceneObject.ObjectCanAlwaysTake", "16"},
        {"hobe.CBaseSceneObject.ObjectType", "1"},
        {"hobe.CBaseSceneObject.GroupType", "2"},
        {"hobe.CImageObject.ObjectFlagHidden", "2"},
        {"hobe.CArea.GroupType", "2"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
}

// Holder (PtrT), cursor (IteratorT) and pair types must exist as tables under hobe, and the three
// free functions as functions. The quest, plain objects, pictures, clips and areas must have no
// holder table.
TEST_F(QuestLua, HoldersCursorsPairsAndFunctionsArePublished)
{
    const char* const tables[] = {
        "CTreeNode",
        "CLevelPtrT",
        "CScenePtrT",
        "CBaseSceneObjectPtrT",
        "CSceneObjectPtrT",
        "CSceneGroupPtrT",
        "CAreaPointPtrT",
        "CQuest.LevelIteratorT",
        "CQuest.ConstLevelIteratorT",
        "CLevel.SceneIteratorT",
        "CLevel.ConstSceneIteratorT",
        "CSceneGroup.GroupChildIteratorT",
        "CSceneGroup.ConstGroupChildIteratorT",
        "CScene.AreaIteratorT",
        "CScene.ConstAreaIteratorT",
        "CArea.PointIteratorT",
        "CArea.ConstPointIteratorT",
        "BoolStringPair",
        "BoolAreaPointPair",
    };
    for (const char* table : tables) EXPECT_EQ(Eval(std::string("type(hobe.") + table + ")"), "table") << table;
    for (const char* function : {"LoadSceneChild_", "GetClipTime", "Clip_GetObjectById"})
        EXPECT_EQ(Eval(std::string("type(hobe.") + function + ")"), "function") << function;
    // No holder for the quest, objects, pictures, clips and areas.
    for (const char* table : {"CQuestPtrT", "CObjectPtrT", "CImageObjectPtrT", "CClipObjectPtrT", "CAreaPtrT"})
        EXPECT_EQ(Eval(std::string("hobe.") + table), "nil") << table;
    Run(kObjects);
    // scene.GetObjects() hands out a group-child cursor, so a scene's object list and a group's
    // children share one cursor type. The const form is reached through __const(scene).
    EXPECT_EQ(Eval("__get_type(cursor)"), "hobe.CSceneGroup.GroupChildIteratorT");
    EXPECT_EQ(Eval("__get_type(constCursor)"), "hobe.CSceneGroup.ConstGroupChildIteratorT");
    // The mutable cursor's Get carries the code cn and the const cursor's Get only c, while Next
    // and IsEnd match across both.
    ExpectMethods("cursor", {{"Get", "cn"}, {"Next", "n"}, {"IsEnd", "c"}});
    ExpectMethods("constCursor", {{"Get", "c"}, {"Next", "n"}, {"IsEnd", "c"}});
}

// Setup already registered the engine once, so this call is the second. It must report nothing and
// leave every class's method list as it was.
TEST_F(QuestLua, RegisteringTwiceAddsNoOverloads)
{
    hobe::RegisterQuestEngineForLua(Lua());
    EXPECT_EQ(TakeErrors(), Errors());
    Run(kObjects);
    for (const auto& [table, methods] : kClassMethods) ExpectMethods(table, methods);
    // Counting CLevel's entries before and after a third registration shows that the class table
    // gains no keys.
    Run("n = 0 for _ in pairs(hobe.CLevel) do n = n + 1 end");
    const std::string entries = Eval("n");
    hobe::RegisterQuestEngineForLua(Lua());
    Run("n = 0 for _ in pairs(hobe.CLevel) do n = n + 1 end");
    EXPECT_EQ(Eval("n"), entries);
    // The free function still answers after the repeated registrations: GetClipTime on nil gives
    // 0.
    EXPECT_EQ(Eval("hobe.GetClipTime(nil)"), "0");
}

// A level with a scene "main": a door group of two pictures, a clip and an
// area of three points; built, walked, cloned, saved and let go.
TEST_F(QuestLua, SceneBuiltIteratedClonedSavedAndDropped)
{
    // Objects go in with nil as their predecessor or after a named sibling. UpdateTotalChildList
    // and UpdateLinks run before the walks. walk collects GetId from a cursor until IsEnd. The
    // clone and the level built from level by hobe.CLevel(level) are then changed separately, so
    // their effects on the source can be told apart.
    Run(R"(
        quest = hobe.CQuest()
        local level = hobe.CLevel() level.SetId('L1')
        quest.InsertLevel(level, nil)
        local scene = hobe.CScene() scene.SetId('main') scene.SetSize(Vec(400, 300))
        scene.RaiseFlag(hobe.CScene.FlagMainScene)
        level.InsertScene(scene, nil)
        local door = hobe.CSceneGroup() door.SetId('door')
        local open = hobe.CImageObject() open.SetId('open') open.SetPos(Vec(10, 20)) open.SetSize(Vec(4, 6))
        local closed = hobe.CImageObject() closed.SetId('closed') closed.SetPos(Vec(30, 40))
        door.InsertChild(open, nil) door.InsertChild(closed, open)
        scene.InsertObject(door, nil)
        local clip = hobe.CClipObject() clip.SetId('lamp')
        scene.InsertObject(clip, door)
        local desk = hobe.CArea() desk.SetId('desk')
        local a = hobe.CAreaPoint(Vec(0, 0))
        desk.InsertPoint(a, nil)
        desk.InsertPoint(hobe.CAreaPoint(Vec(100, 0)), a)
        desk.InsertPoint(hobe.CAreaPoint(Vec(0, 100)), nil)
        scene.InsertArea(desk, nil)
        scene.UpdateTotalChildList()
        level.UpdateLinks()

        local function walk(cursor)
            local ids = {}
            while not cursor.IsEnd() do ids[#ids + 1] = tostring(cursor.Get().GetId()) cursor.Next() end
            return table.concat(ids, ' ')
        end
        objects = walk(scene.GetObjects())
        childs = walk(scene.GetChilds())
        states = walk(door.GetChilds())
        areas = walk(scene.GetAreas())
        local corners = {}
        local cursor = desk.GetPoints()
        while not cursor.IsEnd() do
            local p = cursor.Get().GetPos()
            corners[#corners + 1] = p.X .. ',' .. p.Y
            cursor.Next()
        end
        points = table.concat(corners, ' ')
        local levels = quest.GetLevels()
        firstLevel = tostring(levels.Get().GetId())
        doorPos = door.GetPos().X .. ',' .. door.GetPos().Y

        copy = level.Clone()
        copy.GetSceneById('main').RemoveObject(copy.GetSceneById('main').IsContentObject('lamp'))
        copyObjects = copy.GetSceneById('main').EnumObjects()
        sourceObjects = level.GetSceneById('main').EnumObjects()
        local shared = hobe.CLevel(level)
        shared.GetSceneById('main').SetId('renamed')
        renamed = level.GetSceneById('renamed') ~= nil and copy.GetSceneById('main') ~= nil
        stateClone = open.Clone()
        stateCloneId = tostring(stateClone.GetId())
    )");
    // objects lists only the scene's direct objects, in insertion order. childs also holds the
    // door's two states, placed ahead of the lamp.
    EXPECT_EQ(Eval("objects"), "door lamp");
    EXPECT_EQ(Eval("childs"), "open closed lamp");
    EXPECT_EQ(Eval("states"), "open closed");
    EXPECT_EQ(Eval("areas"), "desk");
    // A point inserted with nil as its predecessor goes first. (0,100) went in last with nil and
    // so leads, followed by 0,0 and the 100,0 that was inserted after it.
    EXPECT_EQ(Eval("points"), "0,100 0,0 100,0");
    EXPECT_EQ(Eval("firstLevel"), "L1");
    // The door's position comes out as 20,30, midway between its states at 10,20 and 30,40.
    EXPECT_EQ(Eval("doorPos"), "20,30");
    // The clone lost lamp while the source kept both objects, so removing from the clone leaves
    // the source's scene untouched. renamed is true because the rename made through
    // hobe.CLevel(level) is seen by level itself, while the clone still has main.
    EXPECT_EQ(Eval("copyObjects"), "1");
    EXPECT_EQ(Eval("sourceObjects"), "2");
    EXPECT_EQ(Eval("renamed"), "true");
    EXPECT_EQ(Eval("stateCloneId"), "open");

    // mkstemp creates a unique file, and the descriptor is closed at once because Save takes a
    // path. The file is deleted right after reading and before the checks, so a failed expectation
    // leaves nothing behind.
    char path[] = "/tmp/questluaXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    Run(std::string("quest.Save('") + path + "')");
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::remove(path);
    // The saved text must hold the level, the scene under the id given through the shared level,
    // and a group element for the door.
    EXPECT_NE(text.str().find("<level id=\"L1\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("id=\"renamed\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("<group "), std::string::npos) << text.str();

    // Collecting twice lets objects freed by finalizers in the first cycle be reclaimed in the
    // second.
    Run("quest = nil copy = nil stateClone = nil collectgarbage() collectgarbage()");
}

// Lookups and cursors hand out counted objects: one taken out of its scene,
// or whose level has left the quest and every Lua value, still answers.
// (The values a lookup makes keep the value it was made from alive, so the
// level is reached through the quest, which keeps only the quest.)
TEST_F(QuestLua, ObjectsStayValidAfterTheirRemovalAndTheLevelsRelease)
{
    // Every local is dropped and collected before the lookups, so the level survives only through
    // the quest. Each value found is then detached from the model, by removing it, its area point,
    // its state or finally its level, before it is read.
    Run(R"(
        quest = hobe.CQuest()
        local level = hobe.CLevel() level.SetId('L1')
        quest.InsertLevel(level, nil)
        local scene = hobe.CScene() scene.SetId('s')
        level.InsertScene(scene, nil)
        level.UpdateLinks()
        local group = hobe.CSceneGroup() group.SetId('door')
        local state = hobe.CImageObject() state.SetId('open') state.SetHint('Open door')
        group.InsertChild(state, nil) state.SetParentGroup(group)
        scene.InsertObject(group, nil)
        local key = hobe.CImageObject() key.SetId('key') key.SetHint('Key')
        scene.InsertObject(key, nil)
        local area = hobe.CArea() area.SetId('desk')
        area.InsertPoint(hobe.CAreaPoint(Vec(5, 5)), nil)
        scene.InsertArea(area, nil)
        level = nil scene = nil group = nil state = nil key = nil area = nil
        collectgarbage() collectgarbage()

        level = quest.GetLevelById('L1')
        found = level.FindObjectById('key', false, false)
        inScene = level.GetSceneById('s').IsContentObject('key')
        cursorObject = level.GetSceneById('s').GetObjects().Get()
        areaFound = level.GetSceneById('s').IsContentArea('desk')
        areaCursor = level.GetSceneById('s').GetAreas().Get()
        groupFound = level.GetSceneById('s').IsContentObject('door')
        stateFound = __cast(groupFound, 'hobe.CSceneGroup').GetStateById('open')
        stateParent = stateFound.GetParentGroup()
        nearest = areaFound.GetNearestPoint(Vec(6, 6))
        sceneFound = level.GetSceneById('s')
        levelCursor = quest.GetLevels().Get()

        level.RemoveObject('key')
        sceneFound.RemoveArea(areaFound)
        __cast(groupFound, 'hobe.CSceneGroup').RemoveChild(stateFound)
        sceneFound.RemoveObject(groupFound)
        areaFound.RemovePoint(nearest.second)
        collectgarbage() collectgarbage()
        afterRemoval = tostring(found.GetHint()) .. ' ' .. tostring(inScene.GetId()) .. ' ' ..
            tostring(cursorObject.GetId()) .. ' ' .. tostring(areaFound.GetId()) .. ' ' ..
            tostring(areaCursor.GetId()) .. ' ' .. tostring(stateFound.GetHint()) .. ' ' ..
            tostring(stateParent.GetId()) .. ' ' .. nearest.second.GetPos().X

        quest.RemoveLevel(level)
        level = nil levelCursor = nil
        collectgarbage() collectgarbage()
        afterRelease = tostring(found.GetId()) .. ' ' .. tostring(stateFound.GetId()) .. ' ' ..
            tostring(sceneFound.GetId()) .. ' ' .. tostring(sceneFound.GetParentLevel()) .. ' ' .. quest.EnumLevels()
        found = nil inScene = nil cursorObject = nil areaFound = nil areaCursor = nil groupFound = nil
        stateFound = nil stateParent = nil nearest = nil sceneFound = nil quest = nil
        collectgarbage() collectgarbage()
    )");
    // cursorObject is key, not door: key was inserted with nil after door and so sits first.
    // stateParent still answers door after the state left the group. nearest.second is the area's
    // only point, at 5,5, and it still reports X 5 after RemovePoint.
    EXPECT_EQ(Eval("afterRemoval"), "Key key key desk desk Open door door 5");
    // After RemoveLevel and collection, found, stateFound and the scene keep their ids. The
    // scene's GetParentLevel prints nil, and quest.EnumLevels gives 0.
    EXPECT_EQ(Eval("afterRelease"), "key open s nil 0");
}

TEST_F(QuestLua, AGroupRefusesItselfAndAGroupHoldingIt)
{
    // outer holds inner, so inner refuses outer, and outer refuses itself. deepest sits under
    // inner, which is under outer, so it refuses outer too. Each refused insert leaves the child
    // counts unchanged.
    Run(R"(
        outer = hobe.CSceneGroup() outer.SetId('outer')
        inner = hobe.CSceneGroup() inner.SetId('inner')
        outer.InsertChild(inner, nil)
        inner.InsertChild(outer, nil)
        outer.InsertChild(outer, nil)
        local deepest = hobe.CSceneGroup()
        inner.InsertChild(deepest, nil)
        deepest.InsertChild(outer, nil)
        counts = outer.EnumChilds() .. inner.EnumChilds() .. deepest.EnumChilds()
    )");
    // The counts concatenate as 1 for outer (inner), 1 for inner (deepest) and 0 for deepest.
    EXPECT_EQ(Eval("counts"), "110");
    Run("outer = nil inner = nil collectgarbage() collectgarbage()");
}

TEST_F(QuestLua, FreeFunctionsLoadChildrenAndReadClips)
{
    // settings must live to the end of the test, because the constant published below holds the
    // raw element pointer taken from GetFirstChild.
    vorn::core::CSettings settings;
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<objects>
<object object_flags="2" id="key" hint="Key" type="image" offset="200 150" size="48 48" />
<group object_flags="0" id="door" hint="Door" >
<object id="open" type="image" />
</group>
<object id="odd" type="sparkle" />
<area id="desk" />
</objects>)";
    ASSERT_TRUE(settings.ParseXml(xml.data(), xml.size()));
    // The parsed root element becomes the constant test.objects, so the chunk can hand its child
    // elements to LoadSceneChild_.
    Lua().Install(quillet::Namespace("test").AddConstant(quillet::Constant("objects", settings.GetFirstChild().get())));
    Run(R"(
        local function load(element)
            local child = hobe.LoadSceneChild_(element, false)
            return child and (tostring(child.GetId()) .. ':' .. child.GetType() .. ':' .. child.GetObjectFlags()) or 'nil'
        end
        loaded = load(test.objects.GetChild('object', false)) .. ' ' .. load(test.objects.GetChild('group', false)) ..
            ' ' .. load(test.objects.GetChildByAttribute('object', 'id', 'odd', false)) .. ' ' ..
            load(test.objects.GetChild('area', false))
        local group = __cast(hobe.LoadSceneChild_(test.objects.GetChild('group', false), false), 'hobe.CSceneGroup')
        states = group.EnumChilds()
        nilClip = hobe.GetClipTime(nil)
        noObject = tostring(hobe.Clip_GetObjectById(nil, 'a'))
    )");
    // The image object gives key, type 1 and object_flags 2, and the group gives door, type 2 and
    // flags 0. The unknown type sparkle and the area element both load as nil.
    EXPECT_EQ(Eval("loaded"), "key:1:2 door:2:0 nil nil");
    // The loaded door group holds its one nested object element, open, as its single state.
    EXPECT_EQ(Eval("states"), "1");
    // Both free functions accept nil: GetClipTime gives 0, and Clip_GetObjectById gives nil.
    EXPECT_EQ(Eval("nilClip"), "0");
    EXPECT_EQ(Eval("noObject"), "nil");
}

}  // namespace
