/*
 * Checks how installed classes behave in scripts: constructors, dot-form calls, member and
 * constant lookup, const objects, operators, members of class type and reinstalling. Most tests
 * use the model classes that SetUp installs. Others declare small local structs and install them
 * under their own namespace first. ErrorOf runs a chunk that should fail and returns its single
 * report, which the tests compare as exact text.
 */
#include <gtest/gtest.h>

#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"

namespace {

using model::Line;
using model::Shape;
using model::Vec;

class ClassTest : public vorn::test::ScriptFixture {
protected:
    // SetUp stops the test at once if installing the model reported anything, since every later
    // expectation assumes the classes exist.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        model::InstallModel(Lua());
        ASSERT_TRUE(m_Errors.empty()) << LastError();
    }

    // Runs a chunk and returns the one error it reported.
    std::string ErrorOf(const std::string& chunk)
    {
        // Clearing first keeps earlier reports out of the count, so the size check and LastError
        // concern only this chunk.
        m_Errors.clear();
        Do(chunk);
        EXPECT_EQ(m_Errors.size(), 1u) << chunk;
        return LastError();
    }
};

TEST_F(ClassTest, MethodsMembersAndConstantsInDotForm)
{
    Do("s = model.Shape(7) c = model.Circle(2.5)");
    EXPECT_EQ(Eval("s.GetId()"), "7");
    Do("s.SetId(9)");
    EXPECT_EQ(Eval("s.id"), "9");
    Do("s.id = 11");
    EXPECT_EQ(Eval("s.GetId()"), "11");
    EXPECT_EQ(Eval("c.Kind() .. c.radius"), "circle2.5");
    EXPECT_EQ(Eval("c.GetId()"), "0");  // a method of the base
    // The constructor and Sum8 each receive all eight arguments: 1+2+...+8 = 36.
    EXPECT_EQ(Eval("model.Shape(1, 2, 3, 4, 5, 6, 7, 8).GetId()"), "36");
    EXPECT_EQ(Eval("model.Sum8(1, 2, 3, 4, 5, 6, 7, 8)"), "36");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(ClassTest, ConstantsOfBasesReplaceOwnOnesInTheClassTable)
{
    EXPECT_EQ(Eval("model.Circle.Sides"), "0");      // the base's value wins in the class table
    EXPECT_EQ(Eval("model.Circle().Sides"), "1");    // an object finds its own first
    EXPECT_EQ(Eval("model.Badge.Limit"), "9");       // bases in order: Circle's, then Tagged's
    EXPECT_EQ(Eval("model.Badge().GetTag()"), "5");  // a base in another namespace
    EXPECT_EQ(Eval("model.Badge().Kind()"), "badge");
}

TEST_F(ClassTest, MethodValuesStayBoundToTheirObject)
{
    // fa and fb are looked up once and called later. The result "12" shows each still calls on its
    // own object, whose ids are 1 and 2.
    Do("a = model.Circle() a.SetId(1) b = model.Circle() b.SetId(2)"
       " fa = a.GetId fb = b.GetId");
    EXPECT_EQ(Eval("fa() .. fb()"), "12");
    EXPECT_EQ(Eval("rawequal(a.GetId, a.GetId)"), "true");  // one closure per object and name
    EXPECT_EQ(Eval("rawequal(a.GetId, b.GetId)"), "false");
    // A record kept alive by another shares that one's table: its methods are
    // made at each lookup, and the other's never stand in for its own.
    Do("l = model.Line() m = l.Middle s = l.start");
    EXPECT_EQ(Eval("rawequal(s.Dot, s.Dot)"), "false");
    EXPECT_EQ(Eval("s.Dot(model.Vec(1, 1))"), "0");
    EXPECT_EQ(Eval("s.Middle"), "nil");
    EXPECT_EQ(LastError(), "MetaOperatorIndex: error - unknown symbol Middle.\n");
    m_Errors.clear();
    // A method of a holder's pointee follows the pointee the holder has when called.
    Do("h = model.ShapePtrT(model.Shape(1)) id = h.GetId h.swap(model.ShapePtrT(model.Shape(2)))");
    EXPECT_EQ(Eval("id()"), "2");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(ClassTest, ConstRules)
{
    Do("s = model.Shape(3) k = __const(model.Shape(4))");
    EXPECT_EQ(Eval("s.Which()"), "mutable");  // the const overload costs twice as much
    EXPECT_EQ(Eval("k.Which()"), "const");
    EXPECT_EQ(Eval("k.GetId()"), "4");
    // SetId has no const overload, so on k its only candidate cannot be used and the call is
    // reported with its parameter list.
    EXPECT_EQ(ErrorOf("k.SetId(1)"),
              "Can't match method to call 'model.Shape.SetId const', candidates are:\nSetId(int)\nParameters "
              "are:\n* number\nCaused by: no one can be used.\n");
    EXPECT_EQ(ErrorOf("k.id = 1"), "MetaOperatorNewIndex: can't assign a value to a member 'id' of a const object.\n");
    EXPECT_EQ(Eval("k.id"), "4");
    // __const with false drops the const mark from k, after which both SetId and member reads see
    // the change.
    Do("__const(k, false) k.SetId(5)");
    EXPECT_EQ(Eval("k.id"), "5");
}

TEST_F(ClassTest, LookupPrecedence)
{
    struct Base {
        int title = 1;
        int Title() const { return 10; }
    };
    struct WithMember : Base {
        int ownTitle = 2;
    };
    struct PlainBase {
        int title = 3;
    };
    struct WithOwn : PlainBase {
        int ownTitle = 4;
    };
    quillet::Namespace batch("p");
    // PlainBase and Base have no constructors and are installed only to serve as bases. Each
    // derived class adds its own member named Title, so its lookup can be set against the base's.
    batch.AddClass(quillet::Class<PlainBase>("PlainBase").Member("Title", &PlainBase::title))
        .AddClass(
            quillet::Class<WithOwn>("WithOwn").Base<PlainBase>().Constructor<>().Member("Title", &WithOwn::ownTitle))
        .AddClass(quillet::Class<Base>("Base").Method("Title", &Base::Title))
        .AddClass(quillet::Class<WithMember>("WithMember")
                      .Base<Base>()
                      .Constructor<>()
                      .Member("Title", &WithMember::ownTitle)
                      .Constant("Title", 5));
    Lua().Install(batch);
    EXPECT_EQ(Eval("p.WithOwn().Title"), "4");        // own member before the base's
    EXPECT_EQ(Eval("p.WithMember().Title()"), "10");  // a base method before own member and constant
    // The assignment succeeds, and x.Title() still returns 10. So the write went to the own member
    // and did not replace the base method.
    Do("x = p.WithMember() x.Title = 7");             // assignment finds the own member
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    EXPECT_EQ(Eval("x.Title()"), "10");
}

TEST_F(ClassTest, LookupFailures)
{
    EXPECT_EQ(ErrorOf("v = model.Shape()[1]"), "MetaOperatorIndex: panic - currently supports only string indexes.\n");
    // The failed index assigns nothing, so v stays nil.
    EXPECT_EQ(Eval("v"), "nil");
    EXPECT_EQ(ErrorOf("v = model.Shape().Missing"), "MetaOperatorIndex: error - unknown symbol Missing.\n");
    EXPECT_EQ(ErrorOf("model.Shape()[true] = 1"),
              "MetaOperatorNewIndex: panic - currently supports only string indexes.\n");
    // Constants and methods cannot be assigned.
    EXPECT_EQ(ErrorOf("s = model.Shape() s.Sides = 4"), "MetaOperatorIndex: error - unknown symbol Sides.\n");
    EXPECT_EQ(Eval("s.Sides"), "0");
    EXPECT_EQ(ErrorOf("s.GetId = 4"), "MetaOperatorIndex: error - unknown symbol GetId.\n");
    EXPECT_EQ(Eval("s.GetId()"), "0");
}

TEST_F(ClassTest, ClassWithoutConstructorsIsNotCallable)
{
    struct Plain {};
    // Plain declares no Constructor, so p.Plain is a plain table and Lua itself raises the call
    // error. Run then returns false and gives Lua's own message.
    Lua().Install(quillet::Namespace("p").AddClass(quillet::Class<Plain>("Plain")));
    EXPECT_FALSE(Lua().Run(std::string("p.Plain()")));
    EXPECT_EQ(LastError(), "[string \"p.Plain()\"]:1: attempt to call field 'Plain' (a table value)");
}

TEST_F(ClassTest, Operators)
{
    Do("a = model.Vec(1, 2) b = model.Vec(3, 4) i = model.IVec(1, 2)");
    EXPECT_EQ(Eval("(a + b).x .. ',' .. (a + b).y"), "4,6");
    EXPECT_EQ(Eval("(-a).x .. ',' .. (-a).y"), "-1,-2");
    EXPECT_EQ(Eval("a == model.Vec(1, 2)"), "true");
    EXPECT_EQ(Eval("a == b"), "false");
    // Vec and IVec with equal coordinates compare equal in either order, because both metatables
    // hold the same __eq function.
    EXPECT_EQ(Eval("a == i"), "true");  // different classes: one shared closure per operator
    EXPECT_EQ(Eval("i == a"), "true");
    EXPECT_EQ(Eval("rawequal(getmetatable(a).__eq, getmetatable(i).__eq)"), "true");
    EXPECT_EQ(Eval("i == model.IVec(1, 3)"), "false");
    EXPECT_EQ(Eval("a < b"), "true");
    EXPECT_EQ(Eval("a > b"), "false");
    EXPECT_EQ(Eval("b <= a"), "false");
    EXPECT_EQ(Eval("a >= a"), "true");
    EXPECT_EQ(Eval("tostring(a)"), "vec");
    // The call and concatenation results come from the model's handlers. The results 2 and 3 show
    // that left and right concatenation reach separate handlers.
    EXPECT_EQ(Eval("a(4)"), "5");
    EXPECT_EQ(Eval("a .. 'x'"), "2");
    EXPECT_EQ(Eval("'x' .. a"), "3");
    // Shape declares no tostring operator, so Lua's default text, starting with userdata:,
    // appears.
    EXPECT_EQ(Eval("string.sub(tostring(model.Shape()), 1, 9)"), "userdata:");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    EXPECT_EQ(
        ErrorOf("v = a + 1"),
        "Can't match method to call 'model.Vec.__add', candidates are:\n__add(const model.Vec) const\nParameters are:\n"
        "* custom class: model.Vec\n* number\nCaused by: no one can be used.\n");
    // Called with two numbers and no record, the operator proxy has no object to dispatch on and
    // reports a panic.
    EXPECT_EQ(ErrorOf("v = getmetatable(a).__add(1, 2)"),
              "GenericClass::LuaOperatorCallProxieFunction: panic - can't find a variable to call operator handler for "
              "'__add'");
}

TEST_F(ClassTest, GeneratedOperatorsTakeNilTextAsEmpty)
{
    quillet::Namespace batch("std");
    // The factory maps a null text to an empty string, which covers std.string(nil). The
    // concatenations with a bare nil show that the generated operators treat a nil const char* the
    // same way.
    batch.AddClass(quillet::Class<std::string>("string")
                       .Factory(+[](const char* text) { return new std::string(text ? text : ""); })
                       .Operator(
                           quillet::OpToString, +[](const std::string& s) { return s.c_str(); })
                       .BinaryOperator<quillet::OpConcat, const char*>()
                       .BinaryOperator<quillet::OpConcat, const char*, quillet::Side::Right>()
                       .BinaryOperator<quillet::OpConcat, std::string>());
    Lua().Install(batch);
    EXPECT_EQ(Eval("std.string('abc') .. 'def'"), "abcdef");
    EXPECT_EQ(Eval("'<' .. std.string('abc')"), "<abc");
    EXPECT_EQ(Eval("std.string('abc') .. std.string(nil)"), "abc");
    EXPECT_EQ(Eval("std.string('abc') .. nil"), "abc");
    EXPECT_EQ(Eval("nil .. std.string('abc')"), "abc");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(ClassTest, MembersOfClassTypeWriteThrough)
{
    Line line;
    Vec target(0, 0);
    const Vec fixed(8, 9);
    // line, target and fixed live on the test's stack, and the constant hands the script a pointer
    // to line. Writes from the script therefore land in these C++ objects, which the test checks
    // directly.
    line.target = &target;
    line.fixed = &fixed;
    Lua().Install(quillet::Namespace("g").AddConstant(quillet::Constant("line", &line)));
    // start is written once as a member and once through Start(), and both writes reach
    // line.start. Assigning finish sets line.end.
    Do("g.line.start.x = 5 g.line.Start().y = 6 g.line.finish = model.Vec(10, 20)");
    EXPECT_EQ(line.start.x, 5);
    EXPECT_EQ(line.start.y, 6);
    EXPECT_EQ(line.end.y, 20);
    Do("g.line.target = model.Vec(7, 7)");  // copied into the object the member points to
    EXPECT_EQ(target.x, 7);
    EXPECT_EQ(Eval("g.line.fixed.x"), "8");
    EXPECT_EQ(Eval("g.line.length"), "5");
    Do("g.line.length = 2");
    EXPECT_EQ(line.end.x, 7);
    Do("g.line.visible = 0");
    EXPECT_FALSE(line.visible);
    Do("g.line.visible = 1 out = model.Vec(0, 0) g.line.Fill(out)");
    EXPECT_TRUE(line.visible);
    EXPECT_EQ(Eval("out.x"), "7");
    // Middle's x is 6, the midpoint of start.x 5 and end.x 7, the latter set by the length
    // assignment above.
    EXPECT_EQ(Eval("g.line.Middle().x"), "6");
    EXPECT_TRUE(m_Errors.empty()) << LastError();

    struct Case {
        const char* chunk;
        const char* error;
    };
    // Each case must fail with exactly one report. They cover const members, wrong value types, a
    // property without a setter or with unconvertible arguments, a const record, and a method
    // returning a class that was never installed.
    const Case cases[] = {
        {"g.line.version = 4", "MemberClass::PerformNewIndexOperator: can't assign to a const variable.\n"},
        {"g.line.fixed = model.Vec(1, 1)", "MemberClass::PerformNewIndexOperator: can't assign to a const variable.\n"},
        {"g.line.start = 'text'", "MemberClass::PerformNewIndexOperator: can't convert a variable to assign.\n"},
        {"g.line.visible = 'yes'", "MemberClass::PerformNewIndexOperator: can't convert a variable to assign.\n"},
        {"g.line.kind = 'x'", "FreePropertyClass::PerformNewIndexOperator: can't assign - no setter available.\n"},
        {"g.line.length = {}",
         "FreePropertyClass::PerformNewIndexOperator: can't convert params to call setter.\nParameters are:\n* "
         "table\n"},
        {"__const(__cast(g.line, model.Line)).length = 1",
         "MetaOperatorNewIndex: can't assign a value to a member 'length' of a const object.\n"},
        {"x = g.line.Hidden()",
         "CreateCustomLuaVariable<ByVal> can't find GenericClass for quillet::impl::CustomClass<model::Hidden>!\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.chunk), c.error) << c.chunk;
    // The refused assignment left version at 3.
    EXPECT_EQ(line.version, 3);
    EXPECT_EQ(Eval("x"), "nil");
    // With the pointer member null, reading gives nil and writing is reported rather than carried
    // out.
    line.target = nullptr;
    EXPECT_EQ(Eval("g.line.target"), "nil");
    EXPECT_EQ(ErrorOf("g.line.target = model.Vec(1, 1)"),
              "MemberClass::PerformNewIndexOperator: can't assign through a null pointer.\n");
}

TEST_F(ClassTest, ConstObjectsGiveConstMembers)
{
    // Members read through a const Line are const too, so the nested write is refused by the index
    // handler.
    Do("k = __const(model.Line())");
    EXPECT_EQ(Eval("__get_typeex(k.start)"), "model.Vec const");
    EXPECT_EQ(ErrorOf("k.start.x = 1"),
              "MetaOperatorNewIndex: can't assign a value to a member 'x' of a const object.\n");
}

TEST_F(ClassTest, ImplicitTemporariesLiveForOneCall)
{
    static int seenAlive = -1;
    // The lambda captures nothing, so + turns it into a plain function pointer. seenAlive is
    // static for that reason, letting the function record the live Vec count during the call.
    Lua().InstallFunction(quillet::Function(
        "TakesIVec", +[](const model::IVec& v) {
            seenAlive = Vec::alive;
            return v.x + v.y;
        }));
    const int before = Vec::alive;
    // 1.5 and 2.5 become an IVec whose sum is 3 = 1 + 2, so the fractions were dropped. During the
    // call only v is alive beyond the earlier count.
    Do("v = model.Vec(1.5, 2.5)");
    EXPECT_EQ(Eval("TakesIVec(v)"), "3");
    EXPECT_EQ(seenAlive, before + 1);  // no Vec copy for the temporary IVec
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(ClassTest, MethodCandidatesAreLimitedToFortyNine)
{
    struct Many {
        int Count(int extra) const { return extra; }
    };
    quillet::Class<Many> cls("Many");
    cls.Constructor<>();
    // Sixty identical overloads all match M(1) equally, so the call is ambiguous and the report
    // lists the candidates.
    for (int i = 0; i < 60; ++i) cls.Method("M", &Many::Count);
    Lua().Install(quillet::Namespace("p").AddClass(std::move(cls)));
    const std::string error = ErrorOf("p.Many().M(1)");
    size_t lines = 0;
    // The search starts at the first candidate line and then counts every later line beginning
    // with M(. The report holds 49 of them although 60 were registered.
    for (size_t at = error.find("\nM(int) const"); at != std::string::npos; at = error.find("\nM(", at + 1)) ++lines;
    EXPECT_EQ(lines, 49u);
    EXPECT_NE(error.find("Caused by: ambiguity."), std::string::npos);
}

TEST_F(ClassTest, ByteStringNamesAndNestedClasses)
{
    struct Clip {
        struct KeyState {
            int time = 42;
        };
        KeyState state;
    };
    // Merging the Clip namespace into anim nests KeyState under anim.Clip, as the type name
    // checked below shows.
    quillet::Namespace nested("Clip");
    nested.AddClass(quillet::Class<Clip::KeyState>("KeyState").Member("Time", &Clip::KeyState::time));
    quillet::Namespace batch("anim");
    // The first constant's name holds a raw byte and is split into two literals so the hex escape
    // does not absorb the following e. Lua's decimal escape \241 names the same byte, and names
    // are matched byte for byte.
    batch.AddClass(quillet::Class<Clip>("Clip")
                       .Constructor<>()
                       .Member("State", &Clip::state)
                       .Constant("AnimationTypeOn\xf1"
                                 "e",
                                 0)
                       .Constant("AnimationTypeLoop", 1));
    batch.Merge(nested);
    Lua().Install(batch);
    EXPECT_EQ(Eval("anim.Clip['AnimationTypeOn\\241e']"), "0");
    EXPECT_EQ(Eval("anim.Clip.AnimationTypeOnce"), "nil");
    EXPECT_EQ(Eval("anim.Clip().State.Time"), "42");
    EXPECT_EQ(Eval("__get_type(anim.Clip().State)"), "anim.Clip.KeyState");
}

TEST_F(ClassTest, ReinstalledClassesKeepOldObjectsWorking)
{
    // The old record, its bound method and a holder are made before InstallModel runs a second
    // time.
    Do("old = model.Circle(3) oldMethod = old.Kind oldHolder = model.ShapePtrT(model.Shape(6))");
    model::InstallModel(Lua());
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    Do("new = model.Circle(4)");
    EXPECT_EQ(Eval("old.radius + new.radius"), "7");
    EXPECT_EQ(Eval("oldMethod() .. old.Kind() .. new.Kind()"), "circlecirclecircle");
    EXPECT_EQ(Eval("oldHolder.GetId()"), "6");
    EXPECT_EQ(Eval("model.Sum8(1, 1, 1, 1, 1, 1, 1, 1)"), "8");  // one overload, not two
    EXPECT_EQ(Eval("old == new"), "false");
    // Dropping the old references and collecting lets the collector reclaim them; no report is
    // expected.
    Do("old = nil oldMethod = nil oldHolder = nil collectgarbage()");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

}  // namespace
