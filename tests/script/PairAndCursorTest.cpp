/*
 * Binds pairs of several member types and list cursors to Lua, then checks their default values,
 * assignment, element constness and lifetime. Bag owns a list of intrusive Shape pointers and
 * hands out a mutable or a const cursor over it. The fixture registers Bag with both cursor
 * classes nested under p.Bag, and exposes the fixture's own bag through a non-const and a const
 * constant. SetUp fills that bag with shapes 1 to 3 and defines the Lua helper walk, which most
 * cursor tests use. TearDown compares Shape's live count with the count recorded in SetUp, so no
 * test may leave a shape of its own alive.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "core/ConstGenericIterator.h"
#include "core/GenericIterator.h"
#include "script/IteratorDeclarations.h"
#include "script/PairDeclaration.h"
#include "script/StdTypesRegistration.h"
#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"

namespace {

using model::Shape;
using ShapePtr = boost::intrusive_ptr<Shape>;
using ShapeList = std::list<ShapePtr>;
using Case = std::pair<std::string, std::string>;

// An owner of a list, walked with cursors.
struct Bag {
    // Holds each Shape by intrusive pointer, so removing or clearing an entry releases that
    // reference.
    ShapeList shapes;
    vorn::misc::CGenericIterator<ShapeList> GetShapes() { return vorn::misc::CGenericIterator<ShapeList>(shapes); }
    // The binding picks this overload on a const Bag, giving a cursor whose elements are const.
    vorn::misc::CConstGenericIterator<ShapeList> GetShapes() const
    {
        return vorn::misc::CConstGenericIterator<ShapeList>(shapes);
    }
    // Returns the number of shapes as a double.
    double EnumShapes() const { return static_cast<double>(shapes.size()); }
    void Fill(int count)
    {
        // Ids run from 1 to count, so Fill(3) appends shapes 1, 2 and 3 in that order.
        for (int id = 1; id <= count; ++id) shapes.push_back(new Shape(id));
    }
    // Removes the front entry; a cursor still standing on it then reports its element as gone.
    void DropFirst() { shapes.pop_front(); }
};

class PairAndCursorTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Recorded before anything is installed, for TearDown's comparison.
        m_AliveBefore = Shape::alive;
        model::InstallModel(Lua());
        // Registers std.string, which BoolStringPair's second member is read and assigned as.
        vorn::lua::RegisterStdTypesForLua(Lua());
        // Merged into p below, which is why the cursor types read p.Bag.ShapeIteratorT and
        // p.Bag.ConstShapeIteratorT.
        quillet::Namespace bag("Bag");
        bag.AddClass(quillet::DeclareGenericIterator<ShapeList>("ShapeIteratorT"))
            .AddClass(quillet::DeclareConstGenericIterator<ShapeList>("ConstShapeIteratorT"));
        quillet::Namespace batch("p");
        // The pair of ShapePtr is declared with an empty name and is reached only through
        // HolderPair.
        batch.AddClass(quillet::DeclarePair<std::pair<bool, float>>("BoolFloatPair"))
            .AddClass(quillet::DeclarePair<std::pair<bool, std::string>>("BoolStringPair"))
            .AddClass(quillet::DeclarePair<std::pair<const Shape*, const Shape*>>("ShapePairT"))
            .AddClass(quillet::DeclarePair<std::pair<bool, model::Vec*>>("BoolVecPair"))
            .AddClass(quillet::DeclarePair<std::pair<ShapePtr, ShapePtr>>(""))
            .AddClass(
                quillet::Class<Bag>("Bag")
                    .Constructor<>()
                    .Method("GetShapes", quillet::Overload<vorn::misc::CGenericIterator<ShapeList>()>(&Bag::GetShapes))
                    .Method("GetShapes",
                            quillet::Overload<vorn::misc::CConstGenericIterator<ShapeList>() const>(&Bag::GetShapes))
                    .Method("EnumShapes", &Bag::EnumShapes)
                    .Method("Fill", &Bag::Fill)
                    .Method("DropFirst", &Bag::DropFirst))
            .Merge(bag)
            .AddFunction(quillet::Function(
                "HolderPair", +[]() { return std::pair<ShapePtr, ShapePtr>(); }))
            .AddFunction(quillet::Function(
                "Unattached", +[]() { return vorn::misc::CGenericIterator<ShapeList>(); }))
            .AddConstant(quillet::Constant("bag", &m_Bag))
            .AddConstant(quillet::Constant("fixed", static_cast<const Bag*>(&m_Bag)));
        Lua().Install(batch);
        ASSERT_TRUE(m_Errors.empty()) << LastError();
        // Filled after installing: the constants point at m_Bag, so Lua sees whatever it holds at
        // call time.
        m_Bag.Fill(3);
        // The ids met walking a cursor.
        Do("function walk(it) local t = {} while not it.IsEnd() do t[#t + 1] = it.Get().GetId() it.Next() end"
           " return table.concat(t, ',') end");
    }
    // The state is closed first so Lua's references go away, and then the list is cleared to drop
    // the last ones; only after both can the count match.
    void TearDown() override
    {
        ScriptFixture::TearDown();
        m_Bag.shapes.clear();
        EXPECT_EQ(Shape::alive, m_AliveBefore);
    }

    void ExpectAll(const std::vector<Case>& cases)
    {
        for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
        EXPECT_TRUE(m_Errors.empty()) << LastError();
    }
    // One report with exactly that text.
    void ExpectReport(const std::string& chunk, const std::string& report)
    {
        // Errors are cleared before and after, so a report expected here never fails a later
        // ExpectAll.
        m_Errors.clear();
        Do(chunk);
        ASSERT_EQ(m_Errors.size(), 1u) << chunk;
        EXPECT_EQ(m_Errors[0], report) << chunk;
        m_Errors.clear();
    }

    // The bag and fixed constants point at this member, so it must outlive the state, which
    // TearDown closes before the fixture is destroyed.
    Bag m_Bag;
    int m_AliveBefore = 0;
};

TEST_F(PairAndCursorTest, PairsStartValueInitialised)
{
    // A value-initialised pair reads false and 0 for its numbers, an empty string, nil pointers
    // and a holder pointing at nothing.
    ExpectAll({
        {"p.BoolFloatPair().first", "false"},
        {"p.BoolFloatPair().second", "0"},
        {"p.BoolStringPair().second.c_str()", ""},
        {"__get_typeex(p.BoolStringPair().second)", "std.string"},
        {"p.ShapePairT().first", "nil"},
        {"p.BoolVecPair().second", "nil"},
        {"p.HolderPair().first.get()", "nil"},
    });
}

TEST_F(PairAndCursorTest, AssigningPairMembers)
{
    // Each text is assigned to b.first and read back; 0.5 is expected to read false, while 1 and
    // -2 read true.
    const std::pair<const char*, const char*> booleans[] = {{"0", "false"}, {"0.5", "false"}, {"1", "true"},
                                                            {"-2", "true"}, {"true", "true"}, {"false", "false"}};
    Do("b = p.BoolFloatPair()");
    for (const auto& [value, expected] : booleans) {
        Do(std::string("b.first = ") + value);
        EXPECT_EQ(Eval("b.first"), expected) << value;
    }
    Do("b.second = 2.5");
    ExpectAll({{"b.second", "2.5"}});
    // A boolean assigned to the float member reads back as 1.
    Do("b.second = true");
    ExpectAll({{"b.second", "1"}});
    // Neither a Lua string nor nil converts to the bool or float member, so each assignment is
    // refused with the same report.
    for (const char* chunk : {"b.first = 'yes'", "b.second = 'x'", "b.second = nil"}) {
        ExpectReport(chunk, "MemberClass::PerformNewIndexOperator: can't convert a variable to assign.\n");
    }

    // The Lua string is converted into the member, and append then changes that member in place.
    Do("s = p.BoolStringPair() s.second = 'abc' s.second.append('d')");
    ExpectAll({{"s.second.c_str()", "abcd"}});
    Do("s.second = std.string('xyz')");
    ExpectAll({{"s.second.c_str()", "xyz"}});

    // The first member is a pointer to const, so assigning through it is refused.
    ExpectReport("p.ShapePairT().first = model.Shape()",
                 "MemberClass::PerformNewIndexOperator: can't assign to a const variable.\n");
    // The second member of a fresh BoolVecPair is a null Vec pointer.
    ExpectReport("p.BoolVecPair().second = model.Vec(1, 2)",
                 "MemberClass::PerformNewIndexOperator: can't assign through a null pointer.\n");

    // A ShapePtrT and a plain Shape are both accepted into the holder members; after collection
    // each shape's only reference is the pair's, hence Refs of 1 and 1.
    Do("h = p.HolderPair() h.first = model.ShapePtrT(model.Shape(5)) h.second = model.Shape(6)"
       " collectgarbage() collectgarbage()");
    ExpectAll({{"h.first.GetId() .. h.second.get().GetId()", "56"}, {"h.first.Refs() .. h.second.Refs()", "11"}});
    // Dropping the pair releases shapes 5 and 6 before TearDown counts.
    Do("h = nil collectgarbage() collectgarbage()");
}

TEST_F(PairAndCursorTest, WalkingAList)
{
    ExpectAll({
        {"walk(p.bag.GetShapes())", "1,2,3"},
        {"walk(p.fixed.GetShapes())", "1,2,3"},
        {"p.bag.EnumShapes()", "3"},
        {"__get_typeex(p.bag.GetShapes())", "p.Bag.ShapeIteratorT owned"},
        {"__get_typeex(p.fixed.GetShapes())", "p.Bag.ConstShapeIteratorT owned"},
        {"__get_typeex(p.bag.GetShapes().Get())", "model.ShapePtrT"},  // non-const Get preferred
        {"__get_typeex(p.fixed.GetShapes().Get())", "model.ShapePtrT const"},
        {"p.Unattached().IsEnd()", "true"},
        {"p.Bag().GetShapes().IsEnd()", "true"},
    });
    // The elements stay the list's: collecting what Get returned deletes nothing.
    Do("local it = p.bag.GetShapes() kept = {} while not it.IsEnd() do kept[#kept + 1] = it.Get() it.Next() end"
       " kept = nil collectgarbage() collectgarbage()");
    // These three are m_Bag's shapes: collecting the Lua values returned by Get deleted none of
    // them.
    EXPECT_EQ(Shape::alive - m_AliveBefore, 3);
    // The non-const cursor gives a mutable element, so SetId reaches the list's first shape.
    Do("it = p.bag.GetShapes() it.Get().SetId(7)");
    EXPECT_EQ(m_Bag.shapes.front()->GetId(), 7);
    // A const cursor gives const elements: a non-const method is refused.
    Do("it = p.fixed.GetShapes() it.Get().SetId(9)");
    EXPECT_NE(LastError().find("'model.Shape.SetId const'"), std::string::npos) << LastError();
    EXPECT_EQ(m_Bag.shapes.front()->GetId(), 7);
}

TEST_F(PairAndCursorTest, CursorsKeepTheirOwnerAlive)
{
    // The cursor keeps the temporary Bag alive after owner is set to nil, so walking it still
    // yields 1,2.
    Do("owner = p.Bag() owner.Fill(2) it = owner.GetShapes() owner = nil collectgarbage() collectgarbage()");
    ExpectAll({{"walk(it)", "1,2"}});
    Do("it = nil collectgarbage() collectgarbage()");
    // Once the cursor is gone, the temporary Bag and its two shapes are freed, leaving only
    // m_Bag's three.
    EXPECT_EQ(Shape::alive - m_AliveBefore, 3);
}

TEST_F(PairAndCursorTest, MisuseIsReported)
{
    ExpectReport("x = p.Unattached().Get()", "CGenericIterator::Get: the cursor is at the end of its list.\n");
    ExpectReport("p.Unattached().Next()", "CGenericIterator::Next: the cursor is at the end of its list.\n");
    // Three steps take the const cursor past shapes 1, 2 and 3 to the end, so the fourth Next is
    // the one reported.
    ExpectReport("it = p.fixed.GetShapes() for i = 1, 3 do it.Next() end it.Next()",
                 "CConstGenericIterator::Next: the cursor is at the end of its list.\n");
    // A fresh Bag is empty, so its cursor starts at the end.
    ExpectReport("x = p.Bag().GetShapes().Get()", "CGenericIterator::Get: the cursor is at the end of its list.\n");
    // The element under the cursor was removed from the list.
    ExpectReport("it = p.bag.GetShapes() p.bag.DropFirst() x = it.Get()",
                 "CGenericIterator::Get: the cursor's element is no longer in its list.\n");
    // The previous case already dropped shape 1, so this drop removes shape 2, the one the const
    // cursor stands on.
    ExpectReport("it = p.fixed.GetShapes() p.bag.DropFirst() it.Next()",
                 "CConstGenericIterator::Next: the cursor's element is no longer in its list.\n");
    // The two DropFirst calls above leave only shape 3.
    ExpectAll({{"walk(p.bag.GetShapes())", "3"}});
}

}  // namespace
