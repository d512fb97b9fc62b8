/*
 * Keeps the drawing states in four preallocated vectors, each with its own top index. Push and Pop
 * move the transform, colour and blend tops together, while the clip top starts at -1 (no clip)
 * and moves only once SetClip has started it.
 */
#include "graphics/StateStack.h"

namespace vorn::graphics {

CStateStack::CStateStack() : m_Transforms(kDepth), m_Colors(kDepth), m_Clips(kDepth), m_Blends(kDepth, 0)
{
    Reset();
}

void CStateStack::Reset()
{
    m_TransformTop = m_ColorTop = m_BlendTop = 0;
    m_ClipTop = -1;
    m_Transforms[0] = misc::MatrixIdentity();
    m_Colors[0] = Color(255, 255, 255, 255);
    m_Blends[0] = 0;
}

void CStateStack::Push()
{
    // At top 1023 nothing is copied and no index moves.
    if (m_TransformTop + 1 >= kDepth) return;
    m_Transforms[m_TransformTop + 1] = m_Transforms[m_TransformTop];
    ++m_TransformTop;
    m_Colors[m_ColorTop + 1] = m_Colors[m_ColorTop];
    ++m_ColorTop;
    m_Blends[m_BlendTop + 1] = m_Blends[m_BlendTop];
    ++m_BlendTop;
    if (m_ClipTop >= 0) {
        m_Clips[m_ClipTop + 1] = m_Clips[m_ClipTop];
        ++m_ClipTop;
    }
}

void CStateStack::Pop()
{
    if (m_TransformTop == 0) return;
    --m_TransformTop;
    --m_ColorTop;
    --m_BlendTop;
    if (m_ClipTop >= 0) --m_ClipTop;
}

void CStateStack::SetClip(const std::vector<misc::Vector<float>>& polygon)
{
    // A first clip lands at index 0 whatever the transform depth; later pushes copy it upward.
    if (m_ClipTop < 0) m_ClipTop = 0;
    m_Clips[m_ClipTop] = polygon;
}

}  // namespace vorn::graphics
