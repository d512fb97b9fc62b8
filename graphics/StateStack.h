#pragma once
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::graphics {

// The renderer's drawing states: four independent stacks (transform, colour,
// clip polygon, blend mode) of 1024 levels each. An empty clip stack means
// no clipping.
class CStateStack {
public:
    static constexpr int kDepth = 1024;

    CStateStack();

    void Reset();
    // Levels beyond the depth, or pops of an empty stack, are ignored.
    void Push();
    void Pop();

    const misc::Matrix<float>& GetTransform() const { return m_Transforms[m_TransformTop]; }
    void SetTransform(const misc::Matrix<float>& m) { m_Transforms[m_TransformTop] = m; }
    const Color& GetColor() const { return m_Colors[m_ColorTop]; }
    void SetColor(const Color& c) { m_Colors[m_ColorTop] = c; }
    int GetBlendMode() const { return m_Blends[m_BlendTop]; }
    void SetBlendMode(int mode) { m_Blends[m_BlendTop] = mode; }

    bool HasClip() const { return m_ClipTop >= 0; }
    const std::vector<misc::Vector<float>>& GetClip() const { return m_Clips[m_ClipTop]; }
    // Starts clipping at this level or replaces the current polygon.
    void SetClip(const std::vector<misc::Vector<float>>& polygon);

private:
    std::vector<misc::Matrix<float>> m_Transforms;
    std::vector<Color> m_Colors;
    std::vector<std::vector<misc::Vector<float>>> m_Clips;
    std::vector<int> m_Blends;
    int m_TransformTop = 0;
    int m_ColorTop = 0;
    int m_ClipTop = -1;
    int m_BlendTop = 0;
};

}  // namespace vorn::graphics
