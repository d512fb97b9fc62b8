#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/Vector.h"

namespace vorn::misc {

// Axis-aligned rectangle covering X <= x < X + Width and Y <= y < Y + Height.
template <typename T>
struct Rect {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>, "Rect is over int or float");
    using Other = OtherComponent<T>;

    T X = 0;
    T Y = 0;
    T Width = 0;
    T Height = 0;

    Rect() = default;
    Rect(T x, T y, T width, T height) : X(x), Y(y), Width(width), Height(height) {}
    Rect(const Vector<T>& a, const Vector<T>& b) : Rect(FromCorners(a, b)) {}
    explicit Rect(const Rect<Other>& o)
        : X(FromFloat<T>(float(o.X))),
          Y(FromFloat<T>(float(o.Y))),
          Width(FromFloat<T>(float(o.Width))),
          Height(FromFloat<T>(float(o.Height)))
    {
    }

    static Rect FromCorners(const Vector<T>& a, const Vector<T>& b)
    {
        return Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), Distance(a.X, b.X), Distance(a.Y, b.Y));
    }

    bool IsContains(T x, T y) const { return X <= x && x < End(X, Width) && Y <= y && y < End(Y, Height); }
    bool IsContains(const Vector<T>& p) const { return IsContains(p.X, p.Y); }
    template <typename U = T, typename = std::enable_if_t<std::is_same_v<U, float>>>
    bool IsContains(const Vector<int>& p) const
    {
        return IsContains(float(p.X), float(p.Y));
    }
    bool IsContains(const Rect& r) const
    {
        return r.X >= X && r.Y >= Y && End(r.X, r.Width) <= End(X, Width) && End(r.Y, r.Height) <= End(Y, Height);
    }

    // Rectangles that only touch do not intersect.
    bool IsIntersects(const Rect& r) const
    {
        return X < End(r.X, r.Width) && Y < End(r.Y, r.Height) && r.X < End(X, Width) && r.Y < End(Y, Height);
    }

    // Touching rectangles give a zero width or height at the shared edge; apart
    // rectangles give the all-zero rectangle.
    Rect GetIntersection(const Rect& r) const
    {
        const T left = std::max(X, r.X);
        const T top = std::max(Y, r.Y);
        const Wide right = std::min(End(X, Width), End(r.X, r.Width));
        const Wide bottom = std::min(End(Y, Height), End(r.Y, r.Height));
        if (right - left < 0 || bottom - top < 0) return Rect();
        return Rect(left, top, Narrow(right - left), Narrow(bottom - top));
    }

    Rect GetUnion(const Rect& r) const
    {
        const T left = std::min(X, r.X);
        const T top = std::min(Y, r.Y);
        return Rect(left, top, Narrow(std::max(End(X, Width), End(r.X, r.Width)) - left),
                    Narrow(std::max(End(Y, Height), End(r.Y, r.Height)) - top));
    }

    bool operator==(const Rect& o) const { return X == o.X && Y == o.Y && Width == o.Width && Height == o.Height; }
    bool operator!=(const Rect& o) const { return !(*this == o); }

private:
    // Edges of int rectangles are summed wide: their numbers often come from
    // outside, and an edge past the int range must not wrap.
    using Wide = std::conditional_t<std::is_same_v<T, int>, std::int64_t, float>;
    static Wide End(T start, T size) { return Wide(start) + Wide(size); }
    static T Narrow(Wide value)
    {
        if constexpr (std::is_same_v<T, int>) {
            return SaturateToInt(value);
        } else {
            return value;
        }
    }
    static T Distance(T a, T b) { return Narrow(a < b ? Wide(b) - Wide(a) : Wide(a) - Wide(b)); }
};

}  // namespace vorn::misc
