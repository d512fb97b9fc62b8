#include <gtest/gtest.h>

#include <boost/container/deque.hpp>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/Widget.h"
#include "gui/WidgetList.h"

using namespace vorn;
using gui::CWidget;
using gui::CWidgetList;
using gui::WidgetPtr;

namespace {

// The library's deque, counting each call that would walk its block map
// (clear, and the erases and assignments that end in it) made on a list that
// has none.
class CheckedDeque : public boost::container::deque<WidgetPtr> {
    using Library = boost::container::deque<WidgetPtr>;

public:
    using Library::Library;

    void clear() noexcept
    {
        Note();
        Library::clear();
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        Note();
        return Library::erase(first, last);
    }
    template <class Iterator>
    void assign(Iterator first, Iterator last)
    {
        Note();
        Library::assign(first, last);
    }
    void assign(size_type count, const WidgetPtr& widget)
    {
        Note();
        Library::assign(count, widget);
    }

    bool HoldsBlockMap() const { return members_.m_map != nullptr; }
    int maplessWalks = 0;

private:
    void Note()
    {
        if (!HoldsBlockMap()) ++maplessWalks;
    }
};

// The widget list's emptying over the checking deque.
using CheckedList = gui::CEmptySafeDeque<CheckedDeque>;

// An empty list in each state the deque may keep one in: never filled (no
// block map at all), emptied after holding a child, and given a never-filled
// list's insides by a swap or a move.
template <class List>
struct EmptyState {
    const char* name;
    bool neverFilled;
    std::function<void(List&)> make;
};

template <class List>
std::vector<EmptyState<List>> EmptyStates()
{
    return {
        {"never filled", true, [](List&) {}},
        {"emptied", false,
         [](List& list) {
             list.push_back(WidgetPtr(new CWidget(L"gone", 0, 0)));
             list.pop_back();
         }},
        {"swapped with a never-filled list", true,
         [](List& list) {
             list.push_back(WidgetPtr(new CWidget(L"gone", 0, 0)));
             List fresh;
             list.swap(fresh);
         }},
        {"moved from", true,
         [](List& list) {
             list.push_back(WidgetPtr(new CWidget(L"gone", 0, 0)));
             List taker(std::move(list));
         }},
    };
}

// Every way of emptying a list.
template <class List>
struct Emptying {
    const char* name;
    std::function<void(List&)> empty;
};

template <class List>
std::vector<Emptying<List>> Emptyings()
{
    return {
        {"clear", [](List& list) { list.clear(); }},
        {"erase of the whole list", [](List& list) { list.erase(list.begin(), list.end()); }},
        {"erase of nothing", [](List& list) { list.erase(list.cend(), list.cend()); }},
        {"assign of nothing", [](List& list) { list.assign(list.begin(), list.end()); }},
        {"assign of no copies", [](List& list) { list.assign(0, WidgetPtr()); }},
        {"assign of an empty initializer list", [](List& list) { list.assign({}); }},
        {"copy of an empty list",
         [](List& list) {
             const List empty;
             list = empty;
         }},
        {"move of a never-filled list", [](List& list) { list = List(); }},
        {"empty initializer list", [](List& list) { list = {}; }},
        {"resize to nothing", [](List& list) { list.resize(0); }},
    };
}

// Empties a list in each empty state every way, twice, then hands it to check.
template <class List>
void EmptyEveryWay(const std::function<void(List&)>& check)
{
    for (const EmptyState<List>& state : EmptyStates<List>()) {
        for (const Emptying<List>& c : Emptyings<List>()) {
            SCOPED_TRACE(std::string(state.name) + ", " + c.name);
            List list;
            state.make(list);
            c.empty(list);
            EXPECT_TRUE(list.empty());
            c.empty(list);
            EXPECT_TRUE(list.empty());
            check(list);
        }
    }
}

}  // namespace

// Every way of emptying the list works on a list that is empty already,
// whatever state the library keeps it in, and leaves it ready for children.
TEST(WidgetList, EmptyingAnEmptyListLeavesItEmptyAndUsable)
{
    EmptyEveryWay<CWidgetList>([](CWidgetList& list) {
        list.push_front(WidgetPtr(new CWidget(L"child", 0, 0)));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front()->GetId(), L"child");
        list.clear();
        EXPECT_TRUE(list.empty());
    });
}

// The same emptying over a deque that counts its walks: a list without a
// block map never reaches the library's clear, nor an erase or assignment
// that ends in it.
TEST(WidgetList, EmptyingNeverWalksABlockMapTheListLacks)
{
    for (const EmptyState<CheckedList>& state : EmptyStates<CheckedList>()) {
        CheckedList list;
        state.make(list);
        EXPECT_EQ(list.HoldsBlockMap(), !state.neverFilled) << state.name;
    }
    EmptyEveryWay<CheckedList>([](CheckedList& list) { EXPECT_EQ(list.maplessWalks, 0); });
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
        {"all removed",
         [](CWidget& parent) {
             parent.AddWidget(WidgetPtr(new CWidget(L"a", 0, 0)));
             parent.RemoveAllWidgets();
         }},
        {"all died",
         [](CWidget& parent) {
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
