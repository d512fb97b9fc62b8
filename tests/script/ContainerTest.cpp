/*
 * Checks the containers declared through DeclareVector, DeclareDeque and DeclareList as seen from
 * scripts. It covers construction, iteration, element access, insertion and erasure, swapping and
 * the reports for misuse. SetUp installs the model and, under namespace c, containers of ints, of
 * Vec, of Shape pointers and of vectors, plus a script helper dump that walks a container with its
 * iterators. Most tests loop over the three int kinds, build v and w with MakeTwo and compare
 * evaluated text through ExpectAll. ExpectMisuse checks that a failing chunk reports once and
 * leaves v unchanged.
 */
#include <gtest/gtest.h>

#include <deque>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "script/ContainerDeclarations.h"
#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"

namespace {

using IntVector = std::vector<int>;
using Case = std::pair<std::string, std::string>;

// Set in SetUp before any script can call Fill, which reads it.
quillet::CHost* g_Host = nullptr;

// A native function filling a container it is given; it also reports how
// many temporaries the call made.
double Fill(IntVector& v)
{
    v.push_back(7);
    // The result packs two counts: tens give the element count after the push, units give the
    // temporaries the host holds during the call.
    return static_cast<double>(v.size() * 10 + g_Host->GetImplicitHolderCount());
}

// The three int containers that most tests loop over.
const char* const kKinds[] = {"IntVector", "IntDeque", "IntList"};

class ContainerTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Fill needs the host before any script can call it.
        g_Host = &Lua();
        model::InstallModel(Lua());
        quillet::Namespace batch("c");
        batch.Merge(quillet::DeclareVector<IntVector>("IntVector"))
            .Merge(quillet::DeclareDeque<std::deque<int>>("IntDeque"))
            .Merge(quillet::DeclareList<std::list<int>>("IntList"))
            .Merge(quillet::DeclareVector<std::vector<IntVector>>("Nested"))
            .Merge(quillet::DeclareVector<std::vector<model::Vec>>("VecVector"))
            .Merge(quillet::DeclareDeque<std::deque<model::Shape*>>("ShapeDeque"))
            .Merge(quillet::DeclareList<std::list<const model::Shape*>>("ConstShapeList"))
            .AddFunction(quillet::Function("Fill", &Fill));
        Lua().Install(batch);
        ASSERT_TRUE(m_Errors.empty()) << LastError();
        // The elements of a container, walked with its iterators.
        Do("function dump(v) local t, it = {}, v.begin() while it ~= v._end() do t[#t + 1] = it.value it.inc() end"
           " return table.concat(t, ',') end");
    }

    // Makes v and w of that class, holding 10, 20, 30 and 40, 50, 60, and cv,
    // a const object of v (__const makes the record it is given const).
    void MakeTwo(const std::string& kind)
    {
        // cv comes from casting v first, which gives a separate record. __const then marks only
        // that record, so v itself stays mutable.
        Do("v = c." + kind + "() w = c." + kind +
           "()"
           " for i = 1, 3 do v.push_back(i * 10) w.push_back(i * 10 + 30) end"
           " cv = __const(__cast(v, 'c." +
           kind + "'))");
    }

    void ExpectAll(const std::string& kind, const std::vector<Case>& cases)
    {
        // Each failure names the kind and the expression.
        for (const auto& [expression, expected] : cases)
            EXPECT_EQ(Eval(expression), expected) << kind << ": " << expression;
        EXPECT_TRUE(m_Errors.empty()) << kind << ": " << LastError();
    }

    // Runs a misuse: exactly one report containing the text, v unchanged.
    void ExpectMisuse(const std::string& kind, const std::string& chunk, const std::string& report)
    {
        // A fresh v and w for every chunk keep earlier misuse from affecting this one. The report
        // is matched as a substring because its prefix names the container.
        MakeTwo(kind);
        m_Errors.clear();
        Do(chunk);
        ASSERT_EQ(m_Errors.size(), 1u) << kind << ": " << chunk << " " << LastError();
        EXPECT_NE(m_Errors[0].find(report), std::string::npos) << kind << ": " << chunk << " gave " << m_Errors[0];
        m_Errors.clear();
        // The container must be intact after the failed call.
        EXPECT_EQ(Eval("dump(v)"), "10,20,30") << kind << ": " << chunk;
    }
};

