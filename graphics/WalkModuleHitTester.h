#pragma once
#include "core/Vector.h"
#include "graphics/TextRender.h"

namespace vorn::graphics {

// The character under a point relative to the box origin: the one whose cell
// holds it (exact), or else the nearest one on the point's line.
class CTextRender::WalkModuleHitTester : public CTextRender::WalkModule {
public:
    void Reset(const misc::Vector<int>& point, bool exact);

    bool Char(Params& params, const CharInfo& info) override;

    int Index = -1;
    bool LeftHalf = false;
    bool UpperHalf = false;

private:
    void Record(const Params& params, const CharInfo& info);

    misc::Vector<int> m_Point;
    bool m_Exact = false;
    float m_Best = 0;
};

}  // namespace vorn::graphics
