#pragma once
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace vorn::misc {

// Float to int, truncated toward zero. NaN gives 0 and values beyond the int
// range saturate, so no conversion is ever undefined.
inline int TruncateToInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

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

    Vector operator-() const { return Vector(-X, -Y); }
    Vector operator+(const Vector& o) const { return Vector(X + o.X, Y + o.Y); }
    Vector operator-(const Vector& o) const { return Vector(X - o.X, Y - o.Y); }
    Vector operator*(T k) const { return Vector(X * k, Y * k); }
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
        return Vector(X - FromFloat<T>(float(o.X)), Y - FromFloat<T>(float(o.Y)));
    }

    bool operator==(const Vector& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const Vector& o) const { return !(*this == o); }
    bool operator==(const Vector<Other>& o) const { return float(X) == float(o.X) && float(Y) == float(o.Y); }
    bool operator!=(const Vector<Other>& o) const { return !(*this == o); }

    T Dot(const Vector& o) const { return X * o.X + Y * o.Y; }
    T Dot(const Vector<Other>& o) const { return FromFloat<T>(float(X) * float(o.X) + float(Y) * float(o.Y)); }
    T ModSqr() const { return X * X + Y * Y; }

private:
    static int SaturatingQuotient(int value, int divisor)
    {
        const std::int64_t q = std::int64_t(value) / divisor;
        return q > INT_MAX ? INT_MAX : int(q);
    }
};

}  // namespace vorn::misc