TEST_F(ContainerTest, EmptyContainers)
{
    for (const std::string kind : kKinds) {
        // ce is made like cv in MakeTwo. The end iterator is named _end because end is a Lua
        // keyword and cannot follow a dot.
        Do("e = c." + kind + "() ce = __const(__cast(e, 'c." + kind + "'))");
        ExpectAll(kind, {{"e.empty()", "true"},
                         {"e.size()", "0"},
                         {"e.begin() == e._end()", "true"},
                         {"e.rbegin() == e.rend()", "true"},
                         {"ce.begin() == ce._end()", "true"},
                         {"ce.rbegin() == ce.rend()", "true"},
                         {"e.max_size() <= 4294967294", "true"}});
    }
}

TEST_F(ContainerTest, FillingAndWalking)
{
    for (const std::string kind : kKinds) {
        MakeTwo(kind);
        // Writes through iterators set the front to 11 and the back to 33, so pop_back leaves
        // 11,20 before clear empties v.
        ExpectAll(kind, {
                            {"v.size()", "3"},
                            {"dump(v)", "10,20,30"},
                            {"v.front() .. v.back()", "1030"},
                            {"cv.front() .. cv.back()", "1030"},
                            {"v.rbegin().value", "30"},
                            {"(function() local t, it = {}, v.rbegin() while it ~= v.rend() do t[#t + 1] = it.value"
                             " it.inc() end return table.concat(t, ',') end)()",
                             "30,20,10"},
                            {"(function() local t, it = {}, v._end() repeat it.dec() t[#t + 1] = it.value"
                             " until it == v.begin() return table.concat(t, ',') end)()",
                             "30,20,10"},
                            {"(function() local it = v.begin() it.value = 11 return v.front() end)()", "11"},
                            {"(function() local it = v.rbegin() it.value = 33 return v.back() end)()", "33"},
                            {"__get_typeex(v.begin())", "c." + kind + ".iterator owned"},
                            {"__get_typeex(cv.begin())", "c." + kind + ".const_iterator owned"},
                            {"__get_typeex(v.rend())", "c." + kind + ".reverse_iterator owned"},
                            {"__get_typeex(cv.rbegin())", "c." + kind + ".const_reverse_iterator owned"},
                            {"(function() v.pop_back() return dump(v) end)()", "11,20"},
                            {"(function() v.clear() return v.size() end)()", "0"},
                        });
    }
}

TEST_F(ContainerTest, AtChecksItsIndex)
{
    for (const std::string kind : {"IntVector", "IntDeque"}) {
        MakeTwo(kind);
        ExpectAll(kind, {{"v.at(0) .. v.at(1) .. v.at(2)", "102030"}, {"cv.at(2)", "30"}});
        // Indexes past the end, negative or huge must each give nil and one report rather than
        // reach an element.
        for (const char* index : {"3", "-1", "4294967295"}) {
            m_Errors.clear();
            EXPECT_EQ(Eval(std::string("(v.at(") + index + "))"), "nil");
            ASSERT_EQ(m_Errors.size(), 1u) << kind;
            // The standard out-of-range failure, named after the container.
            EXPECT_EQ(m_Errors[0].rfind(kind == "IntVector" ? "vector::" : "deque::", 0), 0u) << m_Errors[0];
        }
        m_Errors.clear();
    }
    m_Errors.clear();
    // No at is declared for the list, so the lookup itself fails.
    Do("x = c.IntList().at");
    EXPECT_NE(LastError().find("unknown symbol at"), std::string::npos) << LastError();
}

