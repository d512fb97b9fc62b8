/*
 * Wraps an optional inner Device3D and logs each call as a Record holding its arguments and
 * result. Every call goes through Finish, which either uses up a failure queued by FailNext for
 * that kind of call or forwards the call to the inner device, and then appends the record. Tests
 * queue failures with FailNext before the call they should affect and read the log back with
 * RecordsOf. With no inner device and no queued failure, the record keeps the result it was built
 * with.
 */
#include "platform/graphics/RecordingDevice.h"

#include <algorithm>

#include "platform/graphics/SoftwareDevice3D.h"

namespace platform::gfx {

RecordingDevice::RecordingDevice(Device3DPtr inner) : m_Inner(std::move(inner)) {}

template <typename Forward>
Result RecordingDevice::Finish(Record record, Forward&& forward)
{
    // Takes the oldest queued failure for this call kind, so failures of one kind are used once
    // each, in queue order. After FailNext(DrawPrimitive, A) and FailNext(DrawPrimitive, B), the
    // first draw returns A, the second returns B, and the third is forwarded.
    const auto failure = std::find_if(m_Failures.begin(), m_Failures.end(),
                                      [&](const std::pair<Call, Result>& f) { return f.first == record.call; });
    // An injected failure skips the inner device entirely, so its state stays as it was.
    if (failure != m_Failures.end()) {
        record.result = failure->second;
        m_Failures.erase(failure);
    } else if (m_Inner) {
        record.result = forward(*m_Inner);
    }
    m_Records.push_back(std::move(record));
    // The result is read from the stored copy because record has been moved into the log.
    return m_Records.back().result;
}

Result RecordingDevice::GetCaps(DeviceCaps& caps)
{
    Record record;
    record.call = Call::GetCaps;
    // The caps are filled with the software device's capabilities before forwarding. A caller
    // therefore gets them even when there is no inner device or a failure is injected; an inner
    // device may overwrite them.
    caps = SoftwareDevice3D::Capabilities();
    return Finish(std::move(record), [&](Device3D& inner) { return inner.GetCaps(caps); });
}

Result RecordingDevice::BeginScene()
{
    Record record;
    record.call = Call::BeginScene;
    return Finish(std::move(record), [](Device3D& inner) { return inner.BeginScene(); });
}

Result RecordingDevice::EndScene()
{
    Record record;
    record.call = Call::EndScene;
    return Finish(std::move(record), [](Device3D& inner) { return inner.EndScene(); });
}

Result RecordingDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                              uint32_t stencil)
{
    Record record;
    record.call = Call::Clear;
    record.flags = flags;
    record.value = color;
    // With a null rects pointer, the record's rects stay empty whatever count was passed.
    if (rects) record.rects.assign(rects, rects + count);
    return Finish(std::move(record),
                  [&](Device3D& inner) { return inner.Clear(count, rects, flags, color, z, stencil); });
}

Result RecordingDevice::SetRenderTarget(const DeviceSurfacePtr& target, uint32_t flags)
{
    Record record;
    record.call = Call::SetRenderTarget;
    record.surface = target;
    record.flags = flags;
    return Finish(std::move(record), [&](Device3D& inner) { return inner.SetRenderTarget(target, flags); });
}

Result RecordingDevice::SetRenderState(uint32_t state, uint32_t value)
{
    Record record;
    record.call = Call::SetRenderState;
    record.type = state;
    record.value = value;
    return Finish(std::move(record), [&](Device3D& inner) { return inner.SetRenderState(state, value); });
}

Result RecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    Record record;
    record.call = Call::SetTextureStageState;
    record.stage = stage;
    record.type = type;
    record.value = value;
    return Finish(std::move(record), [&](Device3D& inner) { return inner.SetTextureStageState(stage, type, value); });
}

Result RecordingDevice::SetTexture(uint32_t stage, const DeviceSurfacePtr& texture)
{
    Record record;
    record.call = Call::SetTexture;
    record.stage = stage;
    record.surface = texture;
    return Finish(std::move(record), [&](Device3D& inner) { return inner.SetTexture(stage, texture); });
}

Result RecordingDevice::DrawPrimitive(uint32_t primitiveType, uint32_t vertexFormat, const void* vertices,
                                      uint32_t vertexCount, uint32_t flags)
{
    Record record;
    record.call = Call::DrawPrimitive;
    record.type = primitiveType;
    record.vertexFormat = vertexFormat;
    record.vertexCount = vertexCount;
    record.flags = flags;
    VertexLayout layout;
    // Vertices are decoded only for a non-null pointer and a format that decodes. Otherwise
    // record.vertices stays empty while vertexCount still holds the count that was passed.
    if (vertices && DecodeVertexFormat(vertexFormat, layout)) {
        record.vertices.reserve(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i) record.vertices.push_back(ReadVertex(layout, vertices, i));
    }
    return Finish(std::move(record), [&](Device3D& inner) {
        return inner.DrawPrimitive(primitiveType, vertexFormat, vertices, vertexCount, flags);
    });
}

// Returns copies of the matching records in the order the calls were made.
std::vector<RecordingDevice::Record> RecordingDevice::RecordsOf(Call call) const
{
    std::vector<Record> found;
    for (const Record& record : m_Records) {
        if (record.call == call) found.push_back(record);
    }
    return found;
}

// A queued failure stays pending until a call of its kind uses it up.
void RecordingDevice::FailNext(Call call, Result result)
{
    m_Failures.emplace_back(call, result);
}

}  // namespace platform::gfx
