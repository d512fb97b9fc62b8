#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "gui/Widget.h"
#include "gui/WidgetList.h"

using namespace vorn;
using gui::CWidget;
using gui::CWidgetList;
using gui::WidgetPtr;

namespace {

// An empty list in each state the deque may keep one in: never filled (no
// block map at all), emptied after holding a child, and given a never-filled
// list's insides by a swap or a move.
struct EmptyState {
    const char* name;
    std::function<void(CWidgetList&)> make;
};

const EmptyState kEmptyStates[] = {
    {"never filled", [](CWidgetList&) {}},
    {"emptied", [](CWidgetList& list) {
         list.push_back(WidgetPtr(new CWidget(L"gone", 0, 0)));
         list.pop_back();
     }},
    {"swapped with a never-filled list", [](CWidgetList& list) {
         list.push_back(WidgetPtr(new CWidget(L"gone", 0, 0)));
         CWidgetList fresh;
         list.swap(fresh);
     }},
    {"moved from", [](CWidgetList& list) {
         list.push_back(WidgetPtr(new CWidget(L"gone", 0, 0)));
         CWidgetList taker(std::move(list));
     }},
};

}  // namespace

// Every way of emptying the list works on a list that is empty already,
// whatever state the library keeps it in, and leaves it ready for children.
TEST(WidgetList, EmptyingAnEmptyListLeavesItEmptyAndUsable)
{
    struct Case {
        const char* name;
        std::function<void(CWidgetList&)> empty;
    };
    const Case cases[] = {
        {"clear", [](CWidgetList& list) { list.clear(); }},
        {"erase of the whole list", [](CWidgetList& list) { list.erase(list.begin(), list.end()); }},
        {"erase of nothing", [](CWidgetList& list) { list.erase(list.cend(), list.cend()); }},
        {"assign of nothing", [](CWidgetList& list) { list.assign(list.begin(), list.end()); }},
        {"assign of no copies", [](CWidgetList& list) { list.assign(0, WidgetPtr()); }},
        {"assign of an empty initializer list", [](CWidgetList& list) { list.assign({}); }},
        {"copy of an empty list", [](CWidgetList& list) {
             const CWidgetList empty;
             list = empty;
         }},
        {"move of a never-filled list", [](CWidgetList& list) { list = CWidgetList(); }},
        {"empty initializer list", [](CWidgetList& list) { list = {}; }},
        {"resize to nothing", [](CWidgetList& list) { list.resize(0); }},
    };
    for (const EmptyState& state : kEmptyStates) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(state.name) + ", " + c.name);
            CWidgetList list;
            state.make(list);
            c.empty(list);
            EXPECT_TRUE(list.empty());
            c.empty(list);
            EXPECT_TRUE(list.empty());
            list.push_front(WidgetPtr(new CWidget(L"child", 0, 0)));
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list.front()->GetId(), L"child");
            list.clear();
            EXPECT_TRUE(list.empty());
        }
    }
}

// The widget's own operations on an empty child list: removing all children
// of a parent that has none (never had, or has lost them all), and dropping
// the dead children of a parent whose children all died.
TEST(WidgetList, AParentWithoutChildrenTakesEveryRemoval)
{
    struct Case {
        const char* name;
        std::function<void(CWidget&)> before;
    };
    const Case cases[] = {
        {"never had a child", [](CWidget&) {}},
        {"all removed", [](CWidget& parent) {
             parent.AddWidget(WidgetPtr(new CWidget(L"a", 0, 0)));
             parent.RemoveAllWidgets();
         }},
        {"all died", [](CWidget& parent) {
             const WidgetPtr child(new CWidget(L"a", 0, 0));
             parent.AddWidget(child);
             parent.RemoveWidget(child);
             parent.Update();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WidgetPtr parent(new CWidget(L"parent", 0, 0));
        c.before(*parent);
        EXPECT_TRUE(parent->GetChildWidgets().empty());
        parent->RemoveAllWidgets();
        parent->Update();
        parent->RemoveAllWidgets();
        EXPECT_TRUE(parent->GetChildWidgets().empty());
        const WidgetPtr child(new CWidget(L"b", 0, 0));
        parent->AddWidget(child);
        EXPECT_EQ(parent->GetWidget(L"b", false), child);
        EXPECT_EQ(child->GetParentWidget(), parent.get());
    }
}