TEST_F(ContainerTest, ResizeAndCapacity)
{
    for (const std::string kind : {"IntVector", "IntDeque"}) {
        MakeTwo(kind);
        m_Errors.clear();
        Do("v.resize(5)");  // the vector and the deque have no resize of the count alone
        // The one-argument call has no usable candidate.
        EXPECT_NE(LastError().find("Caused by: no one can be used."), std::string::npos) << kind;
        m_Errors.clear();
        Do("v.resize(5, 1)");
        ExpectAll(kind, {{"dump(v)", "10,20,30,1,1"}});
        // Shrinking to 1 keeps the first element, and the fill value 9 goes unused.
        Do("v.resize(1, 9)");
        ExpectAll(kind, {{"dump(v)", "10"}});
    }
    MakeTwo("IntList");
    // The list declares both forms: resize(5) pads v with zeros, and resize(4, 9) pads w with one
    // 9.
    Do("v.resize(5) w.resize(4, 9)");
    ExpectAll("IntList", {{"dump(v)", "10,20,30,0,0"}, {"dump(w)", "40,50,60,9"}});
    MakeTwo("IntVector");
    Do("v.reserve(100)");
    ExpectAll("IntVector", {{"v.capacity() >= 100", "true"}, {"dump(v)", "10,20,30"}});
    Do("v.reserve(-1)");  // beyond max_size: a length failure
    EXPECT_EQ(LastError(), "vector::reserve: more than 16777216 elements asked for\n");
}

// Counts a script cannot mean are reported, never handed to the allocator.
TEST_F(ContainerTest, HugeCountsAreReported)
{
    const Case cases[] = {
        {"x = c.KIND(1/0)", "argument 1 is inf; 'unsigned' takes only finite numbers."},
        {"x = c.KIND(-1, 5)", "constructor: "},
        {"v.assign(1e118, 5)", "assign: "},
        {"v.resize(c.KIND().max_size() + 1, 5)", "resize: "},
        {"v.insert(v.begin(), -1, 5)", "insert: "},
    };
    for (const std::string kind : kKinds) {
        // The pair is copied so that KIND can be replaced in this kind's own chunk text.
        for (auto [chunk, report] : cases) {
            const size_t at = chunk.find("KIND");
            if (at != std::string::npos) chunk.replace(at, 4, kind);
            ExpectMisuse(kind, chunk, report);
        }
    }
    // Only the list accepts the one-argument resize, so its huge count is checked separately.
    ExpectMisuse("IntList", "v.resize(-1)", "resize: ");
}

TEST_F(ContainerTest, ValueConstructorsAndImplicitCreation)
{
    for (const std::string kind : kKinds) {
        // d copies b when it is made, so b's later 6 does not reach d. a(3) holds three zeros.
        Do("a = c." + kind + "(3) b = c." + kind + "(2, 5) d = c." + kind + "(b)");
        Do("b.push_back(6)");  // the copy is its own
        ExpectAll(kind, {{"dump(a)", "0,0,0"}, {"dump(b)", "5,5,6"}, {"dump(d)", "5,5"}});
    }
    // A number where a container is expected makes a temporary container of
    // that many elements for the call; a container is used directly.
    Do("v = c.IntVector()");
    // c.Fill(3) fills a temporary of three zeros: four elements after the push and one temporary
    // give 41. Passing v uses it directly, so two calls give 10 and 20 and leave 7,7.
    ExpectAll("IntVector", {{"c.Fill(3)", "41"}, {"c.Fill(v)", "10"}, {"c.Fill(v)", "20"}, {"dump(v)", "7,7"}});
    // The temporary made for c.Fill(3) is gone once the call returns.
    EXPECT_EQ(Lua().GetImplicitHolderCount(), 0u);
}

