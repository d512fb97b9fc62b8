/*
 * Implements the 3-D device over the rasterizer: it keeps render and texture-stage states,
 * accepting only the values it supports, and on DrawPrimitive decodes vertices into raster
 * vertices, builds a RasterState and either adds the draw to the core's shared DrawQueue, when the
 * queue keeps the target, or rasterises it at once. Calls that touch surfaces take the core mutex
 * and fail with DDERR_SURFACELOST or DDERR_SURFACEBUSY when the device, target or a texture level
 * is lost or locked. Draws need BeginScene first, and EndScene finishes the queue's kept work.
 * States belong to each device, while target and textures are shared pointers.
 */
#include "platform/graphics/SoftwareDevice3D.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/SoftwareSurface.h"
#include "platform/graphics/VertexFormat.h"

namespace platform::gfx {

namespace {

// A per-type list of accepted values; any type not listed returns false, so SetTextureStageState
// only ever indexes a stage's states with these types.
bool ValidStageValue(uint32_t type, uint32_t value)
{
    switch (type) {
        case D3DTSS_COLOROP:
        case D3DTSS_ALPHAOP: return value == D3DTOP_DISABLE || value == D3DTOP_SELECTARG1 || value == D3DTOP_MODULATE;
        case D3DTSS_COLORARG1:
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAARG1:
        case D3DTSS_ALPHAARG2: return value == D3DTA_DIFFUSE || value == D3DTA_CURRENT || value == D3DTA_TEXTURE;
        // The coordinate set named must be one of 0..kTextureStageCount-1.
        case D3DTSS_TEXCOORDINDEX: return value < kTextureStageCount;
        case D3DTSS_ADDRESS:
        case D3DTSS_ADDRESSU:
        case D3DTSS_ADDRESSV: return value == D3DTADDRESS_CLAMP;
        case D3DTSS_MAGFILTER: return value == D3DTFG_POINT || value == D3DTFG_LINEAR;
        case D3DTSS_MINFILTER: return value == D3DTFN_POINT || value == D3DTFN_LINEAR;
        case D3DTSS_MIPFILTER: return value == D3DTFP_NONE || value == D3DTFP_POINT || value == D3DTFP_LINEAR;
        default: return false;
    }
}

// Texture coordinates are checked only for the sets the vertex has.
bool VertexIsFinite(const VertexData& v)
{
    bool finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw);
    for (uint32_t set = 0; set < v.texCount; ++set)
        finite = finite && std::isfinite(v.u[set]) && std::isfinite(v.v[set]);
    return finite;
}

}  // namespace

// By default stage 0 multiplies the texture by the current colour and takes alpha from the
// texture, later stages are off, each stage reads its own coordinate set, and sampling is clamped,
// point-filtered, without mips.
SoftwareDevice3D::SoftwareDevice3D(std::shared_ptr<DeviceCore> core, std::shared_ptr<SoftwareSurface> target)
    : m_Core(std::move(core)), m_Target(std::move(target))
{
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        uint32_t* s = m_StageStates[stage];
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_ADDRESS] = s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = D3DTADDRESS_CLAMP;
        s[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        s[D3DTSS_MINFILTER] = D3DTFN_POINT;
        s[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    }
}

DeviceCaps SoftwareDevice3D::Capabilities()
{
    DeviceCaps caps;
    // All six filter caps match the magnification, minification and mip filter values
    // ValidStageValue accepts.
    caps.triTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST |
                                D3DPTFILTERCAPS_MIPLINEAR | D3DPTFILTERCAPS_LINEARMIPNEAREST |
                                D3DPTFILTERCAPS_LINEARMIPLINEAR;
    // The same side limit HasSize enforces when surfaces are made.
    caps.maxTextureWidth = caps.maxTextureHeight = kMaxSurfaceSide;
    caps.maxTextureStages = kTextureStageCount;
    return caps;
}

Result SoftwareDevice3D::GetCaps(DeviceCaps& caps)
{
    caps = Capabilities();
    return DD_OK;
}

Result SoftwareDevice3D::BeginScene()
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    // A scene can only begin while neither the device nor the target is lost; nesting is refused.
    if (m_Core->lost || m_Target->IsLostLocked()) return DDERR_SURFACELOST;
    if (m_InScene) return D3DERR_SCENE_IN_SCENE;
    m_InScene = true;
    return DD_OK;
}

Result SoftwareDevice3D::EndScene()
{
    // The flag is cleared before locking, and Finish then runs on the whole core's queue, not only
    // on this device's target.
    if (!m_InScene) return D3DERR_SCENE_NOT_IN_SCENE;
    m_InScene = false;
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    m_Core->queue.Finish();
    return DD_OK;
}

