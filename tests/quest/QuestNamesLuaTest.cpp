/*
 * Checks the Lua interface of the quest engine from inside a script state. The fixture publishes
 * the framework and then the quest engine into one state, and stops the test if either step
 * reports errors. Each test then loads a Lua chunk that holds the expected names and a comparison
 * function, and evaluates that function from C++. The comparison returns an empty string when the
 * table "hobe" matches, so one equality check shows every difference at once, sorted. A last test
 * runs the scripts' formatter over a table of expressions and their expected text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/app/FrameworkLuaRegistration.h"
#include "quest/QuestLuaRegistration.h"
#include "tests/script/ScriptFixture.h"

namespace {

// A state with the framework and then the quest engine published into it.
class QuestNames : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // The framework's tables are needed as well: the chunk below takes the bases of the widget
        // classes, such as vorn.gui.CWidget, from vorn.gui.
        vorn::lua::RegisterFrameworkForLua(Lua());
        hobe::RegisterQuestEngineForLua(Lua());
        // Any error reported while publishing ends the test here, before a test body runs.
        ASSERT_TRUE(TakeErrors().empty());
    }
};

// Every name of the quest engine's table "hobe": the class is a table whose
// own entries (those its base's table lacks) are its constants with their
// values ("class" for a nested class or namespace, "function" for a nested
// function). A class's base is given where the class has one.
const char* const kNames = R"lua(
local vectorClasses = { iterator = "class", const_iterator = "class", reverse_iterator = "class",
                        const_reverse_iterator = "class" }
local objectConstants = {
  FlagSelected = 1, FlagNoDrag = 2, FlagInvisible = 4, FlagExpanded = 8,
  ScriptMouseClick = 0, ScriptMouseEnter = 1, ScriptMouseLeave = 2, ScriptInventoryClick = 3, ScriptCount = 4,
  ObjectFlagDisable = 1, ObjectFlagHidden = 2, ObjectFlagRemoved = 4, ObjectFlagDoNotNeed = 8,
  ObjectCanAlwaysTake = 16, ObjectType = 1, GroupType = 2,
}
names = {
  -- The model, its holders, pairs and free functions.
  CTreeNode = {},
  CQuest = { base = "CTreeNode", own = { LevelIteratorT = "class", ConstLevelIteratorT = "class" } },
  CLevel = { base = "CTreeNode", own = { SceneIteratorT = "class", ConstSceneIteratorT = "class",
             SoundMovingToABox = 0, SoundOpenScene = 1, ScriptLevel = 0, ScriptStart = 1, ScriptCount = 2 } },
  -- A scene's areas are a list of their own kind, with their own cursors.
  CScene = { base = "CTreeNode", own = { FlagMainScene = 1, FlagSceneInNewWindow = 2,
             AreaIteratorT = "class", ConstAreaIteratorT = "class" } },
  CBaseSceneObject = { base = "CTreeNode", own = objectConstants },
  CSceneGroup = { base = "CBaseSceneObject",
                  own = { GroupChildIteratorT = "class", ConstGroupChildIteratorT = "class" } },
  CSceneObject = { base = "CBaseSceneObject" },
  CObject = { base = "CSceneObject" },
  CImageObject = { base = "CObject" },
  CClipObject = { base = "CObject" },
  CArea = { base = "CSceneObject", own = { PointIteratorT = "class", ConstPointIteratorT = "class" } },
  CAreaPoint = {},
  CLevelPtrT = {}, CScenePtrT = {}, CBaseSceneObjectPtrT = {}, CSceneObjectPtrT = {}, CSceneGroupPtrT = {},
  CAreaPointPtrT = {},
  BoolStringPair = {}, BoolAreaPointPair = {},
  StringFormat = "function", StartLevel = "function", LoadSceneChild_ = "function", OnClose = "function",
  FindObjectInventCondition = "function", GetClipTime = "function", Clip_GetObjectById = "function",
  -- Play: singletons, classes, holders and the hint types.
  g_Cursor = { own = { Instance = "function" } },
  g_EffectsList = { own = { Instance = "function" } },
  g_LuaThreadManager = { own = { Instance = "function" } },
  BoxItem = {},
  CObjectsBox = { own = { ObjectsListIteratorT = "class", ConstObjectsListIteratorT = "class" } },
  CObjectsBoxPtrT = {},
  CCursor = {}, CCursorPtrT = {},
  CBaseEffect = {}, CBaseEffectPtrT = {},
  CAlphaEffect = { base = "CBaseEffect" }, CAlphaEffectPtrT = {},
  CEffectsList = {},
  CSceneWidget = { base = vorn.gui.CWidget, own = { ClearScriptCache = "function" } }, CSceneWidgetPtrT = {},
  CObjectsBoxWidget = { base = vorn.gui.CWidget }, CObjectsBoxWidgetPtrT = {},
  CAlphaImageWidget = { base = vorn.gui.CImageWidget }, CAlphaImageWidgetPtrT = {},
  CLuaThreadManager = {},
  CLevelHints = { own = { ActionCanApply = 0, ActionMinigame = 1, ActionMiniscene = 2, ActionCompleteLevel = 3,
                  ActionTaken = 4 } },
  CLevelHintsGenerator = {},
  ObjectPairT = {},
  ObjectPairsT = { own = vectorClasses }, ObjectsActionsT = { own = vectorClasses }, ObjectsT = { own = vectorClasses },
  TreeNodeToInt = "function", IntToIntTreeNode = "function", SincSelection = "function",
  SincGroupSelection = "function",
}

local TAG = "__QUILLET_LUANAMESPACEDESCRIPTIONTAG"
local function Kind(v)
  if type(v) == "table" then return "class" end
  if type(v) == "function" then return "function" end
  return v
end
-- The differences, one per line, sorted: "missing hobe.X", "extra hobe.X", "hobe.X.C is 2, not 1".
function CompareNames()
  local out = {}
  for name, entry in pairs(names) do
    local value = hobe[name]
    if value == nil then
      out[#out + 1] = "missing hobe." .. name
    elseif type(entry) == "string" then
      if Kind(value) ~= entry then out[#out + 1] = "hobe." .. name .. " is a " .. type(value) end
    elseif type(value) ~= "table" then
      out[#out + 1] = "hobe." .. name .. " is a " .. type(value)
    else
      local base = type(entry.base) == "string" and hobe[entry.base] or entry.base or {}
      local own = entry.own or {}
      for key, v in pairs(value) do
        if key ~= TAG and base[key] == nil then
          if own[key] == nil then
            out[#out + 1] = "extra hobe." .. name .. "." .. key
          elseif Kind(v) ~= own[key] then
            out[#out + 1] = "hobe." .. name .. "." .. key .. " is " .. tostring(Kind(v)) .. ", not " .. own[key]
          end
        end
      end
      for key in pairs(own) do
        if value[key] == nil then out[#out + 1] = "missing hobe." .. name .. "." .. key end
      end
    end
  end
  for name in pairs(hobe) do
    if names[name] == nil then out[#out + 1] = "extra hobe." .. name end
  end
  table.sort(out)
  return table.concat(out, "\n")
end
)lua";

}  // namespace

// The table "hobe" holds every name of the quest engine's interface and
// nothing else; each constant has its value.
TEST_F(QuestNames, HobeHoldsEveryNameOfTheInterfaceAndNothingElse)
{
    // Loading the chunk defines the globals names and CompareNames; names reads vorn.gui at load
    // time, while hobe is read only when CompareNames runs.
    Do(kNames);
    // Each mismatch becomes one line, so a failure prints the whole sorted list. A class's own
    // entries are the keys its base's table lacks, other than the description tag, and numeric
    // constants are compared by value because Kind returns a number unchanged.
    EXPECT_EQ(Eval("CompareNames()"), "");
    EXPECT_TRUE(TakeErrors().empty());
}

// The comparison itself notices a missing, an extra and a wrong name.
TEST_F(QuestNames, TheComparisonNamesWhatIsMissingExtraOrWrong)
{
    Do(kNames);
    // One change for each kind of report: a constant with a new value, an unknown top-level name,
    // an unknown key in CScene that its base CTreeNode lacks, and a function removed. The expected
    // text follows table.sort: "extra hobe.CScene" comes before "extra hobe.Extra" because C sorts
    // before E, then the "hobe." line, then the "missing" line.
    Do("hobe.CLevelHints.ActionTaken = 5 hobe.Extra = 1 hobe.CScene.Spare = 2 hobe.GetClipTime = nil");
    EXPECT_EQ(Eval("CompareNames()"),
              "extra hobe.CScene.Spare\nextra hobe.Extra\nhobe.CLevelHints.ActionTaken is 5, not 4\n"
              "missing hobe.GetClipTime");
}

// The scripts' formatter: two integers or one text, Windows-style
// conversions, and never more than 1,022 characters.
TEST_F(QuestNames, StringFormatFormatsIntegersOrATextCutAt1022Characters)
{
    // Each pair is a Lua expression and the text Eval gives for it. %n writes nothing, and an
    // integer conversion given a string writes nothing in its place. The length cap holds whether
    // the excess comes from a long argument or a wide field: exactly 1022 a's stay 1022, and 5000
    // a's or a 2000-wide field are cut to 1022.
    const std::pair<const char*, const char*> cases[] = {
        {"hobe.StringFormat('%d-%d', 3, 4)", "3-4"},
        {"hobe.StringFormat('<%s>', 'a')", "<a>"},
        {"hobe.StringFormat(_T('%s'), std.wstring('wide'))", "wide"},
        {"hobe.StringFormat('%05i|%x', 42, 255)", "00042|ff"},
        {"hobe.StringFormat('%s %n|', 'x')", "x |"},
        {"hobe.StringFormat('[%d]', 'five')", "[]"},
        {"#tostring(hobe.StringFormat('%s', string.rep('a', 1022)))", "1022"},
        {"#tostring(hobe.StringFormat('%s', string.rep('a', 5000)))", "1022"},
        {"#tostring(hobe.StringFormat('%2000d|', 1, 2))", "1022"},
    };
    for (const auto& [expression, expected] : cases) {
        // Attaches the expression to any failure inside this iteration, so the failing case can be
        // told apart.
        SCOPED_TRACE(expression);
        EXPECT_EQ(Eval(expression), expected);
    }
    // The errors the cases left, if any, are taken here and not checked.
    TakeErrors();
}
