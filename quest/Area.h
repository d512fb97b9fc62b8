#pragma once
#include <list>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "quest/AreaPoint.h"
#include "quest/SceneObject.h"

namespace hobe {

// A clickable polygon of a scene, its points in contour order; its position
// is the average of its points. Drawn as its outline.
class CArea : public CSceneObject {
public:
    using PointPtr = boost::intrusive_ptr<CAreaPoint>;
    using Points = std::list<PointPtr>;
    using PointIterator = vorn::misc::CGenericIterator<Points>;
    using ConstPointIterator = vorn::misc::CConstGenericIterator<Points>;

    CArea() = default;

    // The average of the points; (0, 0) without points.
    vorn::misc::Vector<float> GetPos() const override;
    vorn::misc::Vector<float> GetSize() const override { return m_Size; }
    // Each edge in yellow and a white 6 by 6 square on each point.
    void Draw(vorn::graphics::CRenderer& renderer) const override;
    // Inside by the parity of the edges crossed to the left and to the right.
    bool HitTest(const vorn::misc::Vector<float>& point) override;
    void Save(vorn::misc::CXmlElement& parent, bool structureOnly) const override;
    void Load(const vorn::core::CSettingsGroup& element, bool structureOnly) override;
    Ptr Clone() const override;

    PointIterator GetPoints() { return PointIterator(m_Points); }
    ConstPointIterator GetPoints() const { return ConstPointIterator(m_Points); }
    unsigned EnumPoints() const { return static_cast<unsigned>(m_Points.size()); }
    // After the reference, else at the front.
    void InsertPoint(const PointPtr& point, const CAreaPoint* reference);
    // Every occurrence.
    void RemovePoint(const CAreaPoint* point);
    // Whether a point of the area lies closer than 6 (edges are not tested).
    bool PointIsNearToContour(const vorn::misc::Vector<float>& p) const;
    // (false, point) for a point closer than 6, (true, first point of the
    // edge) for an edge closer than 6, else (false, null).
    std::pair<bool, CAreaPoint*> GetNearestPoint(const vorn::misc::Vector<float>& p) const;
    void UpdatePosition() {}

private:
    CArea(const CArea& other);

    Points m_Points;
    vorn::misc::Vector<float> m_Size;
};

}  // namespace hobe
