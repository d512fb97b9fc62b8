/*
 * Describes the geometry types to the quillet binder and adds them to the namespace it is given.
 * Vectors and rectangles come from templates that are instantiated once for float and once for
 * int; the four-point polygon, the float matrix, Location and the free functions have one helper
 * each. Each helper builds one quillet::Class by chaining constructors, fields, operators and
 * methods, then hands it to AddClass. DeclareGeometryForLua calls the helpers in a fixed sequence,
 * with vectors before the rectangles, polygons and Location whose constructors and operators take
 * them.
 */
#include "core/app/GeometryLuaRegistration.h"

#include <utility>

#include "core/Geometry.h"
#include "core/Location.h"
#include "core/Matrix.h"
#include "core/Poly.h"
#include "core/Rect.h"
#include "core/Vector.h"
#include "script/PairDeclaration.h"
#include "script/Quillet.h"

namespace vorn::misc {
namespace {

using quillet::Overload;

// FloatVector and IntVector: mixed arithmetic keeps the left operand's type.
template <typename T>
void DeclareVector(quillet::Namespace& misc, const char* name)
{
    using V = Vector<T>;
    using Other = Vector<OtherComponent<T>>;
    // Both V and Other are declared as right operands of + and -, and equality is declared against
    // both float and int vectors, so a script can mix the two component types. Multiplication by
    // FloatMatrix is declared for IntVector as well. The two Dot entries share one script name,
    // and Overload names the exact const member signature of each, because taking the address of
    // an overloaded member needs its full type.
    misc.AddClass(quillet::Class<V>(name)
                      .template Constructor<T, T>()
                      .template ExplicitConstructor<const V&>()
                      .template Constructor<const Other&>()
                      .Member("X", &V::X)
                      .Member("Y", &V::Y)
                      .UnaryMinus()
                      .template BinaryOperator<quillet::OpAdd, V>()
                      .template BinaryOperator<quillet::OpAdd, Other>()
                      .template BinaryOperator<quillet::OpSub, V>()
                      .template BinaryOperator<quillet::OpSub, Other>()
                      .template BinaryOperator<quillet::OpMul, Matrix<float>>()
                      .template BinaryOperator<quillet::OpMul, T>()
                      .template BinaryOperator<quillet::OpDiv, T>()
                      .template BinaryOperator<quillet::OpEq, Vector<float>>()
                      .template BinaryOperator<quillet::OpEq, Vector<int>>()
                      .Method("Dot", Overload<T(const V&) const>(&V::Dot))
                      .Method("Dot", Overload<T(const Other&) const>(&V::Dot))
                      .Method("ModSqr", &V::ModSqr));
}

// FloatRect and IntRect.
template <typename T>
void DeclareRect(quillet::Namespace& misc, const char* name)
{
    using R = Rect<T>;
    // Besides four components and a copy, a rectangle can be built from the rectangle of the other
    // component type or from two vectors of its own type. IsContains has two overloads in R, a
    // point given as two T values and a whole rectangle; each is cast to its exact member pointer
    // type so its address can be taken, and both are bound under one script name.
    misc.AddClass(quillet::Class<R>(name)
                      .template Constructor<T, T, T, T>()
                      .template ExplicitConstructor<const R&>()
                      .template Constructor<const Rect<OtherComponent<T>>&>()
                      .template Constructor<const Vector<T>&, const Vector<T>&>()
                      .Member("X", &R::X)
                      .Member("Y", &R::Y)
                      .Member("Width", &R::Width)
                      .Member("Height", &R::Height)
                      .template BinaryOperator<quillet::OpEq, R>()
                      .Method("IsContains", static_cast<bool (R::*)(T, T) const>(&R::IsContains))
                      .Method("IsContains", static_cast<bool (R::*)(const R&) const>(&R::IsContains))
                      .Method("GetUnion", &R::GetUnion)
                      .Method("GetIntersection", &R::GetIntersection)
                      .Method("IsIntersects", &R::IsIntersects));
}

// The + and - operators take a float or int vector on the right, and * takes a FloatMatrix or a
// float.
void DeclarePoly4(quillet::Namespace& misc)
{
    using P = Poly<4>;
    misc.AddClass(quillet::Class<P>("Poly4")
                      .Constructor<>()
                      .ExplicitConstructor<const P&>()
                      .BinaryOperator<quillet::OpAdd, Vector<float>>()
                      .BinaryOperator<quillet::OpAdd, Vector<int>>()
                      .BinaryOperator<quillet::OpSub, Vector<float>>()
                      .BinaryOperator<quillet::OpSub, Vector<int>>()
                      .BinaryOperator<quillet::OpMul, Matrix<float>>()
                      .BinaryOperator<quillet::OpMul, float>()
                      .BinaryOperator<quillet::OpEq, P>()
                      .Method("Scale", &P::Scale)
                      .Method("IsIntersects", &P::IsIntersects)
                      .Method("GetBoundingRect", &P::GetBoundingRect)
                      .Method("Point", Overload<Vector<float>&(int)>(&P::Point))
                      .Method("Point", Overload<const Vector<float>&(int) const>(&P::Point))
                      .Method("IsContains", Overload<bool(float, float) const>(&P::IsContains)));
}

void DeclareMatrix(quillet::Namespace& misc)
{
    using M = Matrix<float>;
    // The nine-float constructor fills every element at once. Elem reads a single element by its
    // two indices, and only the const overload of Elem is bound.
    misc.AddClass(quillet::Class<M>("FloatMatrix")
                      .Constructor<>()
                      .Constructor<float, float, float, float, float, float, float, float, float>()
                      .ExplicitConstructor<const M&>()
                      .UnaryMinus()
                      .BinaryOperator<quillet::OpAdd, M>()
                      .BinaryOperator<quillet::OpSub, M>()
                      .BinaryOperator<quillet::OpMul, M>()
                      .BinaryOperator<quillet::OpMul, float>()
                      .BinaryOperator<quillet::OpDiv, float>()
                      .BinaryOperator<quillet::OpEq, M>()
                      .Method("Elem", Overload<float(int, int) const>(&M::Elem)));
}

void DeclareLocation(quillet::Namespace& misc)
{
    // A Location can be built from a position, a Poly4 contour and a float angle, or from a Poly4
    // alone; Pos, Contour and Angle are exposed as fields that scripts can read and write.
    misc.AddClass(quillet::Class<Location>("Location")
                      .Constructor<>()
                      .Constructor<const Vector<float>&, const Poly<4>&, float>()
                      .ExplicitConstructor<const Location&>()
                      .Constructor<const Poly<4>&>()
                      .Member("Pos", &Location::Pos)
                      .Member("Contour", &Location::Contour)
                      .Member("Angle", &Location::Angle)
                      .Method("GetPoly", &Location::GetPoly)
                      .Method("GetAbsPos", &Location::GetAbsPos)
                      .Method("GetPolyPos", &Location::GetPolyPos)
                      .Method("Scale", &Location::Scale)
                      .Method("IsContains", &Location::IsContains));
}

void DeclareGeometryFunctions(quillet::Namespace& misc)
{
    // DeclarePair builds the binding for std::pair<bool, float>, which is added to the namespace
    // under the name BoolFloatPair alongside the other geometry classes.
    misc.AddClass(quillet::DeclarePair<std::pair<bool, float>>("BoolFloatPair"));
    misc.AddFunction(quillet::Function("GetAngle", &GetAngle));
    misc.AddFunction(quillet::Function("GetBezierPos", &GetBezierPos));
    misc.AddFunction(quillet::Function("GetLinesIntersect", &GetLinesIntersect));
    misc.AddFunction(quillet::Function("GetOrthogonalPos", &GetOrthogonalPos));
    misc.AddFunction(quillet::Function("CalculateFloatVectorModule", &CalculateFloatVectorModule));
    misc.AddFunction(quillet::Function("MatrixIdentity", &MatrixIdentity));
    misc.AddFunction(quillet::Function("MatrixScale", &MatrixScale));
    misc.AddFunction(quillet::Function("MatrixTranslation", &MatrixTranslation));
    // MatrixRotation has one overload taking a single float and one taking three floats. Each is
    // bound under the same script name, with Overload naming its signature so its address can be
    // taken.
    misc.AddFunction(quillet::Function("MatrixRotation", Overload<Matrix<float>(float)>(&MatrixRotation)));
    misc.AddFunction(
        quillet::Function("MatrixRotation", Overload<Matrix<float>(float, float, float)>(&MatrixRotation)));
    misc.AddFunction(quillet::Function("MatrixInvert", &MatrixInvert));
    misc.AddFunction(quillet::Function("Poly4FromPoints", &Poly4FromPoints));
    misc.AddFunction(quillet::Function("Poly4FromRect", &Poly4FromRect));
    misc.AddFunction(quillet::Function("Poly4ConvertToAbsPos", &Poly4ConvertToAbsPos));
    misc.AddFunction(quillet::Function("Poly4ConvertToLocalPos", &Poly4ConvertToLocalPos));
}

}  // namespace

void DeclareGeometryForLua(quillet::Namespace& misc)
{
    // Each template is instantiated twice, once per component type, and every instantiation gets
    // its own script name.
    DeclareVector<float>(misc, "FloatVector");
    DeclareVector<int>(misc, "IntVector");
    DeclareRect<float>(misc, "FloatRect");
    DeclareRect<int>(misc, "IntRect");
    DeclarePoly4(misc);
    DeclareMatrix(misc);
    DeclareLocation(misc);
    DeclareGeometryFunctions(misc);
}

}  // namespace vorn::misc
