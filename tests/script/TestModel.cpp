/*
 * Publishes the test model classes to a Lua state through the quillet builder. Tagged goes alone
 * into an "other" namespace that is installed at once. Shape, Circle, Badge, Vec, IVec, Line and
 * the free Sum8 are collected into one "model" namespace, which reaches the state only with the
 * final Install call. Each Class<T> chain lists the constructors, fields, methods, constants and
 * operators that scripts may use, and derived classes name their bases with Base<>.
 */
#include "tests/script/TestModel.h"

namespace model {
namespace {

// Bound below as a Vec method, so the object arrives as the first parameter; for Vec(3, 4) it
// returns 9 + 16 = 25.
float Length2(const Vec& v)
{
    return v.x * v.x + v.y * v.y;
}
// Serves both as the body of the Shape factory and as the free script function "Sum8"; arguments 1
// through 8 give 36.
int Sum8(int a, int b, int c, int d, int e, int f, int g, int h)
{
    return a + b + c + d + e + f + g + h;
}
// Returns a heap Shape whose id is the sum of all eight arguments, so arguments 1 through 8 give a
// Shape with id 36.
Shape* MakeShape(int a, int b, int c, int d, int e, int f, int g, int h)
{
    return new Shape(Sum8(a, b, c, d, e, f, g, h));
}

}  // namespace

void InstallModel(vorn::lua::CLua& lua)
{
    using quillet::Class;
    // Tagged is installed here, before the batch in which Badge names it as a base, and its
    // "Limit" constant is 9 where Shape's is 1.
    lua.Install(quillet::Namespace("other").AddClass(
        Class<Tagged>("Tagged").Constructor<>().Method("GetTag", &Tagged::GetTag).Constant("Limit", 9)));

    // Classes added to this namespace stay unpublished until lua.Install(batch) at the end.
    quillet::Namespace batch("model");
    // The two Which functions differ only in constness, so each Overload spells out the exact
    // signature to pick one; the "id" member binds the same field that GetId and SetId read and
    // write.
    batch.AddClass(Class<Shape>("Shape")
                       .Constructor<>()
                       .Constructor<int>()
                       .Factory(&MakeShape)
                       .Method("Kind", &Shape::Kind)
                       .Method("GetId", &Shape::GetId)
                       .Method("SetId", &Shape::SetId)
                       .Method("Which", quillet::Overload<const char*() const>(&Shape::Which))
                       .Method("Which", quillet::Overload<const char*()>(&Shape::Which))
                       .Method("Refs", &Shape::Refs)
                       .Member("id", &Shape::m_Id)
                       .Constant("Sides", 0)
                       .Constant("Limit", 1));
    // Declares an intrusive pointer type for Shape under the name ShapePtrT; Shape's reference
    // count comes from CRefCountedObj and Refs reports it.
    batch.AddClass(quillet::DeclareIntrusivePtr<Shape>("ShapePtrT"));
    // Circle defines its own "Sides" constant as 1, under the same name as Shape's 0.
    batch.AddClass(Class<Circle>("Circle")
                       .Base<Shape>()
                       .Constructor<>()
                       .Constructor<double>()
                       .Member("radius", &Circle::m_Radius)
                       .Constant("Sides", 1));
    batch.AddClass(quillet::DeclareIntrusivePtr<Circle>("CirclePtrT"));
    // Badge has two bases: Circle, which itself derives from Shape, and the unrelated Tagged.
    batch.AddClass(Class<Badge>("Badge").Base<Circle>().Base<Tagged>().Constructor<>());
    // The copy constructor is registered as explicit, and OpCall is bound to Count, so calling a
    // Vec with 4 yields 5. The two OpConcat lambdas cover both operand orders: Vec(2, 3) joined
    // with "a" gives x + 1 = 3, while "a" joined with Vec(2, 3) gives y + 1 = 4, and a null text
    // adds nothing.
    batch.AddClass(
        Class<Vec>("Vec")
            .Constructor<float, float>()
            .ExplicitConstructor<const Vec&>()
            .Member("x", &Vec::x)
            .Member("y", &Vec::y)
            .Method("Dot", &Vec::Dot)
            .Method("Length2", &Length2)
            .Method("Count", &Vec::Count)
            .Operator(quillet::OpAdd, &Vec::operator+)
            .UnaryMinus()
            .BinaryOperator<quillet::OpEq, Vec>()
            .BinaryOperator<quillet::OpEq, IVec>()
            .BinaryOperator<quillet::OpLt, Vec>()
            .BinaryOperator<quillet::OpLe, Vec>()
            .Operator(quillet::OpToString, &Vec::Text)
            .Operator(quillet::OpCall, &Vec::Count)
            .Operator(
                quillet::OpConcat, +[](const Vec& v, const char* text) { return v.x + (text ? 1.0 : 0.0); })
            .Operator(
                quillet::OpConcat, +[](const char* text, const Vec& v) { return v.y + (text ? 1.0 : 0.0); }));
    // Constructor<const Vec&> maps to IVec's implicit converting constructor, and equality is
    // registered in both directions against Vec, matching the free operators in the header.
    batch.AddClass(Class<IVec>("IVec")
                       .Constructor<int, int>()
                       .Constructor<const Vec&>()
                       .Member("x", &IVec::x)
                       .Member("y", &IVec::y)
                       .BinaryOperator<quillet::OpEq, IVec>()
                       .BinaryOperator<quillet::OpEq, Vec>());
    // The field end is published as "finish". The "length" setter moves only end.x, so with
    // start.x = 1, setting length to 4 makes end.x 5, and reading it back gives 4. "kind" has only
    // a getter, and "Hidden" returns a type that is never registered.
    batch.AddClass(Class<Line>("Line")
                       .Constructor<>()
                       .Member("start", &Line::start)
                       .Member("finish", &Line::end)
                       .Member("target", &Line::target)
                       .Member("fixed", &Line::fixed)
                       .Member("version", &Line::version)
                       .Member("visible", &Line::visible)
                       .Method("Start", &Line::Start)
                       .Method("Middle", &Line::Middle)
                       .Method("Fill", &Line::Fill)
                       .Property(
                           "length", +[](const Line& l) { return l.end.x - l.start.x; },
                           +[](Line& l, float length) { l.end.x = l.start.x + length; })
                       .Property(
                           "kind", +[](const Line&) { return "line"; })
                       .Method(
                           "Hidden", +[](const Line&) { return Hidden(); }));
    // Sum8 is also published as a plain function of the namespace, beside its use inside the Shape
    // factory.
    batch.AddFunction(quillet::Function("Sum8", &Sum8));
    lua.Install(batch);
}

}  // namespace model
