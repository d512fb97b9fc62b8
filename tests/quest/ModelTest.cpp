/*
 * Tests the quest model's containers: quests hold levels, levels hold scenes, scenes hold objects
 * and areas, groups hold states, and areas hold points. Image and Group build objects, and Ids
 * walks any model iterator through IsEnd, Next and Get, joining ids with spaces. The tests pin
 * down the shared insert-after-reference rule, removal, and the scene's total child list, which is
 * rebuilt only on request. They also cover level-wide search and removal, multi-bit flags, script
 * and sound index ranges, and deep cloning. The rest check group positions and visible states,
 * parent links that read null once their target is gone, and groups refusing to hold themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quest/Area.h"
#include "quest/ImageObject.h"
#include "quest/Level.h"
#include "quest/Quest.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "tests/quest/QuestFixture.h"

namespace vorn::test {
namespace {

using hobe::CArea;
using hobe::CBaseSceneObject;
using hobe::CImageObject;
using hobe::CLevel;
using hobe::CQuest;
using hobe::CScene;
using hobe::CSceneGroup;
using misc::Vector;

boost::intrusive_ptr<CImageObject> Image(const std::wstring& id, Vector<float> offset = Vector<float>())
{
    boost::intrusive_ptr<CImageObject> image(new CImageObject);
    image->SetId(id);
    image->SetPos(offset);
    return image;
}

// Each state is inserted after the one before it, so the states keep the order given: {"open",
// "closed"} reads "open closed".
boost::intrusive_ptr<CSceneGroup> Group(const std::wstring& id, const std::vector<std::wstring>& states)
{
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup);
    group->SetId(id);
    CBaseSceneObject* last = nullptr;
    for (const std::wstring& state : states) {
        auto image = Image(state);
        // The back-link is set by hand; InsertChild is not relied on to set it.
        image->SetParentGroup(group.get());
        group->InsertChild(image, last);
        last = image.get();
    }
    return group;
}

// The iterator is taken by value and used up here; ids are joined with a single space and no
// leading one.
template <class Iterator>
std::wstring Ids(Iterator it)
{
    std::wstring out;
    for (; !it.IsEnd(); it.Next()) out += (out.empty() ? L"" : L" ") + it.Get()->GetId();
    return out;
}

// Every list of the model inserts by the same rule, whatever it holds.
TEST(QuestModel, EveryListInsertsAfterTheReferenceOrAtTheFront)
{
    // Case {-1, 0, 0}: "a" goes to the front, "b" after "a" gives "a b", and "c" after "a" gives
    // "a c b". With {-1, 0, 9}, "c" names a reference outside the list and goes to the front,
    // giving "c a b".
    struct Case {
        const char* name;
        // Inserts "a", "b", "c" with references given by index (-1: null, 9: not in the list).
        int references[3];
        std::wstring expected;
    } const cases[] = {
        {"null reference goes to the front", {-1, -1, -1}, L"c b a"},
        {"the last element as reference appends", {-1, 0, 1}, L"a b c"},
        {"a reference in the middle", {-1, 0, 0}, L"a c b"},
        {"a reference not in the list goes to the front", {-1, 0, 9}, L"c a b"},
    };
    const std::wstring names[3] = {L"a", L"b", L"c"};
    for (const Case& c : cases) {
        CQuest quest;
        CLevel level;
        CScene scene;
        CSceneGroup group;
        CArea area;
        std::vector<CLevel::Ptr> levels;
        std::vector<CScene::Ptr> scenes;
        std::vector<CBaseSceneObject::Ptr> objects, states, areas;
        std::vector<CArea::PointPtr> points;
        // The stray elements are never inserted; they serve only as references the lists do not
        // hold.
        CLevel::Ptr strayLevel(new CLevel);
        CScene::Ptr strayScene(new CScene);
        CBaseSceneObject::Ptr stray = Image(L"stray");
        CScene::AreaPtr strayArea(new CArea);
        CArea::PointPtr strayPoint(new hobe::CAreaPoint);
        for (int i = 0; i < 3; ++i) {
            const int r = c.references[i];
            // The reference can only be an element already made, since each case uses only indices
            // below i.
            auto pick = [r](auto& made, auto& strayOne) { return r < 0 ? nullptr : r == 9 ? strayOne.get() : made[r].get(); };
            levels.emplace_back(new CLevel);
            levels.back()->SetId(names[i]);
            quest.InsertLevel(levels.back(), pick(levels, strayLevel));
            scenes.emplace_back(new CScene);
            scenes.back()->SetId(names[i]);
            level.InsertScene(scenes.back(), pick(scenes, strayScene));
            objects.push_back(Image(names[i]));
            scene.InsertObject(objects.back(), pick(objects, stray));
            states.push_back(Image(names[i]));
            group.InsertChild(states.back(), pick(states, stray));
            areas.emplace_back(new CArea);
            areas.back()->SetId(names[i]);
            // InsertArea takes the derived area type, while `areas` holds base pointers, hence the
            // casts.
            scene.InsertArea(boost::static_pointer_cast<CArea>(areas.back()),
                             static_cast<const CArea*>(r < 0 ? nullptr : r == 9 ? strayArea.get() : areas[r].get()));
            // Points have no id, so the index is stored in X and mapped back to a name when the
            // order is read.
            points.emplace_back(new hobe::CAreaPoint(Vector<float>(float(i), 0)));
            area.InsertPoint(points.back(), pick(points, strayPoint));
        }
        EXPECT_EQ(Ids(quest.GetLevels()), c.expected) << c.name;
        EXPECT_EQ(Ids(level.GetScenes()), c.expected) << c.name;
        EXPECT_EQ(Ids(scene.GetObjects()), c.expected) << c.name;
        EXPECT_EQ(Ids(group.GetChilds()), c.expected) << c.name;
        EXPECT_EQ(Ids(scene.GetAreas()), c.expected) << c.name;
        std::wstring pointOrder;
        for (auto it = area.GetPoints(); !it.IsEnd(); it.Next())
            pointOrder += (pointOrder.empty() ? L"" : L" ") + names[int(it.Get()->GetPos().X)];
        EXPECT_EQ(pointOrder, c.expected) << c.name;
        // Inserting a scene sets its parent level, whatever the reference.
        for (const auto& s : scenes) EXPECT_EQ(s->GetParentLevel(), &level) << c.name;
    }
}

// Each insert goes to the front, giving "a b a". Removing an object not in the list changes
// nothing, and removing "a" takes both copies.
TEST(QuestModel, RemoveTakesEveryOccurrenceAndIgnoresAnAbsentChild)
{
    CScene scene;
    auto a = Image(L"a"), b = Image(L"b");
    scene.InsertObject(a, nullptr);
    scene.InsertObject(b, nullptr);
    scene.InsertObject(a, nullptr);
    scene.RemoveObject(Image(L"x").get());
    EXPECT_EQ(Ids(scene.GetObjects()), L"a b a");
    scene.RemoveObject(a.get());
    EXPECT_EQ(Ids(scene.GetObjects()), L"b");
}

// Groups contribute their states and plain objects themselves, while an empty group adds nothing.
// The object list reads "empty door single", so the rebuilt list is "open closed single", and it
// stays stale until the next UpdateTotalChildList.
TEST(QuestModel, TotalChildListIsRebuiltOnlyOnRequest)
{
    CScene scene;
    scene.InsertObject(Image(L"single"), nullptr);
    scene.InsertObject(Group(L"door", {L"open", L"closed"}), nullptr);
    scene.InsertObject(Group(L"empty", {}), nullptr);
    EXPECT_EQ(scene.EnumChilds(), 0u);
    scene.UpdateTotalChildList();
    EXPECT_EQ(Ids(scene.GetChilds()), L"open closed single");

    scene.InsertObject(Image(L"late"), nullptr);
    EXPECT_EQ(Ids(scene.GetChilds()), L"open closed single");
    scene.UpdateTotalChildList();
    EXPECT_EQ(Ids(scene.GetChilds()), L"late open closed single");

    CScene onlyEmpty;
    onlyEmpty.InsertObject(Group(L"empty", {}), nullptr);
    onlyEmpty.UpdateTotalChildList();
    EXPECT_EQ(onlyEmpty.EnumChilds(), 0u);
}

// The first scene holds "chest" then "door", and the second holds "key". With states included, the
// state "key" in door is found before the image "key" in the later scene. States of a removed
// group and removed objects are found only when removed ones are asked for. The removed area
// "desk" is still found, and ids are matched case-sensitively.
TEST(QuestModel, FindObjectByIdSearchesScenesObjectsStatesThenAreas)
{
    CLevel level;
    CScene::Ptr first(new CScene), second(new CScene);
    level.InsertScene(first, nullptr);
    level.InsertScene(second, first.get());
    auto removedGroup = Group(L"chest", {L"lid"});
    removedGroup->RaiseObjectFlag(CBaseSceneObject::ObjectFlagRemoved);
    first->InsertObject(removedGroup, nullptr);
    auto key = Image(L"key");
    second->InsertObject(key, nullptr);
    auto door = Group(L"door", {L"open", L"key"});
    first->InsertObject(door, removedGroup.get());
    CScene::AreaPtr area(new CArea);
    area->SetId(L"desk");
    area->RaiseObjectFlag(CBaseSceneObject::ObjectFlagRemoved);
    first->InsertArea(area, nullptr);

    struct Case {
        std::wstring id;
        bool groups, removed;
        const CBaseSceneObject* expected;
    } const cases[] = {
        {L"key", false, false, key.get()},
        {L"key", true, false, door->GetStateById(L"key")},
        {L"lid", true, false, nullptr},
        {L"lid", true, true, removedGroup->GetStateById(L"lid")},
        {L"chest", false, false, nullptr},
        {L"chest", false, true, removedGroup.get()},
        {L"desk", false, false, area.get()},
        {L"Key", true, true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(level.FindObjectById(c.id, c.groups, c.removed), c.expected)
            << std::string(c.id.begin(), c.id.end()) << " " << c.groups << c.removed;
}

// Both scenes hold a group "door", and the one in the later scene is removed. Its state held the
// focus, so the focus is cleared, and that scene's total child list empties at once.
TEST(QuestModel, RemoveObjectTakesTheLastMatchAndClearsTheFocusOfItsGroup)
{
    CLevel level;
    CScene::Ptr first(new CScene), second(new CScene);
    level.InsertScene(first, nullptr);
    level.InsertScene(second, first.get());
    auto early = Group(L"door", {L"open"});
    auto late = Group(L"door", {L"shut"});
    first->InsertObject(early, nullptr);
    second->InsertObject(late, nullptr);
    first->UpdateTotalChildList();
    second->UpdateTotalChildList();
    level.SetFocusedObject(late->GetStateById(L"shut"));

    level.RemoveObject(L"door");
    EXPECT_EQ(Ids(first->GetObjects()), L"door");
    EXPECT_EQ(second->EnumObjects(), 0u);
    EXPECT_EQ(second->EnumChilds(), 0u);
    EXPECT_EQ(level.GetFocusedObject(), nullptr);

    level.SetFocusedObject(early.get());
    // Only top-level objects are matched, so the state name "open" removes nothing and the focus
    // stays.
    level.RemoveObject(L"open");  // a state is not a top-level object
    EXPECT_EQ(level.GetFocusedObject(), early.get());
    level.RemoveObject(L"door");
    EXPECT_EQ(level.GetFocusedObject(), nullptr);
    EXPECT_EQ(first->EnumObjects(), 0u);
}

// A multi-bit raise changes nothing when any of its bits is already set, and otherwise sets them
// all. With FlagMainScene already set (reads 1), raising 3 is refused; after clearing, it gives 3.
TEST(QuestModel, RaiseFlagWithSeveralBitsChangesNothingWhenAnyIsSet)
{
    CScene scene;
    scene.SetFlags(CScene::FlagMainScene);
    scene.RaiseFlag(3);
    EXPECT_EQ(scene.GetFlags(), 1);
    scene.ClearFlag(3);
    EXPECT_EQ(scene.GetFlags(), 0);
    scene.RaiseFlag(3);
    EXPECT_EQ(scene.GetFlags(), 3);

    auto image = Image(L"i");
    image->SetObjectFlags(CBaseSceneObject::ObjectFlagHidden);
    // The return is true when some bit was already set and nothing changed, and false when the
    // bits were newly set.
    EXPECT_TRUE(image->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden | CBaseSceneObject::ObjectFlagDisable));
    EXPECT_EQ(image->GetObjectFlags(), CBaseSceneObject::ObjectFlagHidden);
    EXPECT_FALSE(image->RaiseFlag(CBaseSceneObject::FlagNoDrag | CBaseSceneObject::FlagExpanded));
    EXPECT_EQ(image->GetFlags(), 10);
    // Clearing several bits drops each one, whether it was set or not.
    image->ClearFlag(CBaseSceneObject::FlagNoDrag | CBaseSceneObject::FlagSelected);
    EXPECT_EQ(image->GetFlags(), CBaseSceneObject::FlagExpanded);
    image->SetSelected(true);
    EXPECT_TRUE(image->IsSelected());
}

// The level accepts script and sound slots only up to 1, and images up to 3. A write outside its
// range is dropped, and a read outside it gives an empty string.
TEST(QuestModel, ScriptAndSoundIndicesOutOfRangeReadEmptyAndWriteNothing)
{
    CLevel level;
    level.SetLuaScript("start()", CLevel::ScriptStart);
    level.SetLuaScript("x", 2);
    level.SetSound(L"take", CLevel::SoundMovingToABox);
    level.SetSound(L"x", -1);
    EXPECT_EQ(level.GetLuaScript(CLevel::ScriptStart), "start()");
    EXPECT_EQ(level.GetLuaScript(2), "");
    EXPECT_EQ(level.GetSound(CLevel::SoundMovingToABox), L"take");
    EXPECT_EQ(level.GetSound(2), L"");
    auto image = Image(L"i");
    image->SetLuaScript("click()", CBaseSceneObject::ScriptInventoryClick);
    image->SetLuaScript("x", 4);
    EXPECT_EQ(image->GetLuaScript(3), "click()");
    EXPECT_EQ(image->GetLuaScript(4), "");
}

// The clone copies each scene, group, area and point into new objects. It keeps the same focus
// pointer, which still points at the original state, not its copy.
TEST(QuestModel, LevelCloneCopiesScenesDeeplyAndKeepsTheFocus)
{
    CLevel::Ptr level(new CLevel);
    level->SetId(L"L1");
    level->SetShowChildSceneAreas(false);
    level->SetLuaScript("run()", CLevel::ScriptLevel);
    CScene::Ptr scene(new CScene);
    scene->SetId(L"drawer");
    scene->SetSize(Vector<float>(400, 300));
    level->InsertScene(scene, nullptr);
    auto door = Group(L"door", {L"open", L"shut"});
    scene->InsertObject(door, nullptr);
    CScene::AreaPtr area(new CArea);
    area->InsertPoint(CArea::PointPtr(new hobe::CAreaPoint(Vector<float>(1, 2))), nullptr);
    scene->InsertArea(area, nullptr);
    level->SetFocusedObject(door->GetStateById(L"open"));

    CLevel::Ptr copy = level->Clone();
    EXPECT_EQ(copy->GetId(), L"L1");
    EXPECT_FALSE(copy->GetShowChildSceneAreas());
    EXPECT_EQ(copy->GetLuaScript(CLevel::ScriptLevel), "run()");
    EXPECT_EQ(copy->GetFocusedObject(), door->GetStateById(L"open"));
    CScene* sceneCopy = copy->GetSceneById(L"drawer");
    ASSERT_NE(sceneCopy, nullptr);
    EXPECT_NE(sceneCopy, scene.get());
    EXPECT_EQ(sceneCopy->GetParentLevel(), copy.get());
    EXPECT_EQ(sceneCopy->GetSize(), Vector<float>(400, 300));
    EXPECT_EQ(Ids(sceneCopy->GetChilds()), L"open shut");
    auto* doorCopy = static_cast<CSceneGroup*>(sceneCopy->IsContentObject(L"door"));
    ASSERT_NE(doorCopy, nullptr);
    EXPECT_NE(doorCopy, door.get());
    EXPECT_EQ(doorCopy->GetStateById(L"open")->GetParentGroup(), doorCopy);
    // The area has no id, so it is found under the empty id; its position reads as that of its
    // single point.
    const CArea* areaCopy = sceneCopy->IsContentArea(L"");
    ASSERT_NE(areaCopy, nullptr);
    EXPECT_NE(areaCopy, area.get());
    EXPECT_NE(areaCopy->GetPoints().Get(), area->GetPoints().Get());
    EXPECT_EQ(areaCopy->GetPos(), Vector<float>(1, 2));
}

// A plain scene object has nothing to copy.
TEST(QuestModel, CloneOfAPlainObjectIsNull)
{
    hobe::CObject object;
    EXPECT_EQ(object.Clone(), nullptr);
}

// a (10, 0) and b (20, 4) are visible and c is hidden, giving the mean (15, 2). After
// SetCurrentByNumber(0) no state is visible, so all three count: (90 / 3, 12 / 3) = (30, 4). An
// empty group sits at the origin.
TEST(QuestModel, GroupPositionAveragesVisibleStatesElseAllElseOrigin)
{
    auto group = Group(L"g", {L"a", L"b", L"c"});
    group->GetStateById(L"a")->SetPos(Vector<float>(10, 0));
    group->GetStateById(L"b")->SetPos(Vector<float>(20, 4));
    group->GetStateById(L"c")->SetPos(Vector<float>(60, 8));
    group->GetStateById(L"c")->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    EXPECT_EQ(group->GetPos(), Vector<float>(15, 2));
    group->SetCurrentByNumber(0);
    EXPECT_EQ(group->GetPos(), Vector<float>(30, 4));
    EXPECT_EQ(Group(L"empty", {})->GetPos(), Vector<float>(0, 0));
}

// States are numbered from 1, so 2 shows "b". Number 3 is past the end and shows none. FindState
// still finds hidden states.
TEST(QuestModel, IsCurrentOnlyForAShownState)
{
    auto group = Group(L"g", {L"a", L"b"});
    group->SetCurrentByNumber(2);
    EXPECT_TRUE(group->IsCurrent(L"b"));
    EXPECT_FALSE(group->IsCurrent(L"a"));
    EXPECT_TRUE(group->FindState(L"a"));
    EXPECT_EQ(group->GetFirstVisibleState(), L"b");
    group->SetCurrentByNumber(3);
    EXPECT_FALSE(group->IsCurrent(L"b"));
    EXPECT_EQ(group->GetFirstVisibleState(), L"");
}

// Parent and focus links do not keep their targets alive. A removed scene keeps its level link
// until the level is destroyed, and then the link reads null. A state with no group counts its
// group as visible.
TEST(QuestModel, ParentLinksReadNullOnceTheirTargetIsGone)
{
    CScene::Ptr scene(new CScene);
    CBaseSceneObject::Ptr state = Image(L"s");
    {
        CLevel::Ptr level(new CLevel);
        level->InsertScene(scene, nullptr);
        level->RemoveScene(scene.get());
        EXPECT_EQ(scene->GetParentLevel(), level.get());  // a removed scene keeps its level
        auto group = Group(L"g", {});
        state->SetParentGroup(group.get());
        EXPECT_EQ(state->GetParentGroup(), group.get());
    }
    EXPECT_EQ(scene->GetParentLevel(), nullptr);
    EXPECT_EQ(state->GetParentGroup(), nullptr);
    EXPECT_TRUE(state->IsParentGroupVisible());

    CLevel level;
    {
        auto focused = Image(L"f");
        level.SetFocusedObject(focused.get());
        EXPECT_EQ(level.GetFocusedObject(), focused.get());
    }
    EXPECT_EQ(level.GetFocusedObject(), nullptr);
}

// A group may not become a state of itself, or of a group it already holds, and each refusal is
// logged once on the "core" channel. Once inner has been removed from outer, outer may then become
// a state of inner.
TEST_F(QuestTest, InsertChildRefusesTheGroupItselfAndAGroupHoldingIt)
{
    auto outer = Group(L"outer", {});
    auto inner = Group(L"inner", {L"leaf"});
    EXPECT_TRUE(outer->InsertChild(inner, nullptr));
    EXPECT_FALSE(outer->InsertChild(outer, nullptr));
    EXPECT_FALSE(inner->InsertChild(outer, nullptr));
    EXPECT_EQ(Ids(outer->GetChilds()), L"inner");
    EXPECT_EQ(Ids(inner->GetChilds()), L"leaf");
    EXPECT_EQ(LogOf(L"core"), (std::vector<std::wstring>{
                                  L"core/20: Group \"outer\" cannot become a state of group \"outer\": it would hold itself",
                                  L"core/20: Group \"outer\" cannot become a state of group \"inner\": it would hold itself"}));
    outer->RemoveChild(inner.get());
    EXPECT_TRUE(inner->InsertChild(outer, nullptr));
}

}  // namespace
}  // namespace vorn::test