Result SoftwareDevice3D::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                               uint32_t stencil)
{
    // Only the target can be cleared; z and stencil are ignored, and a count needs a rectangle
    // array.
    if (flags != D3DCLEAR_TARGET || (count && !rects)) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    if (m_Target->IsLostLocked()) return DDERR_SURFACELOST;
    // A target the caller has locked cannot be cleared.
    if (m_Target->IsLockedNow()) return DDERR_SURFACEBUSY;
    const RasterTarget target = m_Target->Target();
    const Rect whole{0, 0, target.width, target.height};
    DrawQueue& queue = m_Core->queue;
    // Decided once per call: every rectangle is either kept for the bands or filled now.
    const bool keep = queue.Keeps(*m_Target);
    // With count 0 the loop runs once over the whole target; with count 2 it fills rects[0] then
    // rects[1].
    for (uint32_t i = 0; i < std::max(count, 1u); ++i) {
        const Rect& rect = count ? rects[i] : whole;
        if (keep) queue.AddFill(rect, color);
        else Rasterizer::Fill(target, rect, color);
    }
    return DD_OK;
}

Result SoftwareDevice3D::SetRenderTarget(const DeviceSurfacePtr& target, uint32_t flags)
{
    auto surface = std::dynamic_pointer_cast<SoftwareSurface>(target);
    // The same checks as CreateDevice3D; flags are ignored.
    if (!surface || surface->Core() != m_Core.get() || !surface->CanBeTarget()) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    if (surface->IsLostLocked()) return DDERR_SURFACELOST;
    // The former target, when this was its last hold, goes after the mutex is left.
    m_Target.swap(surface);
    return DD_OK;
}

Result SoftwareDevice3D::SetRenderState(uint32_t state, uint32_t value)
{
    // Only blending on/off and the destination blend are stored; every other state is accepted
    // only at the one value the rasterizer does, and unknown states are unsupported.
    switch (state) {
        case D3DRENDERSTATE_ALPHABLENDENABLE:
            if (value > 1) return DDERR_UNSUPPORTED;
            m_BlendEnable = value != 0;
            return DD_OK;
        // Accepted but not stored: source alpha is the only source blend.
        case D3DRENDERSTATE_SRCBLEND: return value == D3DBLEND_SRCALPHA ? DD_OK : DDERR_UNSUPPORTED;
        case D3DRENDERSTATE_DESTBLEND:
            if (value != D3DBLEND_INVSRCALPHA && value != D3DBLEND_ONE) return DDERR_UNSUPPORTED;
            m_DestBlend = value;
            return DD_OK;
        case D3DRENDERSTATE_CULLMODE: return value == D3DCULL_NONE ? DD_OK : DDERR_UNSUPPORTED;
        // Clipping may be on or off.
        case D3DRENDERSTATE_CLIPPING: return value <= 1 ? DD_OK : DDERR_UNSUPPORTED;
        case D3DRENDERSTATE_LIGHTING:
        case D3DRENDERSTATE_SPECULARENABLE:
        case D3DRENDERSTATE_ZENABLE:
        case D3DRENDERSTATE_ZWRITEENABLE:
        case D3DRENDERSTATE_DITHERENABLE:
        // These must stay off.
        case D3DRENDERSTATE_TEXTUREPERSPECTIVE: return value == 0 ? DD_OK : DDERR_UNSUPPORTED;
        default: return DDERR_UNSUPPORTED;
    }
}

Result SoftwareDevice3D::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    // The stage is checked before the type, so a bad stage reports DDERR_INVALIDPARAMS even with a
    // bad type.
    if (stage >= kTextureStageCount) return DDERR_INVALIDPARAMS;
    if (!ValidStageValue(type, value)) return DDERR_UNSUPPORTED;
    uint32_t* states = m_StageStates[stage];
    states[type] = value;
    // D3DTSS_ADDRESS also sets both axes.
    if (type == D3DTSS_ADDRESS) states[D3DTSS_ADDRESSU] = states[D3DTSS_ADDRESSV] = value;
    return DD_OK;
}

Result SoftwareDevice3D::SetTexture(uint32_t stage, const DeviceSurfacePtr& texture)
{
    if (stage >= kTextureStageCount) return DDERR_INVALIDPARAMS;
    // A null texture unbinds the stage.
    if (!texture) {
        m_Textures[stage].reset();
        return DD_OK;
    }
    auto surface = std::dynamic_pointer_cast<SoftwareSurface>(texture);
    // Lost or locked textures are not refused here; CheckSurfacesLocked catches them at draw time.
    if (!surface || surface->Core() != m_Core.get() || !surface->IsTexture()) return DDERR_INVALIDPARAMS;
    m_Textures[stage] = std::move(surface);
    return DD_OK;
}

