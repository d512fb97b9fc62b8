#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "graphics/Vertex.h"
#include "platform/graphics/Device3D.h"

namespace vorn::graphics {

// Sits between the draw operations and the device: keeps the wanted and the
// applied values of the few states the renderer changes (two texture stages
// and the additive blend switch) and a large batch of vertices that is sent
// only when something it depends on changes or the buffer is full.
class CRenderStateCache {
public:
    static constexpr size_t kBufferBytes = 0x1FFFE0;  // 65535 vertices of 32 bytes
    static constexpr uint32_t kNoPrimitive = 0x7FFFFFFF;

    CRenderStateCache();

    void SetDevice(const platform::gfx::Device3DPtr& device);
    void ForgetDevice();
    bool HasDevice() const { return m_Device != nullptr; }

    bool SetTexture(uint32_t stage, const platform::gfx::DeviceSurfacePtr& surface);
    void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    void SetAdditiveBlend(bool on);

    void AddVertices(uint32_t type, const void* vertices, uint32_t count, uint32_t format, uint32_t stride);
    void DrawPrimitives(uint32_t type, const Vertex* vertices, uint32_t count)
    {
        AddVertices(type, vertices, count, kVertexFormat, sizeof(Vertex));
    }
    void DrawBatch();
    void Flush();
    void Reset();

    uint32_t GetBatchedCount() const { return m_BatchCount; }

private:
    struct StageRecord {
        platform::gfx::DeviceSurfacePtr texture;
        std::array<uint32_t, platform::gfx::kTextureStageStateCount> states{};
        bool operator==(const StageRecord& o) const { return texture == o.texture && states == o.states; }
    };

    void Apply(bool force);
    bool WantedDiffers() const;

    platform::gfx::Device3DPtr m_Device;
    platform::gfx::DeviceCaps m_Caps;
    bool m_Dirty = false;
    std::array<StageRecord, platform::gfx::kTextureStageCount> m_Wanted;
    std::array<StageRecord, platform::gfx::kTextureStageCount> m_Applied;
    bool m_WantedAdditive = false;
    bool m_AppliedAdditive = false;
    uint32_t m_BatchType = kNoPrimitive;
    uint32_t m_BatchFormat = 0;
    uint32_t m_BatchStride = 0;
    uint32_t m_BatchCount = 0;
    std::unique_ptr<unsigned char[]> m_Buffer;
};

}  // namespace vorn::graphics
