/*
 * Finds the character under m_Point during a walk. Characters outside the point's line band are
 * passed over. A character whose cell holds the point is recorded and ends the walk. Otherwise,
 * unless the search is exact, the character whose centre is nearest in x is kept. Reset must run
 * first, and Index stays -1 when nothing qualifies.
 */
#include "graphics/WalkModuleHitTester.h"

#include <cmath>
#include <cstdint>

namespace vorn::graphics {

namespace {

// Farther than any point of a laid-out text.
constexpr float kNoDistance = 1000000.0f;

}  // namespace

void CTextRender::WalkModuleHitTester::Reset(const misc::Vector<int>& point, bool exact)
{
    m_Point = point;
    m_Exact = exact;
    m_Best = kNoDistance;
    Index = -1;
    LeftHalf = false;
    UpperHalf = false;
}

void CTextRender::WalkModuleHitTester::Record(const Params& params, const CharInfo& info)
{
    const int64_t advance = info.Glyph->Width;
    // Example: a glyph at x 10 with width 7 has its centre at 10 + 3 = 13, so a point at x 12 is
    // in the left half.
    LeftHalf = m_Point.X < info.X + advance / 2;
    UpperHalf = params.LineHeight * 0.5f + float(info.Y) > float(m_Point.Y);
    Index = info.Index;
}

bool CTextRender::WalkModuleHitTester::Char(Params& params, const CharInfo& info)
{
    const int64_t advance = info.Glyph->Width;
    const bool inBand = m_Point.Y >= info.Y && float(m_Point.Y) <= float(info.Y) + params.LineHeight;
    const bool inCell = info.X <= m_Point.X && m_Point.X <= info.X + advance;
    if (!inBand) return true;
    if (inCell) {
        Record(params, info);
        return false;
    }
    if (m_Exact) return true;
    // The distance is measured in x only, since inBand already limits candidates to the point's
    // line.
    const float distance = std::fabs(float(m_Point.X) - float(info.X + advance / 2));
    if (distance < m_Best) {
        Record(params, info);
        m_Best = distance;
    }
    return true;
}

}  // namespace vorn::graphics
