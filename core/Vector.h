#pragma once
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "core/CheckedNumber.h"

namespace vorn::misc {

// The component type T reached from a float: truncated for int.
template <typename T>
T FromFloat(float value)
{
    if constexpr (std::is_same_v<T, int>) {
        return TruncateToInt(value);
    } else {
        return value;
    }
}

// The other component type of the int/float pair.
template <typename T>
using OtherComponent = std::conditional_t<std::is_same_v<T, int>, float, int>;

// A point or offset over int or float. Mixed arithmetic keeps the type of the
// left operand: an int vector plus a float vector truncates the float sums,
// minus truncates the float operand before subtracting.
template <typename T>
struct Vector {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>, "Vector is over int or float");
    using Other = OtherComponent<T>;

    T X = 0;
    T Y = 0;

    Vector() = default;
    Vector(T x, T y) : X(x), Y(y) {}
    explicit Vector(const Vector<Other>& o) : X(FromFloat<T>(float(o.X))), Y(FromFloat<T>(float(o.Y))) {}

    // Int results saturate: the numbers often come from outside.
    Vector operator-() const { return Vector(Narrow(-Wide(X)), Narrow(-Wide(Y))); }
    Vector operator+(const Vector& o) const { return Vector(Narrow(Wide(X) + o.X), Narrow(Wide(Y) + o.Y)); }
    Vector operator-(const Vector& o) const { return Vector(Narrow(Wide(X) - o.X), Narrow(Wide(Y) - o.Y)); }
    Vector operator*(T k) const { return Vector(Narrow(Wide(X) * k), Narrow(Wide(Y) * k)); }
    Vector operator/(T k) const
    {
        if constexpr (std::is_same_v<T, int>) {
            // Division by 0 gives (0, 0); INT_MIN / -1 saturates instead of trapping.
            if (k == 0) return Vector();
            return Vector(SaturatingQuotient(X, k), SaturatingQuotient(Y, k));
        } else {
            return Vector(X / k, Y / k);
        }
    }

    Vector operator+(const Vector<Other>& o) const
    {
        return Vector(FromFloat<T>(float(X) + float(o.X)), FromFloat<T>(float(Y) + float(o.Y)));
    }
    Vector operator-(const Vector<Other>& o) const
    {
        return Vector(Narrow(Wide(X) - FromFloat<T>(float(o.X))), Narrow(Wide(Y) - FromFloat<T>(float(o.Y))));
    }

    bool operator==(const Vector& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const Vector& o) const { return !(*this == o); }
    bool operator==(const Vector<Other>& o) const { return float(X) == float(o.X) && float(Y) == float(o.Y); }
    bool operator!=(const Vector<Other>& o) const { return !(*this == o); }

    T Dot(const Vector& o) const { return SumOfProducts(X, o.X, Y, o.Y); }
    T Dot(const Vector<Other>& o) const { return FromFloat<T>(float(X) * float(o.X) + float(Y) * float(o.Y)); }
    T ModSqr() const { return SumOfProducts(X, X, Y, Y); }

private:
    using Wide = std::conditional_t<std::is_same_v<T, int>, std::int64_t, float>;
    static T Narrow(Wide value)
    {
        if constexpr (std::is_same_v<T, int>) {
            return SaturateToInt(value);
        } else {
            return value;
        }
    }
    static T SumOfProducts(T a, T b, T c, T d)
    {
        if constexpr (std::is_same_v<T, int>) {
            // Each product fits 64 bits; their sum may not.
            const std::int64_t ab = std::int64_t(a) * b, cd = std::int64_t(c) * d;
            std::int64_t sum = 0;
            if (__builtin_add_overflow(ab, cd, &sum)) return ab > 0 ? INT_MAX : INT_MIN;
            return SaturateToInt(sum);
        } else {
            return a * b + c * d;
        }
    }
    static int SaturatingQuotient(int value, int divisor)
    {
        const std::int64_t q = std::int64_t(value) / divisor;
        return q > INT_MAX ? INT_MAX : int(q);
    }
};

}  // namespace vorn::misc
