#pragma once
// A 3-D device for tests: records every call with its arguments, every
// primitive with its vertices decoded. Alone it only records and every call
// succeeds; given an inner device it passes each call on and records the
// result. A failure can be scripted for the next call of a kind.
#include <vector>

#include "platform/graphics/Device3D.h"
#include "platform/graphics/VertexFormat.h"

namespace platform::gfx {

class RecordingDevice : public Device3D {
public:
    enum class Call {
        GetCaps,
        BeginScene,
        EndScene,
        Clear,
        SetRenderTarget,
        SetRenderState,
        SetTextureStageState,
        SetTexture,
        DrawPrimitive
    };

    struct Record {
        Call call = Call::GetCaps;
        uint32_t stage = 0;  // SetTextureStageState, SetTexture
        uint32_t type = 0;   // the state's type, or the primitive type
        uint32_t value = 0;  // the state's value, or the clear colour
        uint32_t flags = 0;
        uint32_t vertexFormat = 0;
        uint32_t vertexCount = 0;
        DeviceSurfacePtr surface;          // SetTexture, SetRenderTarget
        std::vector<Rect> rects;           // Clear
        std::vector<VertexData> vertices;  // DrawPrimitive with a known format
        Result result = DD_OK;
    };

    explicit RecordingDevice(Device3DPtr inner = nullptr);

    Result GetCaps(DeviceCaps& caps) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result SetRenderTarget(const DeviceSurfacePtr& target, uint32_t flags) override;
    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result SetTexture(uint32_t stage, const DeviceSurfacePtr& texture) override;
    Result DrawPrimitive(uint32_t primitiveType, uint32_t vertexFormat, const void* vertices, uint32_t vertexCount,
                         uint32_t flags) override;

    const std::vector<Record>& Records() const { return m_Records; }
    std::vector<Record> RecordsOf(Call call) const;
    void ClearRecords() { m_Records.clear(); }
    // The next call of that kind returns the result and is not passed on.
    void FailNext(Call call, Result result);

private:
    template <typename Forward>
    Result Finish(Record record, Forward&& forward);

    Device3DPtr m_Inner;
    std::vector<Record> m_Records;
    std::vector<std::pair<Call, Result>> m_Failures;
};

}  // namespace platform::gfx
