/*
 * Keeps device state changes and draw calls few. Setters only record wanted values and mark the
 * cache dirty, and AddVertices appends to one CPU-side batch. The pending batch is drawn, and the
 * new state applied, only when the wanted state differs from the applied one or when the primitive
 * type, vertex format or stride changes. SetDevice must come first, since it sets the fixed render
 * states and every stage's defaults; without a device, adding and applying do nothing. Reset
 * forces everything onto the device again, and Flush draws what is left.
 */
#include "graphics/RenderStateCache.h"

#include <cstring>

#include "graphics/RendererLog.h"

namespace vorn::graphics {

using namespace platform::gfx;

namespace {

// Vertices per primitive and the least count, by primitive type (1..6).
constexpr uint32_t kPerPrimitive[] = {0, 1, 2, 1, 3, 1, 1};
// A type outside 1..6 counts as one vertex per primitive with a least count of one, so its batch
// may be cut after any vertex.
constexpr uint32_t kMinimum[] = {0, 1, 2, 2, 3, 3, 3};

constexpr uint32_t kManagedStates[] = {D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
                                       D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_ADDRESSU,
                                       D3DTSS_ADDRESSV,  D3DTSS_MAGFILTER, D3DTSS_MINFILTER,     D3DTSS_MIPFILTER};

uint32_t PerPrimitive(uint32_t type)
{
    return type >= 1 && type <= 6 ? kPerPrimitive[type] : 1;
}
uint32_t Minimum(uint32_t type)
{
    return type >= 1 && type <= 6 ? kMinimum[type] : 1;
}

}  // namespace

// Left uninitialised: a batch is copied in before it is drawn, and the pages a
// frame never reaches are never touched.
CRenderStateCache::CRenderStateCache() : m_Buffer(new unsigned char[kBufferBytes]) {}

// The capabilities are read here because SetTexture asks for linear mip filtering only when they
// report it. A null device clears the capabilities and the pending flags and stops before any
// state is set.
void CRenderStateCache::SetDevice(const Device3DPtr& device)
{
    m_Device = device;
    m_Caps = DeviceCaps();
    if (m_Device) m_Device->GetCaps(m_Caps);
    m_Dirty = false;
    m_WantedAdditive = m_AppliedAdditive = false;
    if (!m_Device) return;

    const std::pair<uint32_t, uint32_t> renderStates[] = {{D3DRENDERSTATE_ALPHABLENDENABLE, 1},
                                                          {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
                                                          {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                                          {D3DRENDERSTATE_LIGHTING, 0},
                                                          {D3DRENDERSTATE_SPECULARENABLE, 0},
                                                          {D3DRENDERSTATE_ZWRITEENABLE, 0},
                                                          {D3DRENDERSTATE_ZENABLE, 0},
                                                          {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
                                                          {D3DRENDERSTATE_CLIPPING, 0},
                                                          {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0},
                                                          {D3DRENDERSTATE_DITHERENABLE, 0}};
    for (const auto& [state, value] : renderStates) m_Device->SetRenderState(state, value);

    // Stage 0 modulates the texture by the incoming colour, and every later stage is disabled.
    // Addressing clamps, and filtering is linear with no mip levels until SetTexture finds a
    // surface with mipmaps.
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        StageRecord& r = m_Wanted[stage];
        r = StageRecord();
        const uint32_t op = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        r.states[D3DTSS_COLOROP] = op;
        r.states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        r.states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        r.states[D3DTSS_ALPHAOP] = op;
        r.states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        r.states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        r.states[D3DTSS_ADDRESSU] = D3DTADDRESS_CLAMP;
        r.states[D3DTSS_ADDRESSV] = D3DTADDRESS_CLAMP;
        r.states[D3DTSS_MAGFILTER] = D3DTFG_LINEAR;
        r.states[D3DTSS_MINFILTER] = D3DTFN_LINEAR;
        r.states[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    }
    // This is forced, so the applied records end up equal to the wanted ones, whatever they held
    // for an earlier device.
    Apply(true);
}

// The batch is thrown away undrawn, and the texture references are dropped so the cache holds no
// surface of the old device.
void CRenderStateCache::ForgetDevice()
{
    m_Device.reset();
    for (StageRecord& r : m_Wanted) r.texture.reset();
    for (StageRecord& r : m_Applied) r.texture.reset();
    m_BatchCount = 0;
}

// Only the managed texture stage states are sent; without force, only those whose wanted value
// differs from the applied one. The additive switch changes only the destination factor: one for
// additive, inverse source alpha otherwise. The source factor stays at source alpha from
// SetDevice.
void CRenderStateCache::Apply(bool force)
{
    if (!m_Device) return;
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        StageRecord& wanted = m_Wanted[stage];
        StageRecord& applied = m_Applied[stage];
        for (uint32_t state : kManagedStates) {
            if (force || wanted.states[state] != applied.states[state]) {
                m_Device->SetTextureStageState(stage, state, wanted.states[state]);
                applied.states[state] = wanted.states[state];
            }
        }
        if (force || wanted.texture != applied.texture) {
            m_Device->SetTexture(stage, wanted.texture);
            applied.texture = wanted.texture;
        }
    }
    if (force || m_WantedAdditive != m_AppliedAdditive) {
        m_Device->SetRenderState(D3DRENDERSTATE_DESTBLEND, m_WantedAdditive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        m_AppliedAdditive = m_WantedAdditive;
    }
}

void CRenderStateCache::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    // Stages or states out of range are ignored. Nothing reaches the device here; the value waits
    // for the next Apply.
    if (stage >= kTextureStageCount || state >= kTextureStageStateCount) return;
    m_Dirty = m_Dirty || value != m_Wanted[stage].states[state];
    m_Wanted[stage].states[state] = value;
}

void CRenderStateCache::SetAdditiveBlend(bool on)
{
    m_Dirty = m_Dirty || on != m_WantedAdditive;
    m_WantedAdditive = on;
}

bool CRenderStateCache::SetTexture(uint32_t stage, const DeviceSurfacePtr& surface)
{
    if (stage >= kTextureStageCount) return false;
    // Binding a different surface also picks its mip filter: linear only when the surface reports
    // mip levels and the device supports linear-mip-linear filtering. It returns false when
    // nothing is pending and the surface is already the wanted one; true marks the cache dirty.
    const bool differs = surface != m_Wanted[stage].texture;
    if (differs) {
        uint32_t mipFilter = D3DTFP_NONE;
        SurfaceDesc desc;
        if (surface && Succeeded(surface->GetSurfaceDesc(desc)) && desc.mipMapCount != 0 &&
            (m_Caps.triTextureFilterCaps & D3DPTFILTERCAPS_LINEARMIPLINEAR))
            mipFilter = D3DTFP_LINEAR;
        SetTextureStageState(stage, D3DTSS_MIPFILTER, mipFilter);
    }
    if (!m_Dirty && !differs) return false;
    m_Dirty = true;
    m_Wanted[stage].texture = surface;
    return true;
}

bool CRenderStateCache::WantedDiffers() const
{
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage)
        if (!(m_Wanted[stage] == m_Applied[stage])) return true;
    return m_WantedAdditive != m_AppliedAdditive;
}

void CRenderStateCache::AddVertices(uint32_t type, const void* vertices, uint32_t count, uint32_t format,
                                    uint32_t stride)
{
    // A zero stride, or one larger than the buffer, leaves no room for a single vertex, so such
    // calls are dropped.
    if (!m_Device || stride == 0 || stride > kBufferBytes) return;
    // m_Dirty guards the full comparison: when no setter changed anything since the last append,
    // the records are not compared at all.
    if ((m_Dirty && WantedDiffers()) || type != m_BatchType || format != m_BatchFormat || stride != m_BatchStride) {
        DrawBatch();
        Apply(false);
        m_BatchType = type;
        m_BatchFormat = format;
        m_BatchStride = stride;
    }
    const auto* source = static_cast<const unsigned char*>(vertices);
    const uint32_t capacity = static_cast<uint32_t>(kBufferBytes / stride);
    // While the rest does not fit, the free room is filled with whole primitives and drawn. Take
    // 32-byte vertices (capacity 65535) and a triangle list with 65530 batched plus 12 new: room
    // is 5 and fit is 3, so 3 go out with the batch and the other 9 start the next one.
    while (capacity - m_BatchCount < count) {
        const uint32_t room = capacity - m_BatchCount;
        uint32_t fit = room - room % PerPrimitive(type);
        if (fit < Minimum(type)) fit = 0;
        std::memcpy(m_Buffer.get() + size_t(m_BatchCount) * stride, source, size_t(fit) * stride);
        m_BatchCount += fit;
        source += size_t(fit) * stride;
        count -= fit;
        DrawBatch();
    }
    std::memcpy(m_Buffer.get() + size_t(m_BatchCount) * stride, source, size_t(count) * stride);
    m_BatchCount += count;
    m_Dirty = false;
}

void CRenderStateCache::DrawBatch()
{
    if (m_BatchCount == 0) return;
    if (m_Device) {
        CheckDXResult(m_Device->DrawPrimitive(m_BatchType, m_BatchFormat, m_Buffer.get(), m_BatchCount, 0),
                      L"DrawPrimitiveUP", 30);
    }
    // The count is cleared even without a device, so the vertices are dropped.
    m_BatchCount = 0;
}

void CRenderStateCache::Flush()
{
    DrawBatch();
    // The textures are unbound only in the wanted records; the device sees the change at the next
    // Apply.
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) SetTexture(stage, nullptr);
}

void CRenderStateCache::Reset()
{
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) SetTexture(stage, nullptr);
    Apply(true);
    // Unlike Flush, this discards pending vertices. kNoPrimitive makes the next AddVertices start
    // a batch of its own.
    m_BatchCount = 0;
    m_BatchType = kNoPrimitive;
}

}  // namespace vorn::graphics
