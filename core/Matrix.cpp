/*
 * Builds 3×3 affine matrices for row vectors, with the translation in the last row, so a product
 * A*B applies A first, as the order inside the rotation about a centre shows.
 */
#include "core/Matrix.h"

#include <cmath>

namespace vorn::misc {

Matrix<float> MatrixIdentity()
{
    return MatrixScale(1, 1);
}

Matrix<float> MatrixScale(float sx, float sy)
{
    return Matrix<float>(sx, 0, 0, 0, sy, 0, 0, 0, 1);
}

Matrix<float> MatrixTranslation(float tx, float ty)
{
    return Matrix<float>(1, 0, 0, 0, 1, 0, tx, ty, 1);
}

Matrix<float> MatrixRotation(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Matrix<float>(c, s, 0, -s, c, 0, 0, 0, 1);
}

Matrix<float> MatrixRotation(float angle, float cx, float cy)
{
    // Moves the centre to the origin, turns, then moves it back: turning (2, 1) by π/2 about (1,
    // 1) goes to (1, 0), then to (0, 1), and ends at (1, 2).
    return MatrixTranslation(-cx, -cy) * MatrixRotation(angle) * MatrixTranslation(cx, cy);
}

Matrix<float> MatrixInvert(const Matrix<float>& m)
{
    // c00, c01 and c02 serve twice: as the first-row cofactors that give the determinant, and as
    // the first column of the adjugate.
    const float c00 = m.m11 * m.m22 - m.m12 * m.m21;
    const float c01 = m.m12 * m.m20 - m.m10 * m.m22;
    const float c02 = m.m10 * m.m21 - m.m11 * m.m20;
    const float det = m.m00 * c00 + m.m01 * c01 + m.m02 * c02;
    const Matrix<float> adjugate(c00, m.m02 * m.m21 - m.m01 * m.m22, m.m01 * m.m12 - m.m02 * m.m11, c01,
                                 m.m00 * m.m22 - m.m02 * m.m20, m.m02 * m.m10 - m.m00 * m.m12, c02,
                                 m.m01 * m.m20 - m.m00 * m.m21, m.m00 * m.m11 - m.m01 * m.m10);
    return adjugate / det;
}

}  // namespace vorn::misc
