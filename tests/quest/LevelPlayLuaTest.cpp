/*
 * Checks that registering the framework, the quest engine and the mini-games publishes the play
 * classes into one Lua state, and that a few of their calls behave as the level scripts need. The
 * fixture inits the application, registers all three into the script fixture's state and asserts
 * that nothing was reported. Its Run helper fails the test on any error text a chunk leaves
 * behind. kObjects makes one object of each class as a global, and kClassMethods names the methods
 * each of those globals must offer. The last two tests trace box items, FindObjectInventCondition
 * and OnClose through Lua and back into C++.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/FrameworkLuaRegistration.h"
#include "quest/Cursor.h"
#include "quest/MiniGamesLuaRegistration.h"
#include "quest/QuestLuaRegistration.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/script/ScriptFixture.h"

namespace vorn::test {
namespace {

using Methods = std::vector<std::pair<std::string, std::string>>;
using Errors = std::vector<std::string>;

// An application and a state with the framework, the quest engine and the
// mini-games published into it.
class LevelPlayLua : public ScriptFixture {
protected:
    // files is declared before app, so the game folder from GameXml exists before TestApp is built
    // and before SetUp calls Init.
    LevelPlayLua() : files(GameXml("")) {}
    void SetUp() override
    {
        ScriptFixture::SetUp();
        EXPECT_TRUE(app.Init());
        // The mini-games go last, after the framework and the quest engine they build on; the
        // errors of all three are checked together just below.
        lua::RegisterFrameworkForLua(Lua());
        hobe::RegisterQuestEngineForLua(Lua());
        vornminigames::RegisterMiniGamesForLua(Lua());
        ASSERT_EQ(TakeErrors(), Errors());
        // Gives chunks a short global name for the float vector class.
        Do("Vec = vorn.misc.FloatVector");
    }
    void TearDown() override
    {
        // The cursor is a process-wide singleton, so whatever a test put into it is cleared before
        // the next test starts.
        hobe::CCursor::Instance().ClearCursor(true);
        ScriptFixture::TearDown();
    }

    // Do alone does not fail on reported errors; taking them after each chunk makes any error text
    // a failure of the chunk that caused it.
    void Run(const std::string& chunk)
    {
        Do(chunk);
        EXPECT_EQ(TakeErrors(), Errors());
    }

    AppFixture files;
    TestApp app;
};

// One object of each play class.
const char* const kObjects = R"(
    box = hobe.CObjectsBox() cursor = hobe.CCursor() scene = hobe.CSceneWidget()
    boxWidget = hobe.CObjectsBoxWidget() alpha = hobe.CAlphaImageWidget("", "alpha", 0, 0)
    game = vornminigames.CMiniGameWidget("game")
    image = hobe.CImageObject() image.SetId("a")
    item = hobe.BoxItem(image, image)
    box.InsertObject(image, nil)
    items = box.GetObjects() constItems = __const(box).GetObjects()
)";

// Each entry names a global made by kObjects and the methods expected on it, each with the code
// string that ExpectMethods checks.
const std::pair<const char*, Methods> kClassMethods[] = {
    {"box",
     {{"InsertObject", "n"},
      {"RemoveObject", "n"},
      {"EnumObjects", "c"},
      {"Clear", "n"},
      {"FindObjectInBox", "c"},
      {"SetItemNextState", "n"},
      {"SetItemStateById", "n"},
      {"GetObject", "c"},
      {"GetObjects", "cn"}}},
    {"items", {{"Get", "c"}, {"Next", "n"}, {"IsEnd", "c"}}},
    {"constItems", {{"Get", "c"}, {"Next", "n"}, {"IsEnd", "c"}}},
    {"cursor",
     {{"Draw", "c"},
      {"ClearCursor", "n"},
      {"SetCursorObject", "n"},
      {"GetCursorObject", "c"},
      {"SetWorkAreaSize", "n"},
      {"SetWorkAreaOffset", "n"},
      {"SetIsDrag", "n"},
      {"GetIsDrag", "c"},
      {"SetShowHints", "n"},
      {"GetShowHints", "c"},
      {"SetHintOffset", "n"},
      {"GetHintOffset", "c"},
      {"SetHintText", "n"},
      {"GetHintText", "c"},
      {"SetCursorObjectScale", "n"},
      {"SetObjectOffset", "n"},
      {"SetPreObjectOffset", "n"},
      {"SetPreObject", "n"},
      {"SetObjectWidth", "n"},
      {"SetHintFont", "n"},
      {"SetDisableHints", "n"},
      {"GetDisableHints", "c"}}},
    {"scene",
     {{"SetScene", "n"},
      {"GetScene", "c"},
      {"CloseChildScenes", "n"},
      {"CloseChildSceneById", "n"},
      {"GetSceneId", "c"},
      {"RunMouseCickScript", "n"},
      {"RunIventoryClickScript", "n"},
      {"OnMouseDown", "n"},
      {"OnMouseUp", "n"},
      {"SetInitPos", "n"},
      {"GetInitPos", "c"},
      {"SetCloseButtonText", "n"},
      {"UpdateCloseButtonPos", "n"},
      {"IsDead", "c"},
      // and the widget's own
      {"SetSize", "n"}}},
    {"boxWidget", {{"SetObjectsBox", "n"}, {"GetSelectedObject", "c"}, {"GetOverObject", "c"}, {"SetSize", "n"}}},
    // Every method of the image widget.
    {"alpha", {{"SetImage", "nn"}, {"GetImage", "cn"}, {"SetSize", "n"}}},
    {"game",
     {{"SetOnCharScriptName", "n"},
      {"GetOnCharScriptName", "c"},
      {"SetOnKeyDownScriptName", "n"},
      {"GetOnKeyDownScriptName", "c"},
      {"SetOnKeyUpScriptName", "n"},
      {"GetOnKeyUpScriptName", "c"},
      {"SetOnMouseMoveScriptName", "n"},
      {"GetOnMouseMoveScriptName", "c"},
      {"SetOnMouseDownScriptName", "n"},
      {"GetOnMouseDownScriptName", "c"},
      {"SetOnMouseUpScriptName", "n"},
      {"GetOnMouseUpScriptName", "c"},
      {"SetOnDoubleClickScriptName", "n"},
      {"GetOnDoubleClickScriptName", "c"},
      {"SetOnMouseWheelScriptName", "n"},
      {"GetOnMouseWheelScriptName", "c"},
      {"SetOnUpdateScriptName", "n"},
      {"GetOnUpdateScriptName", "c"},
      {"SetGroupScriptName", "n"},
      {"GetGroupScriptName", "c"},
      {"SetOnPreferredSizeScriptName", "n"},
      {"GetOnPreferredSizeScriptName", "c"},
      {"SetOnChildActionScriptName", "n"},
      {"GetOnChildActionScriptName", "c"},
      {"SetOnLoadScriptName", "n"},
      {"GetOnLoadScriptName", "c"},
      {"OnEndGame", "n"},
      {"SetGameResult", "n"},
      {"GetGameResult", "c"},
      {"OnMouseMove", "n"},
      {"GetPreferredSize", "c"}}},
};

TEST_F(LevelPlayLua, EveryPlayClassHasItsMethods)
{
    // The objects must exist first, since ExpectMethods looks up each table by its global name.
    Run(kObjects);
    for (const auto& [table, methods] : kClassMethods) ExpectMethods(table, methods);
    // The iterators are nested under the box class, and both fields of a BoxItem are object
    // pointer holders.
    EXPECT_EQ(Eval("__get_type(items)"), "hobe.CObjectsBox.ObjectsListIteratorT");
    EXPECT_EQ(Eval("__get_type(constItems)"), "hobe.CObjectsBox.ConstObjectsListIteratorT");
    EXPECT_EQ(Eval("__get_type(item.Item)"), "hobe.CBaseSceneObjectPtrT");
    EXPECT_EQ(Eval("__get_type(item.InventState)"), "hobe.CBaseSceneObjectPtrT");
}

TEST_F(LevelPlayLua, HoldersSingletonsFunctionsAndConstantsArePublished)
{
    for (const char* table :
         {"hobe.BoxItem", "hobe.CObjectsBox", "hobe.CObjectsBoxPtrT", "hobe.CObjectsBox.ObjectsListIteratorT",
          "hobe.CObjectsBox.ConstObjectsListIteratorT", "hobe.CCursor", "hobe.CCursorPtrT", "hobe.g_Cursor",
          "hobe.CSceneWidget", "hobe.CSceneWidgetPtrT", "hobe.CObjectsBoxWidget", "hobe.CObjectsBoxWidgetPtrT",
          "hobe.CAlphaImageWidget", "hobe.CAlphaImageWidgetPtrT", "vornminigames.CMiniGameWidget",
          "vornminigames.CMiniGameWidgetPtrT"})
        EXPECT_EQ(Eval(std::string("type(") + table + ")"), "table") << table;
    for (const char* function : {"hobe.StartLevel", "hobe.OnClose", "hobe.FindObjectInventCondition",
                                 "hobe.CSceneWidget.ClearScriptCache", "hobe.g_Cursor.Instance"})
        EXPECT_EQ(Eval(std::string("type(") + function + ")"), "function") << function;
    // No state "hobe_level" when the mini-games were registered.
    EXPECT_EQ(Eval("vornminigames.g_MainLua"), "nil");
    // Setting drag through Lua and reading it in C++ shows that g_Cursor.Instance reaches the same
    // singleton that TearDown clears.
    Run("hobe.g_Cursor.Instance().SetIsDrag(true)");
    EXPECT_EQ(Eval("hobe.g_Cursor.Instance().GetIsDrag()"), "true");
    EXPECT_TRUE(hobe::CCursor::Instance().GetIsDrag());
    // Drag is put back by hand so the flag set above does not reach later tests.
    hobe::CCursor::Instance().SetIsDrag(false);
    EXPECT_EQ(Eval("__get_type(hobe.g_Cursor.Instance())"), "hobe.CCursor");
    // The bases: the play widgets are widgets, the alpha image an image widget.
    for (const char* made : {"hobe.CSceneWidget()", "hobe.CObjectsBoxWidget()", "vornminigames.CMiniGameWidget('g')"})
        EXPECT_EQ(Eval(std::string("__cast(") + made + ", 'vorn.gui.CWidget') ~= nil"), "true") << made;
    EXPECT_EQ(Eval("__cast(hobe.CAlphaImageWidget('', 'a', 0, 0), 'vorn.gui.CImageWidget') ~= nil"), "true");
    EXPECT_EQ(TakeErrors(), Errors());
}

TEST_F(LevelPlayLua, TheMainLuaConstantIsTheLevelStateAtRegistration)
{
    // The level state is created before registering again, so this second registration sees it and
    // stores it as g_MainLua.
    lua::CLua level(L"hobe_level", false);
    vornminigames::RegisterMiniGamesForLua(Lua());
    EXPECT_EQ(Eval("vornminigames.g_MainLua.GetId()"), "hobe_level");
}

// group "key" holds "__cur" and then "__inv"; the box gets group first and plain second. The items
// read back are "key/__inv" and "plain/plain", so a group's inventory state is its "__inv" child
// and a plain object stands for itself. GetObject(2) is past the two items and gives nil.
TEST_F(LevelPlayLua, BoxItemsAreCopiesThatOutliveTheBoxsChanges)
{
    Run(R"(
        group = hobe.CSceneGroup() group.SetId("key")
        cur = hobe.CImageObject() cur.SetId("__cur") inv = hobe.CImageObject() inv.SetId("__inv")
        group.InsertChild(cur, nil) group.InsertChild(inv, cur)
        plain = hobe.CImageObject() plain.SetId("plain")
        box = hobe.CObjectsBox()
        box.InsertObject(group, nil) box.InsertObject(plain, group)
        first = box.GetObject(0)
        past = box.GetObject(2)
        ids = {}
        local it = box.GetObjects()
        while not it.IsEnd() do
          local item = it.Get()
          ids[#ids + 1] = tostring(item.Item.GetId()) .. "/" .. tostring(item.InventState.GetId())
          it.Next()
        end
        made = hobe.BoxItem(plain, cur)
        group, cur, inv, plain = nil, nil, nil, nil
        box.Clear()
        collectgarbage() collectgarbage()
    )");
    // Expectations are read only after the box was cleared and every Lua name for the objects
    // dropped and collected, so first and made must still hold their objects.
    EXPECT_EQ(Eval("table.concat(ids, ' ')"), "key/__inv plain/plain");
    EXPECT_EQ(Eval("past"), "nil");
    EXPECT_EQ(Eval("box.EnumObjects()"), "0");
    EXPECT_EQ(Eval("first.Item.GetId()"), "key");
    EXPECT_EQ(Eval("first.InventState.GetId()"), "__inv");
    EXPECT_EQ(Eval("made.Item.GetId() .. '/' .. made.InventState.GetId()"), "plain/__cur");
}

// FindObjectInventCondition returns the "__inv" child of a group, the object itself for a plain
// one, and nil for nil. OnClose calls quest.OnClose in the state it is given and passes its answer
// on.
TEST_F(LevelPlayLua, FindObjectInventConditionAndOnClose)
{
    Run(R"(
        group = hobe.CSceneGroup() group.SetId("key")
        cur = hobe.CImageObject() cur.SetId("__cur") inv = hobe.CImageObject() inv.SetId("__inv")
        group.InsertChild(cur, nil) group.InsertChild(inv, cur)
        plain = hobe.CImageObject() plain.SetId("plain")
        shown = hobe.FindObjectInventCondition(group)
        group, cur, inv = nil, nil, nil
        collectgarbage() collectgarbage()
    )");
    // shown outlives the collected group, and it is typed as a scene object, not as a group.
    EXPECT_EQ(Eval("shown.GetId()"), "__inv");
    EXPECT_EQ(Eval("__get_type(shown)"), "hobe.CSceneObject");
    EXPECT_EQ(Eval("hobe.FindObjectInventCondition(plain).GetId()"), "plain");
    EXPECT_EQ(Eval("hobe.FindObjectInventCondition(nil)"), "nil");

    lua::CLua other(L"on_close_test", false);
    ASSERT_TRUE(other.Run("quest = {} closes = 0 function quest.OnClose() closes = closes + 1 return closes > 1 end"));
    // The other state is published as the constant test.other so that Lua code in the fixture's
    // state can pass it to OnClose.
    quillet::Namespace names("test");
    names.AddConstant(quillet::Constant("other", &other));
    Lua().Install(names);
    // The first call makes closes 1 and returns false; the second makes it 2 and returns true.
    EXPECT_EQ(Eval("hobe.OnClose(test.other)"), "false");
    EXPECT_EQ(Eval("hobe.OnClose(test.other)"), "true");
    EXPECT_EQ(EvalToString(other.GetLuaState(), "closes"), "2");
    // A nil state gives false and reports no error, as the check just below shows.
    EXPECT_EQ(Eval("hobe.OnClose(nil)"), "false");
    EXPECT_EQ(TakeErrors(), Errors());
    // Without the function the state reports it and the answer is false.
    ASSERT_TRUE(other.Run("quest.OnClose = nil"));
    EXPECT_EQ(Eval("hobe.OnClose(test.other)"), "false");
    EXPECT_EQ(TakeErrors().size(), 1u);
}

}  // namespace
}  // namespace vorn::test