TEST_F(ContainerTest, InsertEraseAndAssign)
{
    for (const std::string kind : kKinds) {
        MakeTwo(kind);
        // Inserting w's reverse range at the front puts 60,50,40 ahead of 10,20,30.
        Do("v.insert(v.begin(), w.rbegin(), w.rend())");  // a reverse range goes in reversed
        ExpectAll(kind, {{"dump(v)", "60,50,40,10,20,30"}});
        Do("cw = __const(__cast(w, 'c." + kind + "')) v.insert(v._end(), cw.begin(), cw._end())");
        ExpectAll(kind, {{"dump(v)", "60,50,40,10,20,30,40,50,60"}});
        // first moves three places to 10, and last moves three back from the end to the second 40.
        // The erase therefore drops 10,20,30 and leaves 60,50,40,40,50,60.
        Do("first = v.begin() for i = 1, 3 do first.inc() end last = v._end() for i = 1, 3 do last.dec() end"
           " v.erase(first, last)");
        ExpectAll(kind, {{"dump(v)", "60,50,40,40,50,60"}});
        // Inserting v's own full range at the front doubles it to 12 elements.
        Do("v.insert(v.begin(), v.begin(), v._end())");  // a range of the container itself
        ExpectAll(kind, {{"v.size()", "12"}});
        // Reversing this 12-element sequence gives the same order, so the dump matches the
        // sequence before the assign.
        Do("v.assign(v.rbegin(), v.rend())");
        ExpectAll(kind, {{"dump(v)", "60,50,40,40,50,60,60,50,40,40,50,60"}});
        // assign leaves 8,8, and insert returns an iterator to the new 9 at the end.
        Do("v.assign(2, 8) it = v.insert(v._end(), 9)");
        ExpectAll(kind, {{"it.value", "9"}});
        Do("v.insert(v.begin(), 2, 1)");
        ExpectAll(kind, {{"dump(v)", "1,1,8,8,9"}});
        Do("v.assign(w.begin(), w._end())");
        ExpectAll(kind, {{"dump(v)", "40,50,60"}});
        // Erasing the only element returns the end iterator.
        Do("one = c." + kind + "() one.push_back(1) after = one.erase(one.begin())");
        ExpectAll(kind, {{"after == one._end()", "true"}, {"one.empty()", "true"}});
        // v holds 40,50,60, so erase returns the iterator at 50.
        Do("it = v.erase(v.begin())");
        ExpectAll(kind, {{"it.value", "50"}, {"dump(v)", "50,60"}});
    }
}

TEST_F(ContainerTest, SwapMovesIteratorsWithTheirElements)
{
    for (const std::string kind : kKinds) {
        MakeTwo(kind);
        // (A reverse iterator designates the element before the one it holds.)
        Do("w.push_back(70) first = v.begin() last = v.rbegin() last.inc() v.swap(w)");
        ExpectAll(kind, {{"v.size() .. '/' .. w.size()", "4/3"},
                         {"dump(v) .. '/' .. dump(w)", "40,50,60,70/10,20,30"},
                         {"first.value .. '/' .. last.value", "10/20"},
                         {"first == w.begin()", "true"},
                         {"(function() w.erase(first) return dump(w) end)()", "20,30"}});
    }
}

TEST_F(ContainerTest, RandomAccessIterators)
{
    for (const std::string kind : {"IntVector", "IntDeque"}) {
        MakeTwo(kind);
        // The offset true acts as 1 and 2.9 as 2, giving 20 and 30 from begin. Reverse iterators
        // move toward the front, so rbegin()+1 is 20.
        ExpectAll(
            kind,
            {
                {"v.begin() + 3 == v._end()", "true"},
                {"(function() local it = v.rbegin() for i = 1, 3 do it.inc() end return it == v.rend() end)()", "true"},
                {"v.begin() < v._end()", "true"},
                {"v.rbegin() < v.rend()", "true"},
                {"v._end() <= v._end()", "true"},
                {"v._end() > v.begin()", "true"},
                {"v.begin() >= v._end()", "false"},
                {"(v.begin() + true).value", "20"},
                {"(v.begin() + 2.9).value", "30"},
                {"(v._end() - 1).value", "30"},
                {"(v.rbegin() + 1).value", "20"},
                {"(v.rend() - 1).value", "10"},
            });
        m_Errors.clear();
        // A string offset matches no candidate.
        Do("x = v.begin() + 'one'");
        EXPECT_NE(LastError().find("Caused by: no one can be used."), std::string::npos) << kind;
        m_Errors.clear();
    }
    // List iterators step one node at a time: no order or offsets.
    MakeTwo("IntList");
    // Lua raises these errors itself, so Run returns false instead of the fixture reporting.
    EXPECT_FALSE(Lua().Run(std::string("x = v.begin() + 1")));
    EXPECT_NE(LastError().find("attempt to perform arithmetic on a userdata value"), std::string::npos) << LastError();
    EXPECT_FALSE(Lua().Run(std::string("x = v.begin() < v._end()")));
    EXPECT_NE(LastError().find("attempt to compare two userdata values"), std::string::npos) << LastError();
}

