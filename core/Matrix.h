#pragma once
#include "core/Vector.h"

namespace vorn::misc {

// 3x3 affine transform stored row by row. A point is the row vector (x, y, 1)
// on the left: x' = x*m00 + y*m10 + m20, y' = x*m01 + y*m11 + m21, so in A * B
// the transform A acts first.
template <typename T>
struct Matrix {
    T m00 = 0, m01 = 0, m02 = 0;
    T m10 = 0, m11 = 0, m12 = 0;
    T m20 = 0, m21 = 0, m22 = 0;

    Matrix() = default;
    Matrix(T e00, T e01, T e02, T e10, T e11, T e12, T e20, T e21, T e22)
        : m00(e00), m01(e01), m02(e02), m10(e10), m11(e11), m12(e12), m20(e20), m21(e21), m22(e22)
    {
    }

    // Rows and columns outside 0..2 read as 0; writing to them changes a
    // per-thread scratch value that belongs to no matrix.
    T Elem(int row, int col) const { return IsInside(row, col) ? this->*kElements[row * 3 + col] : T(0); }
    T& Elem(int row, int col)
    {
        if (IsInside(row, col)) return this->*kElements[row * 3 + col];
        static thread_local T scratch;
        scratch = 0;
        return scratch;
    }

    Matrix operator-() const
    {
        return Map([](T e) { return -e; });
    }
    Matrix operator+(const Matrix& o) const
    {
        return Combine(o, [](T a, T b) { return a + b; });
    }
    Matrix operator-(const Matrix& o) const
    {
        return Combine(o, [](T a, T b) { return a - b; });
    }
    Matrix operator*(T k) const
    {
        return Map([k](T e) { return e * k; });
    }
    Matrix operator/(T k) const
    {
        return Map([k](T e) { return e / k; });
    }

    // Written out: drawing multiplies a few matrices for every quad.
    Matrix operator*(const Matrix& o) const
    {
        return Matrix(m00 * o.m00 + m01 * o.m10 + m02 * o.m20, m00 * o.m01 + m01 * o.m11 + m02 * o.m21,
                      m00 * o.m02 + m01 * o.m12 + m02 * o.m22, m10 * o.m00 + m11 * o.m10 + m12 * o.m20,
                      m10 * o.m01 + m11 * o.m11 + m12 * o.m21, m10 * o.m02 + m11 * o.m12 + m12 * o.m22,
                      m20 * o.m00 + m21 * o.m10 + m22 * o.m20, m20 * o.m01 + m21 * o.m11 + m22 * o.m21,
                      m20 * o.m02 + m21 * o.m12 + m22 * o.m22);
    }
    Matrix& operator*=(const Matrix& o) { return *this = *this * o; }

    bool operator==(const Matrix& o) const
    {
        for (auto element : kElements) {
            if (this->*element != o.*element) return false;
        }
        return true;
    }
    bool operator!=(const Matrix& o) const { return !(*this == o); }

private:
    static constexpr T Matrix::*kElements[9] = {&Matrix::m00, &Matrix::m01, &Matrix::m02, &Matrix::m10, &Matrix::m11,
                                                &Matrix::m12, &Matrix::m20, &Matrix::m21, &Matrix::m22};

    static bool IsInside(int row, int col) { return row >= 0 && row < 3 && col >= 0 && col < 3; }

    template <typename F>
    Matrix Map(F f) const
    {
        Matrix r;
        for (auto element : kElements) r.*element = f(this->*element);
        return r;
    }
    template <typename F>
    Matrix Combine(const Matrix& o, F f) const
    {
        Matrix r;
        for (auto element : kElements) r.*element = f(this->*element, o.*element);
        return r;
    }
};

// The transformed point; an int vector is transformed in float and each
// component truncated toward zero.
template <typename T>
Vector<T> operator*(const Vector<T>& v, const Matrix<float>& m)
{
    const float x = float(v.X);
    const float y = float(v.Y);
    return Vector<T>(FromFloat<T>(x * m.m00 + y * m.m10 + m.m20), FromFloat<T>(x * m.m01 + y * m.m11 + m.m21));
}

Matrix<float> MatrixIdentity();
Matrix<float> MatrixScale(float sx, float sy);
Matrix<float> MatrixTranslation(float tx, float ty);
// Positive angles turn clockwise on screen (y grows downwards).
Matrix<float> MatrixRotation(float angle);
// Rotation about the centre (cx, cy).
Matrix<float> MatrixRotation(float angle, float cx, float cy);
// Adjugate over determinant; a singular matrix gives non-finite elements.
Matrix<float> MatrixInvert(const Matrix<float>& m);

}  // namespace vorn::misc
