#pragma once
#include "core/RefCountedObj.h"
#include "core/Vector.h"

namespace hobe {

// One corner of an area's contour, at its absolute place in the scene.
class CAreaPoint : public vorn::misc::CRefCountedObj {
public:
    CAreaPoint() = default;
    explicit CAreaPoint(const vorn::misc::Vector<float>& pos) : m_Pos(pos) {}

    const vorn::misc::Vector<float>& GetPos() const { return m_Pos; }
    void SetPos(const vorn::misc::Vector<float>& pos) { m_Pos = pos; }

private:
    vorn::misc::Vector<float> m_Pos;
};

}  // namespace hobe