TEST_F(ContainerTest, ConstIteratorsCannotAssign)
{
    for (const std::string kind : kKinds) {
        MakeTwo(kind);
        // A const iterator's value can be read but has no setter, so each write is refused and v
        // stays 10,20,30.
        for (const char* chunk : {"cv.begin().value = 1", "cv.rbegin().value = 1"}) {
            m_Errors.clear();
            Do(chunk);
            EXPECT_EQ(LastError(), "FreePropertyClass::PerformNewIndexOperator: can't assign - no setter available.\n");
        }
        m_Errors.clear();
        ExpectAll(kind, {{"dump(v)", "10,20,30"}});
    }
}

TEST_F(ContainerTest, ElementsOfClassAndPointerType)
{
    // Writes through at(0) and through an iterator's value change the stored Vec, which front and
    // back then show.
    Do("vs = c.VecVector() vs.push_back(model.Vec(1, 2)) vs.at(0).x = 5 vs.begin().value.y = 6");
    ExpectAll("VecVector", {{"vs.front().x .. ',' .. vs.back().y", "5,6"},
                            {"__get_typeex(vs.at(0))", "model.Vec"},
                            {"__get_typeex(__const(__cast(vs, 'c.VecVector')).at(0))", "model.Vec const"}});
    // shape and other live on the test's stack and are exposed as pointer constants, so the deque
    // stores their addresses.
    model::Shape shape(4), other(9);
    Lua().Install(quillet::Namespace("g")
                      .AddConstant(quillet::Constant("shape", &shape))
                      .AddConstant(quillet::Constant("other", &other)));
    // Pushing nil stores a null pointer, which reads back as nil but still counts in size.
    Do("ss = c.ShapeDeque() ss.push_back(g.shape) ss.push_back(nil) it = ss.begin()");
    ExpectAll("ShapeDeque",
              {{"ss.at(0).GetId()", "4"}, {"ss.at(1)", "nil"}, {"ss.size()", "2"}, {"it.value.GetId()", "4"}});
    Do("it.value = g.other");  // a pointer element takes the new pointer
    ExpectAll("ShapeDeque", {{"ss.front().GetId()", "9"}});
    // The assignment replaced the stored pointer, not the Shape it pointed to, so shape keeps id
    // 4.
    EXPECT_EQ(shape.GetId(), 4);
    Do("cs = c.ConstShapeList() cs.push_back(g.shape)");
    ExpectAll("ConstShapeList", {{"cs.front().GetId()", "4"}, {"__get_typeex(cs.front())", "model.Shape const"}});
    // The list holds pointers to const Shape, so SetId has no usable candidate and shape is
    // untouched.
    Do("cs.front().SetId(1)");
    EXPECT_NE(LastError().find("Caused by: no one can be used."), std::string::npos);
    EXPECT_EQ(shape.GetId(), 4);
}

TEST_F(ContainerTest, ContainersOfContainers)
{
    // inner refers to the element inside outer, so its pushes show through outer.
    Do("outer = c.Nested() outer.push_back(c.IntVector()) inner = outer.at(0) inner.push_back(5) inner.push_back(6)");
    ExpectAll("Nested",
              {{"outer.at(0).size()", "2"}, {"dump(outer.front())", "5,6"}, {"outer.begin().value.at(1)", "6"}});
}

TEST_F(ContainerTest, ListOperations)
{
    MakeTwo("IntList");
    // Trace: 10,20,30 becomes 1,10,20,30 once push_front 5 and pop_front cancel out and 1 is
    // pushed. remove gives 1,10,30, and reverse gives 30,10,1.
    Do("v.push_front(5) v.pop_front() v.push_front(1) v.remove(20) v.reverse()");
    ExpectAll("IntList", {{"dump(v)", "30,10,1"}});
    // After reversing back to 1,10,30, merge moves all of w into v in order. moved, taken from w
    // beforehand, now designates 40 inside v, and v.erase accepts it.
    Do("v.reverse() moved = w.begin() v.merge(w)");
    ExpectAll("IntList", {{"dump(v)", "1,10,30,40,50,60"},
                          {"w.empty()", "true"},
                          {"moved.value", "40"},
                          {"(function() v.erase(moved) return dump(v) end)()", "1,10,30,50,60"}});
}

