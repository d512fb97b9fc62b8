#pragma once
#include "anim/ClipObject.h"
#include "anim/Path.h"

namespace vorn::misc::anim {

// The clip object ("path") that owns one Bezier path: other objects of the
// clip move along it. Clips neither draw nor update it; editors draw and
// pick it. Its location is the path's.
class CPathObject : public CClipObject {
public:
    CPathObject() = default;
    explicit CPathObject(const CPath& path) : m_PathData(path) {}

    static const char* GetClassType() { return "path"; }

    CPath& GetPathData() { return m_PathData; }
    const CPath& GetPathData() const { return m_PathData; }
    void SetClosed(bool closed) { m_PathData.SetClosed(closed); }
    bool IsClosed() const { return m_PathData.IsClosed(); }

    void Draw(graphics::CRenderer& renderer) override;
    Vector<float> GetPos() const override { return m_PathData.GetLocation().Pos; }
    void SetPoly(const Poly<4>& poly) override { m_PathData.GetLocation().Contour = poly; }
    Poly<4> GetPoly() const override { return m_PathData.GetLocation().Contour; }
    void ResetPoly() override {}
    void SetAngle(float angle) override { m_PathData.GetLocation().Angle = angle; }
    float GetAngle() const override { return m_PathData.GetLocation().Angle; }
    void SetColor(const graphics::Color&) override {}
    graphics::Color GetColor() const override { return graphics::Color(255, 255, 255, 255); }
    void SetAdditiveBlend(bool) override {}
    bool IsAdditiveBlend() const override { return false; }
    int GetFlipFlags() const override { return 0; }
    void SetFlipFlags(int) override {}
    Location GetLocation() const override { return m_PathData.GetLocation(); }
    // Within 3 units of the curve.
    bool IsContains(const Vector<float>& point) const override;
    void Load(const core::CSettingsGroup& group, const LoadPathHelper& helper) override;
    void Save(CXmlElement& parent) const override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CPathObject(*this); }
    void SetPosition(const Vector<float>& pos) override { m_PathData.GetLocation().Pos = pos; }

private:
    CPath m_PathData;
};

}  // namespace vorn::misc::anim
