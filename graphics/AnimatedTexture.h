#pragma once
#include <vector>

#include "core/LifeToken.h"
#include "graphics/Texture.h"

namespace vorn::core {
class CSettingsGroup;
}

namespace vorn::graphics {

// A sequence of pictures with a duration each, played in the order of a
// frame map; every image id of the resources names one (a still image is an
// animated texture of one frame). A value, like its pictures; those who
// hold one of the resources by pointer watch its life token.
class CAnimatedTexture : public misc::CLifeToken {
public:
    struct Frame {
        CTexture Texture;
        float Duration = 0;  // milliseconds
    };
    using FramesT = std::vector<Frame>;
    using FrameMapT = std::vector<int>;

    CAnimatedTexture() = default;

    // Cuts the frames an "image" element describes ("cols", "rows",
    // "anim_type", "frame_delay", "frame_map") out of a loaded picture,
    // replacing what this texture held. A "cols" or "rows" that is not a
    // whole number raises the settings conversion error.
    void CreateFromPicture(const CTexture& picture, const core::CSettingsGroup& element);

    // The frame shown at a time in milliseconds, or null.
    const CTexture* GetTexture(float time) const;
    CTexture* GetTexture(float time);
    // The frame index shown at a time, or -1.
    int GetFrameIndex(float time) const;
    // The start time of the n-th frame-map entry; 0 when n is past the map.
    float GetFrameTime(unsigned n) const;

    bool IsAnimated() const { return m_Frames.size() >= 2 && m_FrameMap.size() >= 2; }
    unsigned EnumFrames() const { return static_cast<unsigned>(m_Frames.size()); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    bool IsOnce() const { return m_Once; }
    void SetOnce(bool once) { m_Once = once; }

    const FrameMapT& GetFrameMap() const { return m_FrameMap; }
    FrameMapT& GetFrameMap() { return m_FrameMap; }
    const FramesT& GetFrames() const { return m_Frames; }
    FramesT& GetFrames() { return m_Frames; }
    void AddFrame(const CTexture& texture, float duration) { m_Frames.push_back({texture, duration}); }

    // Recomputes AnimTime after the frames or the map changed.
    void UpdateAnimTime();

    // Total play time in milliseconds: the durations of the frame-map entries.
    float AnimTime = 0;

private:
    FrameMapT m_FrameMap;
    FramesT m_Frames;
    bool m_Once = false;
    int m_Width = 0;
    int m_Height = 0;
};

}  // namespace vorn::graphics
