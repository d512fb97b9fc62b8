/*
 * Declares the native types the binding tests publish. Shape and Vec each keep a static alive
 * counter that every constructor raises and the destructor lowers, so objects created or copied
 * during a script run can be counted. Circle and Badge override Kind, and Badge also derives from
 * Tagged. IVec converts implicitly from Vec and compares with it through free operators. Line
 * holds Vec values alongside mutable and const pointers and a const field.
 */
#pragma once
// Native classes the binding tests publish, each counting its live instances.
#include <boost/intrusive_ptr.hpp>
#include <memory>
#include <string>

#include "core/RefCountedObj.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace model {

class Shape : public vorn::misc::CRefCountedObj {
public:
    // Counts every Shape, including Circles and Badges, because their constructors run Shape's
    // constructor.
    static inline int alive = 0;
    Shape() { ++alive; }
    explicit Shape(int id) : m_Id(id) { ++alive; }
    // The copy also raises alive, so each copy is balanced by its destructor's decrement.
    Shape(const Shape& other) : CRefCountedObj(other), m_Id(other.m_Id) { ++alive; }
    ~Shape() override { --alive; }

    virtual const char* Kind() const { return "shape"; }
    int GetId() const { return m_Id; }
    void SetId(int id) { m_Id = id; }
    const char* Which() const { return "const"; }
    const char* Which() { return "mutable"; }
    int Refs() const { return GetRefCount(); }

    int m_Id = 0;
};

class Circle : public Shape {
public:
    Circle() = default;
    explicit Circle(double radius) : m_Radius(radius) {}
    const char* Kind() const override { return "circle"; }
    double m_Radius = 1;
};

class Tagged {
public:
    virtual ~Tagged() = default;
    int GetTag() const { return m_Tag; }
    int m_Tag = 5;
};

// A circle with a second, unrelated base.
class Badge : public Circle, public Tagged {
public:
    const char* Kind() const override { return "badge"; }
};

struct Vec {
    // Every constructor, including the copy, raises the count; the defaulted assignment leaves it
    // unchanged, and each temporary returned by operator+ or Middle counts until it is destroyed.
    static inline int alive = 0;
    Vec() { ++alive; }
    Vec(float px, float py) : x(px), y(py) { ++alive; }
    Vec(const Vec& other) : x(other.x), y(other.y) { ++alive; }
    Vec& operator=(const Vec&) = default;
    ~Vec() { --alive; }

    Vec operator+(const Vec& o) const { return Vec(x + o.x, y + o.y); }
    Vec operator-() const { return Vec(-x, -y); }
    bool operator==(const Vec& o) const { return x == o.x && y == o.y; }
    // Both orderings compare x alone, so Vec(1, 5) < Vec(2, 0) is true and y is ignored.
    bool operator<(const Vec& o) const { return x < o.x; }
    bool operator<=(const Vec& o) const { return x <= o.x; }
    float Dot(const Vec& o) const { return x * o.x + y * o.y; }
    const char* Text() const { return "vec"; }
    int Count(int extra) const { return 1 + extra; }

    float x = 0;
    float y = 0;
};

struct IVec {
    IVec(int px, int py) : x(px), y(py) {}
    // The static_cast truncates toward zero, so Vec(2.7, -2.7) becomes IVec(2, -2).
    IVec(const Vec& v) : x(static_cast<int>(v.x)), y(static_cast<int>(v.y)) {}  // implicit on purpose
    int x;
    int y;
};
// The ints are promoted to float for the comparison, so Vec(2.5, 1) is not equal to IVec(2, 1).
inline bool operator==(const Vec& a, const IVec& b)
{
    return a.x == b.x && a.y == b.y;
}
// Swaps the operands and reuses the Vec-first overload.
inline bool operator==(const IVec& a, const Vec& b)
{
    return b == a;
}
inline bool operator==(const IVec& a, const IVec& b)
{
    return a.x == b.x && a.y == b.y;
}

struct Line {
    Vec start;
    Vec end;
    // Both pointers start out null. The const version field deletes Line's copy assignment, though
    // copy construction still works.
    Vec* target = nullptr;
    const Vec* fixed = nullptr;
    const int version = 3;
    bool visible = true;
    // Returns a reference to the stored start, so changes made through it alter this Line.
    Vec& Start() { return start; }
    Vec Middle() const { return Vec((start.x + end.x) / 2, (start.y + end.y) / 2); }
    // Copy-assigns into out, which leaves Vec::alive unchanged.
    void Fill(Vec& out) const { out = end; }
};

// Never installed: returning it by value is reported.
struct Hidden {
    int value = 0;
};

// Installs everything above in "model" (Tagged in "other").
void InstallModel(vorn::lua::CLua& lua);

}  // namespace model