// Walks every level of each bound texture's mip chain; the caller holds the core mutex.
Result SoftwareDevice3D::CheckSurfacesLocked() const
{
    if (m_Core->lost || m_Target->IsLostLocked()) return DDERR_SURFACELOST;
    if (m_Target->IsLockedNow()) return DDERR_SURFACEBUSY;
    for (const auto& texture : m_Textures) {
        for (const SoftwareSurface* level = texture.get(); level; level = level->NextLevel()) {
            if (level->IsLostLocked()) return DDERR_SURFACELOST;
            if (level->IsLockedNow()) return DDERR_SURFACEBUSY;
        }
    }
    return DD_OK;
}

RasterState SoftwareDevice3D::MakeRasterState()
{
    RasterState state;
    // Blending off gives Replace; on, a destination blend of ONE gives Additive and INVSRCALPHA
    // gives Normal.
    state.blend =
        !m_BlendEnable ? BlendMode::Replace : (m_DestBlend == D3DBLEND_ONE ? BlendMode::Additive : BlendMode::Normal);
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        const uint32_t* s = m_StageStates[stage];
        RasterStage& out = state.stages[stage];
        out.colorOp = s[D3DTSS_COLOROP];
        out.colorArg1 = s[D3DTSS_COLORARG1];
        out.colorArg2 = s[D3DTSS_COLORARG2];
        out.alphaOp = s[D3DTSS_ALPHAOP];
        out.alphaArg1 = s[D3DTSS_ALPHAARG1];
        out.alphaArg2 = s[D3DTSS_ALPHAARG2];
        out.magFilter = s[D3DTSS_MAGFILTER];
        out.minFilter = s[D3DTSS_MINFILTER];
        out.mipFilter = s[D3DTSS_MIPFILTER];
        if (m_Textures[stage]) {
            // The view is kept in the member m_TextureViews, and out.texture points at it; stages
            // without a texture keep the state's default.
            m_Textures[stage]->DescribeTexture(m_TextureViews[stage]);
            out.texture = &m_TextureViews[stage];
        }
    }
    return state;
}

Result SoftwareDevice3D::DrawPrimitive(uint32_t primitiveType, uint32_t vertexFormat, const void* vertices,
                                       uint32_t vertexCount, uint32_t flags)
{
    // Checks run in this order: primitive type, then vertex format and pointer, then the scene.
    if (primitiveType != D3DPT_TRIANGLELIST && primitiveType != D3DPT_LINELIST) return DDERR_UNSUPPORTED;
    VertexLayout layout;
    if (!DecodeVertexFormat(vertexFormat, layout) || (vertexCount && !vertices)) return DDERR_INVALIDPARAMS;
    if (!m_InScene) return D3DERR_SCENE_NOT_IN_SCENE;

    // The vertex buffer is a reused member, decoded before the lock is taken.
    m_Vertices.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const VertexData v = ReadVertex(layout, vertices, i);
        RasterVertex& out = m_Vertices[i];
        // A vertex with any non-finite value is dropped with its primitive.
        out.x = VertexIsFinite(v) ? v.x : NAN;
        out.y = v.y;
        out.diffuse = v.diffuse;
        for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
            // Each stage reads the set its TEXCOORDINDEX names; stage 1 with index 1 on a vertex
            // with texCount 1 gets u = v = 0.
            const uint32_t set = m_StageStates[stage][D3DTSS_TEXCOORDINDEX];
            out.u[stage] = set < v.texCount ? v.u[set] : 0.0f;
            out.v[stage] = set < v.texCount ? v.v[set] : 0.0f;
        }
    }

    std::lock_guard<std::mutex> lock(m_Core->mutex);
    const Result usable = CheckSurfacesLocked();
    if (Failed(usable)) return usable;
    const RasterState state = MakeRasterState();
    const bool lines = primitiveType == D3DPT_LINELIST;
    DrawQueue& queue = m_Core->queue;
    // A kept draw takes the state, raw texture pointers and the vertices, and nothing is drawn
    // now.
    if (queue.Keeps(*m_Target)) {
        const SoftwareSurface* textures[kTextureStageCount];
        for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) textures[stage] = m_Textures[stage].get();
        queue.AddDraw(lines, state, textures, m_Vertices.data(), vertexCount);
        return DD_OK;
    }
    const RasterTarget target = m_Target->Target();
    // Otherwise the primitive is rasterised at once on the target, still under the mutex.
    if (lines) Rasterizer::DrawLines(target, state, m_Vertices.data(), vertexCount);
    else Rasterizer::DrawTriangles(target, state, m_Vertices.data(), vertexCount);
    return DD_OK;
}

}  // namespace platform::gfx
