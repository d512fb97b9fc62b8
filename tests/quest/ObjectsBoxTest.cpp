/*
 * Tests for the objects box and the widget that shows it. The box keeps items in order after a
 * reference item, picks for each item a shown state from its group, can advance or set that state
 * by id, and removes every item of an id. The widget splits its width into equal cells, turns a
 * press or a move into a cell index, reports it to its parent as "box:object_selected" or
 * "box:mouse_over", and draws each visible item's shown state centred in its cell. Image, Group
 * and Describe build items and print the box as one string, so each check compares a single line.
 * The widget fixture loads its widgets from XML attributes and adds them to a parent that records
 * every action it receives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "gui/WidgetFactory.h"
#include "quest/ImageObject.h"
#include "quest/ObjectsBox.h"
#include "quest/ObjectsBoxWidget.h"
#include "quest/QuestWidgetCreators.h"
#include "quest/SceneGroup.h"
#include "tests/quest/QuestFixture.h"

namespace vorn::test {
namespace {

using hobe::BoxItem;
using hobe::CBaseSceneObject;
using hobe::CObjectsBox;
using hobe::CObjectsBoxWidget;
using hobe::CSceneGroup;
using misc::Vector;

// A bare image with only an id. It serves as a plain item, which is its own shown state, and as a
// state inside Group.
CBaseSceneObject::Ptr Image(const std::wstring& id)
{
    CBaseSceneObject::Ptr image(new hobe::CImageObject);
    image->SetId(id);
    return image;
}

// A group of image states in order; a state id ending in "~" is hidden (the
// mark is not part of the id).
boost::intrusive_ptr<CSceneGroup> Group(const std::wstring& id, const std::vector<std::wstring>& states)
{
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup);
    group->SetId(id);
    CBaseSceneObject* last = nullptr;
    // The state is taken by value, so removing the "~" mark leaves the caller's list unchanged.
    for (std::wstring state : states) {
        const bool hidden = !state.empty() && state.back() == L'~';
        if (hidden) state.pop_back();
        CBaseSceneObject::Ptr image = Image(state);
        if (hidden) image->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
        image->SetParentGroup(group.get());
        // Inserting after the previous state keeps the children in list order. The shown-state
        // cases depend on this, for example {"x~", "y~"} falling back to "x".
        group->InsertChild(image, last);
        last = image.get();
    }
    return group;
}

// The box as "item/shown item/shown ...", "-" for no shown state.
std::wstring Describe(const CObjectsBox& box)
{
    std::wstring out;
    for (auto items = box.GetObjects(); !items.IsEnd(); items.Next()) {
        const BoxItem& item = items.Get();
        // An item with no shown state, such as an empty group, prints "-".
        out += (out.empty() ? L"" : L" ") + item.Item->GetId() + L"/" +
               (item.InventState ? item.InventState->GetId() : L"-");
    }
    return out;
}

// With no reference, or with one that is not in the box, the item goes to the front: A then B
// gives "B A". C after A goes to the end. D after the stranger goes to the front. The same object
// may be held twice, so the count becomes 5.
TEST(ObjectsBox, InsertPutsTheItemAfterItsReferenceElseAtTheFront)
{
    CObjectsBox box;
    const auto a = Image(L"A"), b = Image(L"B"), c = Image(L"C"), d = Image(L"D"), stranger = Image(L"X");
    box.InsertObject(a, nullptr);
    box.InsertObject(b, nullptr);
    EXPECT_EQ(Describe(box), L"B/B A/A");
    box.InsertObject(c, a.get());
    EXPECT_EQ(Describe(box), L"B/B A/A C/C");
    box.InsertObject(d, stranger.get());
    EXPECT_EQ(Describe(box), L"D/D B/B A/A C/C");
    box.InsertObject(a, b.get());  // the same object twice
    EXPECT_EQ(Describe(box), L"D/D B/B A/A A/A C/C");
    EXPECT_EQ(box.EnumObjects(), 5u);
}

// A null object leaves the box empty and logs one warning in the core category.
TEST_F(QuestTest, ObjectsBoxRefusesANullObjectWithAWarning)
{
    CObjectsBox box;
    box.InsertObject(nullptr, nullptr);
    EXPECT_EQ(box.EnumObjects(), 0u);
    EXPECT_EQ(Log(), std::vector<std::wstring>{L"core/20: Objects box: no object to insert; nothing inserted"});
}

// Each case is checked twice: through the box's shown state and through FindObjectInventCondition
// on a fresh group. Hidden states are skipped only in the third rule: {"a~", "b"} shows "b". When
// every state is hidden, the first state is still chosen. Id matching is exact, so "__INV" is not
// taken, while the hidden "__inv~" still wins.
TEST(ObjectsBox, ShownStatePrefersInvThenCurThenTheFirstShownThenTheFirstState)
{
    struct Case {
        std::vector<std::wstring> states;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {{L"a", L"__cur", L"__inv"}, L"__inv"},
        {{L"a", L"__cur"}, L"__cur"},
        {{L"a~", L"b"}, L"b"},
        {{L"x~", L"y~"}, L"x"},
        {{L"__INV", L"__inv~"}, L"__inv"},  // ids compare exactly; hidden or not
        {{}, L"-"},
    };
    for (const Case& c : cases) {
        CObjectsBox box;
        box.InsertObject(Group(L"g", c.states), nullptr);
        EXPECT_EQ(Describe(box), std::wstring(L"g/") + c.shown) << c.shown;
        const CBaseSceneObject::Ptr direct = hobe::FindObjectInventCondition(Group(L"g", c.states).get());
        EXPECT_EQ(direct ? direct->GetId() : L"-", c.shown);
    }
    // A plain object is its own shown state, and null gives null.
    const auto plain = Image(L"plain");
    EXPECT_EQ(hobe::FindObjectInventCondition(plain.get()), plain);
    EXPECT_EQ(hobe::FindObjectInventCondition(nullptr), nullptr);
}

TEST(ObjectsBox, NextStateWalksTheGroupAndStopsAtItsLastState)
{
    // The group is inserted twice and a plain image with the same id is inserted last, so the box
    // reads plain, group, group. Stepping "g" moves every group item of that id and the group's
    // current state together, while the plain image keeps itself. At the last state it stays put,
    // and an unknown id changes nothing.
    CObjectsBox box;
    const auto group = Group(L"g", {L"s1", L"s2~", L"s3~"});
    box.InsertObject(group, nullptr);
    box.InsertObject(group, nullptr);
    box.InsertObject(Image(L"g"), nullptr);  // a plain object of the same id
    EXPECT_EQ(Describe(box), L"g/g g/s1 g/s1");

    box.SetItemNextState(L"g");
    EXPECT_EQ(Describe(box), L"g/g g/s2 g/s2");
    EXPECT_TRUE(group->IsCurrent(L"s2"));
    EXPECT_FALSE(group->IsCurrent(L"s1"));
    box.SetItemNextState(L"g");
    EXPECT_EQ(Describe(box), L"g/g g/s3 g/s3");
    box.SetItemNextState(L"g");  // no wrap to the first state
    EXPECT_EQ(Describe(box), L"g/g g/s3 g/s3");
    EXPECT_TRUE(group->IsCurrent(L"s3"));
    box.SetItemNextState(L"other");
    EXPECT_EQ(Describe(box), L"g/g g/s3 g/s3");
}

// After its shown state is removed from the group, the item still shows "s1". Stepping cannot find
// "s1" in the group, so the item keeps it, while the group reports "s2" as current.
TEST(ObjectsBox, NextStateLeavesAnItemWhoseStateIsNotInItsGroup)
{
    CObjectsBox box;
    const auto group = Group(L"g", {L"s1", L"s2"});
    box.InsertObject(group, nullptr);
    group->RemoveChild(group->GetStateById(L"s1"));
    box.SetItemNextState(L"g");
    EXPECT_EQ(Describe(box), L"g/s1");
    EXPECT_TRUE(group->IsCurrent(L"s2"));
}

// Setting a state by id changes both the group items' shown state and the group's current state.
// The plain image of the same id is untouched, and a state id that is not in the group leaves
// everything as it was.
TEST(ObjectsBox, StateByIdShowsTheFirstStateOfTheIdOrChangesNothing)
{
    CObjectsBox box;
    const auto group = Group(L"g", {L"s1", L"s2~", L"s3~"});
    box.InsertObject(group, nullptr);
    box.InsertObject(Image(L"g"), nullptr);
    box.SetItemStateById(L"g", L"s3");
    EXPECT_EQ(Describe(box), L"g/g g/s3");
    EXPECT_TRUE(group->IsCurrent(L"s3"));
    EXPECT_FALSE(group->IsCurrent(L"s1"));
    box.SetItemStateById(L"g", L"missing");
    EXPECT_EQ(Describe(box), L"g/g g/s3");
    EXPECT_TRUE(group->IsCurrent(L"s3"));
}

TEST(ObjectsBox, RemoveTakesEveryItemOfTheIdAndLookupsAnswerByIdAndIndex)
{
    // After these three inserts at the front the order is key, coin, key. Index 1 is therefore
    // "coin", and index 3 is past the end and gives null.
    CObjectsBox box;
    box.InsertObject(Image(L"key"), nullptr);
    box.InsertObject(Image(L"coin"), nullptr);
    box.InsertObject(Image(L"key"), nullptr);
    // Lookups by id are case-sensitive.
    EXPECT_TRUE(box.FindObjectInBox(L"key"));
    EXPECT_FALSE(box.FindObjectInBox(L"KEY"));
    ASSERT_NE(box.GetObject(1), nullptr);
    EXPECT_EQ(box.GetObject(1)->Item->GetId(), L"coin");
    EXPECT_EQ(box.GetObject(3), nullptr);

    // Both "key" items go in one call. An id that is not held is ignored.
    box.RemoveObject(L"key");
    EXPECT_EQ(Describe(box), L"coin/coin");
    EXPECT_FALSE(box.FindObjectInBox(L"key"));
    box.RemoveObject(L"nothing");
    EXPECT_EQ(box.EnumObjects(), 1u);
    box.Clear();
    EXPECT_EQ(box.EnumObjects(), 0u);
    EXPECT_EQ(box.GetObject(0), nullptr);
}

// The parent of the widgets under test: it records the actions reaching it.
struct ActionParent : gui::CWidget {
    // The widgets under test are added to this parent, so each action reaches it as "sender
    // id:action".
    ActionParent() : CWidget(L"parent", 0, 0) { SetSize(1000, 1000); }
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        actions.push_back(sender->GetId() + L":" + action);
    }
    std::vector<std::wstring> actions;
};

// A box that tells when it is destroyed.
struct WatchedBox : CObjectsBox {
    // The flag is held by reference, so it must outlive the box. The destructor sets it when the
    // last holder lets go.
    explicit WatchedBox(bool& gone) : m_Gone(gone) {}
    ~WatchedBox() override { m_Gone = true; }
    bool& m_Gone;
};

class ObjectsBoxWidgetTest : public QuestTest {
protected:
    ObjectsBoxWidgetTest() : parent(new ActionParent), box(new CObjectsBox) {}
    // Detaches every widget that Widget added, at the end of each test.
    ~ObjectsBoxWidgetTest() override { parent->RemoveAllWidgets(); }

    // A widget of the size loaded from the element's attributes, in the parent.
    boost::intrusive_ptr<CObjectsBoxWidget> Widget(float width, float height, const std::string& attributes)
    {
        boost::intrusive_ptr<CObjectsBoxWidget> widget(new CObjectsBoxWidget);
        // The size is set before Load. Every test's cell width equals this width divided by the
        // loaded cell count, for example 500 / 5 = 100.
        widget->SetSize(width, height);
        core::CSettings settings;
        // The element id "box" is the sender id that the parent records.
        const std::string xml = "<?xml version=\"1.0\"?><objects_box_widget id=\"box\" " + attributes + "/>";
        EXPECT_TRUE(settings.ParseXml(xml.data(), xml.size()));
        widget->Load(*settings.GetFirstChild(), *core::CSettingsGroup::Empty());
        parent->AddWidget(widget);
        return widget;
    }
    // Each item is inserted after the previous one, so index i holds "item" followed by i.
    void Fill(int count)
    {
        box->Clear();
        const CBaseSceneObject* last = nullptr;
        for (int i = 0; i < count; ++i) {
            const CBaseSceneObject::Ptr item = Image(L"item" + std::to_wstring(i));
            box->InsertObject(item, last);
            last = item.get();
        }
    }
    std::wstring Id(const CBaseSceneObject::Ptr& object) { return object ? object->GetId() : L"-"; }

    boost::intrusive_ptr<ActionParent> parent;
    CObjectsBox::Ptr box;
};

// The widget is 500 by 40 with 5 cells of 100. Each case first left-presses at x 3 to select index
// 0, then right-presses. x 230 is cell 2: it selects 2 when 3 items are held and -1 when only 2
// are, and both presses count as handled. The edges x 500 and y 40 are still inside, and x 500
// maps to cell 5, past the visible cells. x 501 or y 41 is outside: the press is not handled,
// selection stays 0 and no action is sent.
TEST_F(ObjectsBoxWidgetTest, APressSelectsTheItemOfItsCellWhileTheBoxHoldsOne)
{
    struct Case {
        int items;
        Vector<int> at;
        bool handled;
        int selected;
    };
    const Case cases[] = {
        {3, {230, 10}, true, 2},  {2, {230, 10}, true, -1}, {5, {0, 0}, true, 0},     {6, {500, 10}, true, 5},
        {5, {500, 10}, true, -1}, {6, {499, 40}, true, 4},  {6, {501, 10}, false, 3}, {6, {10, 41}, false, 3},
    };
    const auto widget = Widget(500, 40, "visible_cells_count=\"5\"");
    EXPECT_EQ(widget->GetVisibleCellsCount(), 5);
    EXPECT_EQ(widget->GetCellWidth(), 100);
    EXPECT_EQ(widget->GetCellHeight(), 40);
    widget->SetObjectsBox(box.get());
    for (const Case& c : cases) {
        Fill(c.items);
        widget->OnMouseDown({3, 10}, gui::CBaseWidget::LeftButton, 0, false);
        ASSERT_EQ(widget->GetSelectedIndex(), 0);
        parent->actions.clear();
        EXPECT_EQ(widget->OnMouseDown(c.at, gui::CBaseWidget::RightButton, 0, false), c.handled) << c.at.X;
        EXPECT_EQ(widget->GetSelectedIndex(), c.handled ? c.selected : 0) << c.at.X;
        EXPECT_EQ(parent->actions,
                  c.handled ? std::vector<std::wstring>{L"box:object_selected"} : std::vector<std::wstring>{})
            << c.at.X;
    }
    // Presses never set the index under the mouse.
    EXPECT_EQ(widget->GetOverIndex(), -1);
}

// Every move inside sends "mouse_over", even two moves within cell 1. The empty cell 2 gives -1. A
// move outside returns false and sends nothing. Moves never touch the selection.
TEST_F(ObjectsBoxWidgetTest, EveryMoveInsideReportsTheItemUnderTheMouse)
{
    const auto widget = Widget(300, 30, "visible_cells_count=\"3\"");
    widget->SetObjectsBox(box.get());
    Fill(2);
    EXPECT_TRUE(widget->OnMouseMove({150, 5}, 0, false));
    EXPECT_TRUE(widget->OnMouseMove({160, 5}, 0, false));
    EXPECT_EQ(Id(widget->GetOverObject()), L"item1");
    EXPECT_TRUE(widget->OnMouseMove({250, 5}, 0, false));
    EXPECT_EQ(widget->GetOverIndex(), -1);
    EXPECT_EQ(Id(widget->GetOverObject()), L"-");
    EXPECT_FALSE(widget->OnMouseMove({301, 5}, 0, false));
    EXPECT_EQ(parent->actions, std::vector<std::wstring>(3, L"box:mouse_over"));
    EXPECT_EQ(widget->GetSelectedIndex(), -1);
    EXPECT_EQ(Id(widget->GetSelectedObject()), L"-");
}

// The widget keeps indices, not items. Once "item1" is removed, selected index 1 answers "item2",
// and over index 2 is past the end, so it answers null while the index stays 2.
TEST_F(ObjectsBoxWidgetTest, IndicesOutliveRemovalsAndAnswerForTheItemNowThere)
{
    const auto widget = Widget(300, 30, "visible_cells_count=\"3\"");
    widget->SetObjectsBox(box.get());
    Fill(3);
    widget->OnMouseDown({150, 5}, gui::CBaseWidget::LeftButton, 0, false);
    widget->OnMouseMove({250, 5}, 0, false);
    EXPECT_EQ(Id(widget->GetSelectedObject()), L"item1");
    EXPECT_EQ(Id(widget->GetOverObject()), L"item2");
    box->RemoveObject(L"item1");
    EXPECT_EQ(widget->GetSelectedIndex(), 1);
    EXPECT_EQ(Id(widget->GetSelectedObject()), L"item2");
    EXPECT_EQ(widget->GetOverIndex(), 2);
    EXPECT_EQ(Id(widget->GetOverObject()), L"-");
}

// Without a box, presses and moves are not handled and send nothing. Dropping the box later keeps
// the selected index, but the object query answers null.
TEST_F(ObjectsBoxWidgetTest, WithoutABoxTheMouseChangesNothingAndQueriesAnswerNull)
{
    const auto widget = Widget(300, 30, "visible_cells_count=\"3\"");
    EXPECT_FALSE(widget->OnMouseMove({10, 5}, 0, false));
    EXPECT_FALSE(widget->OnMouseDown({10, 5}, gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_EQ(widget->GetOverIndex(), -1);
    EXPECT_EQ(widget->GetSelectedIndex(), -1);
    EXPECT_TRUE(parent->actions.empty());
    EXPECT_EQ(widget->GetOverObject(), nullptr);
    EXPECT_EQ(widget->GetSelectedObject(), nullptr);

    widget->SetObjectsBox(box.get());
    Fill(1);
    widget->OnMouseDown({10, 5}, gui::CBaseWidget::LeftButton, 0, false);
    widget->SetObjectsBox(nullptr);
    EXPECT_EQ(widget->GetSelectedIndex(), 0);
    EXPECT_EQ(widget->GetSelectedObject(), nullptr);
}

// The local pointer goes out of scope, yet the widget's reference keeps the box alive and usable.
// Clearing the widget's box releases the last reference and destroys it.
TEST_F(ObjectsBoxWidgetTest, TheWidgetKeepsItsBoxAliveAfterTheScriptsDropIt)
{
    bool gone = false;
    const auto widget = Widget(300, 30, "visible_cells_count=\"3\"");
    {
        CObjectsBox::Ptr watched(new WatchedBox(gone));
        watched->InsertObject(Image(L"key"), nullptr);
        widget->SetObjectsBox(watched.get());
    }
    EXPECT_FALSE(gone);
    EXPECT_TRUE(widget->OnMouseDown({10, 5}, gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_EQ(Id(widget->GetSelectedObject()), L"key");
    widget->SetObjectsBox(nullptr);
    EXPECT_TRUE(gone);
}

// An empty attribute reads as 0 and is warned about like 0 or -3. A missing attribute gives one
// cell with no warning.
TEST_F(ObjectsBoxWidgetTest, FewerThanOneVisibleCellBecomesOneWithAWarning)
{
    struct Case {
        const char* attributes;
        int cells;
        std::vector<std::wstring> log;
    };
    const Case cases[] = {
        {"visible_cells_count=\"0\"",
         1,
         {L"gui/20: Objects box \"box\": visible_cells_count 0 is below 1; 1 cell shown"}},
        {"visible_cells_count=\"-3\"",
         1,
         {L"gui/20: Objects box \"box\": visible_cells_count -3 is below 1; 1 cell shown"}},
        {"visible_cells_count=\"\"",
         1,
         {L"gui/20: Objects box \"box\": visible_cells_count 0 is below 1; 1 cell shown"}},
        {"", 1, {}},
        {"visible_cells_count=\"4\"", 4, {}},
    };
    for (const Case& c : cases) {
        ClearLog();
        const auto widget = Widget(400, 30, c.attributes);
        EXPECT_EQ(widget->GetVisibleCellsCount(), c.cells) << c.attributes;
        // With one cell the whole width of 400 is a single cell.
        EXPECT_EQ(widget->GetCellWidth(), 400.0f / c.cells) << c.attributes;
        EXPECT_EQ(Log(), c.log) << c.attributes;
    }
    const auto widget = Widget(400, 30, "visible_cells_count=\"0\"");
    widget->SetObjectsBox(box.get());
    Fill(2);
    // With one 400-wide cell, x 230 still falls in cell 0.
    widget->OnMouseDown({230, 5}, gui::CBaseWidget::LeftButton, 0, false);
    EXPECT_EQ(widget->GetSelectedIndex(), 0);
}

TEST_F(ObjectsBoxWidgetTest, ACountThatIsNoNumberRaisesTheSettingsError)
{
    EXPECT_ANY_THROW(Widget(400, 30, "visible_cells_count=\"many\""));
}

// For a width of 0, NaN or infinity, presses and moves are still handled and still report their
// actions, but no cell is found and both indices stay -1.
TEST_F(ObjectsBoxWidgetTest, ACellWidthNotAboveZeroOrNotFiniteHasNoCell)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float width : {0.0f, nan, inf}) {
        parent->actions.clear();
        const auto widget = Widget(width, 30, "visible_cells_count=\"5\"");
        widget->SetObjectsBox(box.get());
        Fill(3);
        EXPECT_TRUE(widget->OnMouseDown({0, 0}, gui::CBaseWidget::LeftButton, 0, false)) << width;
        EXPECT_EQ(widget->GetSelectedIndex(), -1) << width;
        EXPECT_TRUE(widget->OnMouseMove({0, 5}, 0, false)) << width;
        EXPECT_EQ(widget->GetOverIndex(), -1) << width;
        EXPECT_EQ(parent->actions, (std::vector<std::wstring>{L"box:object_selected", L"box:mouse_over"})) << width;
    }
}

TEST_F(ObjectsBoxWidgetTest, DrawsTheShownStatesOfTheVisibleCellsCentredOneUnitRight)
{
    // Each insert at the front reverses the order, giving first, empty group, group, "beyond".
    // Only 3 cells are visible, so "beyond" is not drawn. The empty group has no shown state and
    // draws nothing. The group shows "__inv" in cell 2.
    const auto widget = Widget(200, 40, "visible_cells_count=\"3\" x=\"10\" y=\"20\"");
    widget->SetObjectsBox(box.get());
    const boost::intrusive_ptr<ProbeObject> first(new ProbeObject(L"first", drawn));
    first->SetPos({7, 9});
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup);
    group->SetId(L"group");
    const boost::intrusive_ptr<ProbeObject> cur(new ProbeObject(L"__cur", drawn)),
        inv(new ProbeObject(L"__inv", drawn));
    inv->SetPos({-3, 4});
    inv->SetColor(graphics::Color(255, 0, 0, 128));
    group->InsertChild(cur, nullptr);
    group->InsertChild(inv, cur.get());
    const boost::intrusive_ptr<CSceneGroup> empty(new CSceneGroup);
    const boost::intrusive_ptr<ProbeObject> hidden(new ProbeObject(L"beyond", drawn));
    box->InsertObject(hidden, nullptr);
    box->InsertObject(group, nullptr);
    box->InsertObject(empty, nullptr);
    box->InsertObject(first, nullptr);

    // Cell width 200 / 3; each state lands at its cell's centre plus one unit right.
    widget->Draw(app.Renderer());
    // Cell is 200 / 3, about 66.67. "first" lands at 10 + 33.33 + 1 = 44.33, and "__inv" at 10 +
    // 133.33 + 33.33 + 1 = 177.67. y is 20 + 40 / 2 = 40. The states' own positions are ignored
    // and their colour is kept.
    const float cell = 200.0f / 3;
    char expected[2][120];
    std::snprintf(expected[0], sizeof expected[0], "first [1 0 0 1 %g 40] (255 255 255 255)", 10 + cell / 2 + 1);
    std::snprintf(expected[1], sizeof expected[1], "__inv [1 0 0 1 %g 40] (255 0 0 128)", 10 + 2 * cell + cell / 2 + 1);
    EXPECT_EQ(drawn, (std::vector<std::string>{expected[0], expected[1]}));
    // The renderer's matrix is back to identity after drawing.
    EXPECT_EQ(app.Renderer().GetMatrix(), misc::MatrixIdentity());

    drawn.clear();
    widget->SetObjectsBox(nullptr);
    widget->Draw(app.Renderer());
    EXPECT_TRUE(drawn.empty());
}

TEST_F(ObjectsBoxWidgetTest, AnImageItemIsDrawnCentredInItsCell)
{
    // The coin is 20 by 10 at position 300,200. The widget is 100 wide with 2 cells of 50, so
    // index 1 has its centre at x 10 + 50 + 25 + 1 = 86 and y 20 + 20 = 40. The image spans 76..96
    // by 35..45 whatever its own position.
    app.AddImage("coin", 20, 10, 0xFFFFFFFF);
    boost::intrusive_ptr<hobe::CImageObject> coin(new hobe::CImageObject);
    coin->SetId(L"coin");
    coin->SetTextureId(L"coin");
    coin->SetSize({20, 10});
    coin->SetPos({300, 200});
    const auto widget = Widget(100, 40, "visible_cells_count=\"2\" x=\"10\" y=\"20\"");
    widget->SetObjectsBox(box.get());
    box->InsertObject(Image(L"blank"), nullptr);
    box->InsertObject(coin, box->GetObject(0)->Item.get());
    EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& renderer) { widget->Draw(renderer); }), "76,35 96,45");
}

TEST(ObjectsBoxWidget, TheFactoryMakesItUnderItsName)
{
    // The widget is made under its name only after the quest creators are registered. A widget
    // made this way has layer 0, broadcast mask 0, one cell and no box.
    hobe::RegisterQuestWidgetCreators();
    const gui::WidgetPtr made = gui::WidgetFactory::Instance().Create(L"objects_box_widget");
    const auto* widget = dynamic_cast<CObjectsBoxWidget*>(made.get());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetLayer(), 0u);
    EXPECT_EQ(widget->GetBroadcastMask(), 0);
    EXPECT_EQ(widget->GetVisibleCellsCount(), 1);
    EXPECT_EQ(widget->GetObjectsBox(), nullptr);
}

}  // namespace
}  // namespace vorn::test
