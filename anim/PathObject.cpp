/*
 * Draws, picks, loads and saves a clip object that holds one Bezier path. Load reads the base
 * attributes, then the "path" child: a closed flag and one point per child, made of the anchor "a"
 * and control points "p1" and "p2". Save writes the same names under a "path" element, after the
 * base attributes and key states. Drawing uses one fixed yellow.
 */
#include "anim/PathObject.h"

#include "anim/ClipValueReader.h"
#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"

namespace vorn::misc::anim {

void CPathObject::Draw(graphics::CRenderer& renderer)
{
    if (IsVisible()) m_PathData.Draw(renderer, graphics::Color(255, 255, 0, 255));
}

bool CPathObject::IsContains(const Vector<float>& point) const
{
    // A path without a segment has no curve to be near.
    if (m_PathData.GetSegmentList().empty()) return false;
    Vector<float> offset;
    m_PathData.GetCoefByPos(point, offset);
    // The squared length is compared with 3 squared, which avoids a square root. An offset of (2,
    // 2) gives 8 and is a hit; an offset of (3, 1) gives 10 and is a miss.
    return offset.X * offset.X + offset.Y * offset.Y <= 9;
}

void CPathObject::Load(const core::CSettingsGroup& group, const LoadPathHelper& helper)
{
    CClipObject::Load(group, helper);
    const core::SettingsGroupPtr path = group.GetChildRef(L"path");
    // A group with no path child loads only the base attributes and keeps its current points.
    if (!path) return;
    // A reload replaces the points rather than adding to them.
    m_PathData.Clear();
    const CClipValueReader reader(L"path object \"" + ToWide(GetId(), kSystemCodePage) + L"\"");
    int closed = 0;
    reader.GetInt(*path, L"closed", closed);
    m_PathData.SetClosed(closed != 0);
    // Each child becomes one point, appended in child order, so the order in the file is the order
    // along the path.
    for (const core::SettingsGroupPtr& child : path->GetChildren()) {
        CPath::Point point;
        reader.GetVector(*child, L"p2", point.ControlPoints[1]);
        reader.GetVector(*child, L"p1", point.ControlPoints[0]);
        reader.GetVector(*child, L"a", point.Pos);
        m_PathData.AppendPoint(point);
    }
}

void CPathObject::Save(CXmlElement& parent) const
{
    CXmlElement element(parent, GetType());
    SaveAttributes(element);
    SaveKeyStates(element);
    CXmlElement path(element, "path");
    // The names match the ones Load reads, so a saved object reloads with the same points.
    path.Attr("closed", m_PathData.IsClosed() ? "1" : "0");
    for (const CPath::Point& point : m_PathData.GetPointList()) {
        CXmlElement p(path, "p");
        p.Attr("a", XmlFormatVector(point.Pos));
        p.Attr("p1", XmlFormatVector(point.ControlPoints[0]));
        p.Attr("p2", XmlFormatVector(point.ControlPoints[1]));
    }
}

}  // namespace vorn::misc::anim