TEST_F(ContainerTest, MisuseIsReported)
{
    // Each report is matched by its text from :: on, since the prefix differs with the container
    // kind.
    const std::vector<std::pair<std::string, std::string>> everyKind = {
        {"c.IntVector().front()", "::front: the container is empty."},
        {"x = v._end().value", "::value: the iterator is at the end of its container."},
        {"x = v.rend().value", "::value: the iterator is at the end of its container."},
        {"v._end().inc()", "::inc: the iterator would leave its container."},
        {"v.rend().inc()", "::inc: the iterator would leave its container."},
        {"v.begin().dec()", "::dec: the iterator would leave its container."},
        {"v.rbegin().dec()", "::dec: the iterator would leave its container."},
        {"v.erase(v._end())", "::erase: the iterator is at the end of its container."},
        {"v.erase(w.begin())", "::erase: the iterator belongs to another container."},
        {"v.insert(w.begin(), 1)", "::insert: the iterator belongs to another container."},
        {"v.insert(w.begin(), 2, 1)", "::insert: the iterator belongs to another container."},
        {"v.erase(v._end(), v.begin())", "::erase: the range ends before it begins."},
        {"v.erase(v.begin(), w._end())", "::erase: the iterator belongs to another container."},
        {"v.insert(v.begin(), w._end(), w.begin())", "::insert: the range ends before it begins."},
        {"v.insert(v.begin(), v.begin(), w._end())", "::insert: the range's iterators belong to different containers."},
        {"v.assign(w.rend(), w.rbegin())", "::assign: the range ends before it begins."},
        {"e = c.IntVector() e.pop_back()", "::pop_back: the container is empty."},
        {"e = c.IntVector() x = e.back()", "::back: the container is empty."},
        {"e = c.IntVector() x = __const(e).front()", "::front: the container is empty."},
        {"it = w.begin() w.clear() x = it.value", "::value: the iterator"},
    };
    for (const std::string kind : kKinds) {
        for (auto [chunk, report] : everyKind) {
            std::string adapted = chunk;
            // Each IntVector in the chunk becomes the current kind, and the search resumes after
            // the replaced text so that text is not matched again.
            for (size_t at = 0; (at = adapted.find("IntVector", at)) != std::string::npos; at += kind.size())
                adapted.replace(at, 9, kind);
            ExpectMisuse(kind, adapted, report);
        }
    }
    // Offset and ordering misuse applies only to the random-access kinds.
    for (const std::string kind : {"IntVector", "IntDeque"}) {
        ExpectMisuse(kind, "x = v.begin() + 4", "::__add: the iterator would leave its container.");
        ExpectMisuse(kind, "x = v.begin() - 1", "::__sub: the iterator would leave its container.");
        // Adding -1 to rbegin would move before it, out of the container.
        ExpectMisuse(kind, "x = v.rbegin() + -1", "::__add: the iterator would leave its container.");
        ExpectMisuse(kind, "x = v.begin() < w.begin()", "::__lt: iterators of different containers can't be compared.");
        ExpectMisuse(kind, "x = v.begin() <= w.begin()",
                     "::__le: iterators of different containers can't be compared.");
    }
    ExpectMisuse("IntList", "e = c.IntList() e.pop_front()", "list::pop_front: the container is empty.");
    // An iterator whose element was removed is no longer a position of its list.
    ExpectMisuse("IntList", "it = w.begin() w.pop_front() x = it.value",
                 "list::value: the iterator is no longer a position of its container.");
    ExpectMisuse("IntList", "it = w.begin() w.pop_front() it.inc()",
                 "list::inc: the iterator is no longer a position of its container.");
    // Iterators of different containers are simply not equal.
    MakeTwo("IntVector");
    // Equality across containers gives false rather than a report.
    EXPECT_EQ(Eval("v.begin() == w.begin()"), "false");
}

}  // namespace
