/*
 * Draws a whole overlay texture masked by a light texture in a single two-stage pass. The first
 * tiles of both textures are resolved to device surfaces, and the overlay's rectangle is built as
 * two pre-transformed triangles that carry both the overlay and the light coordinates. The stage
 * states are set for the pass, and stage 1 is switched off again afterwards.
 */
#include "game/FlashlightEffect.h"

#include "core/SubSystemLogClient.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "graphics/Surface.h"
#include "graphics/Texture.h"
#include "graphics/TextureTile.h"

namespace tesk {

using namespace platform::gfx;
using vorn::misc::Vector;

// The layout must match the flexible vertex format below: four position floats, two colours and
// two coordinate pairs.
static_assert(sizeof(FlashlightVertex) == 40, "the flashlight's vertices are 40 bytes");

namespace {

// Pre-transformed position, diffuse and specular colours, and two texture coordinate sets, in the
// order FlashlightVertex lays them out.
constexpr uint32_t kFlashlightFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

// Null at any missing link: the texture, its frame 0 or that frame's tile 0.
const vorn::graphics::CTextureTile* FirstTile(const vorn::graphics::CAnimatedTexture* texture)
{
    const vorn::graphics::CTexture* frame = texture ? texture->GetTexture(0) : nullptr;
    return frame ? frame->GetTile(0) : nullptr;
}

// Null when the tile, its surface or the surface's device surface is missing.
const DeviceSurfacePtr* TileSurface(const vorn::graphics::CTextureTile* tile)
{
    vorn::graphics::CSurface* surface = tile ? tile->GetSurface() : nullptr;
    if (!surface) return nullptr;
    const DeviceSurfacePtr& device = surface->GetDDSurface();
    return device ? &device : nullptr;
}

}  // namespace

void RenderFlashlightEffect(vorn::graphics::CRenderer& renderer, const vorn::graphics::CAnimatedTexture* overlay,
                            const vorn::graphics::CAnimatedTexture* light, float x, float y)
{
    const vorn::graphics::CTextureTile* overlayTile = FirstTile(overlay);
    const vorn::graphics::CTextureTile* lightTile = FirstTile(light);
    const DeviceSurfacePtr* overlaySurface = TileSurface(overlayTile);
    const DeviceSurfacePtr* lightSurface = TileSurface(lightTile);
    // The light's size is used as a divisor below, so a size of zero is refused along with the
    // missing pictures.
    if (!overlaySurface || !lightSurface || lightTile->Width == 0 || lightTile->Height == 0) {
        vorn::core::GetGraphicsLog().LogFormat(
            vorn::core::CLogClient::Warning,
            L"RenderFlashlightEffect: the overlay or the light has no picture (or the light no size); nothing drawn");
        return;
    }
    const int width = overlayTile->Width, height = overlayTile->Height;
    const int lightWidth = lightTile->Width, lightHeight = lightTile->Height;
    // Overlay 800×600 and light 200×100 at (400, 300): the light's corner is (300, 250), giving
    // left -1.5, right 2.5, top -2.5 and bottom 3.5, so light coordinates 0..1 cover x 300..500
    // and y 250..350.
    const float x0 = x - float(lightWidth / 2), y0 = y - float(lightHeight / 2);
    const float left = -x0 / float(lightWidth), right = (float(width) - x0) / float(lightWidth);
    const float top = -y0 / float(lightHeight), bottom = (float(height) - y0) / float(lightHeight);

    struct Corner {
        float x, y, u, v, lu, lv;
    };
    const Corner topLeft{0, 0, 0, 0, left, top}, topRight{float(width), 0, 1, 0, right, top};
    const Corner bottomLeft{0, float(height), 0, 1, left, bottom};
    const Corner bottomRight{float(width), float(height), 1, 1, right, bottom};
    // Two triangles, top-left/top-right/bottom-left and bottom-left/top-right/bottom-right, fill
    // the rectangle.
    const Corner* order[6] = {&topLeft, &topRight, &bottomLeft, &bottomLeft, &topRight, &bottomRight};

    const vorn::misc::Matrix<float>& matrix = renderer.GetMatrix();
    const Vector<float> scale = renderer.GetScale();
    const vorn::misc::Rect<float> active = renderer.GetActiveRect();
    FlashlightVertex vertices[6];
    for (int i = 0; i < 6; ++i) {
        // The positions go through the renderer's matrix, its scale and the active rectangle's
        // offset, because the device takes them as already on screen.
        const Vector<float> p = Vector<float>(order[i]->x, order[i]->y) * matrix;
        vertices[i].x = p.X * scale.X + active.X;
        vertices[i].y = p.Y * scale.Y + active.Y;
        vertices[i].u0 = order[i]->u;
        vertices[i].v0 = order[i]->v;
        vertices[i].u1 = order[i]->lu;
        vertices[i].v1 = order[i]->lv;
    }

    vorn::graphics::CRenderStateCache& cache = renderer.GetStateCache();
    cache.SetAdditiveBlend(false);
    // Stage 0 passes the overlay's colour and alpha through unchanged.
    cache.SetTexture(0, *overlaySurface);
    cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    cache.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    cache.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    cache.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Stage 1 keeps that colour and multiplies the alpha by the light's alpha, read with the
    // second coordinate pair.
    cache.SetTexture(1, *lightSurface);
    cache.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    cache.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    cache.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    cache.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    cache.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    cache.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    cache.AddVertices(D3DPT_TRIANGLELIST, vertices, 6, kFlashlightFormat, sizeof(FlashlightVertex));

    // Stage 0 is left modulating texture with current, and stage 1 is switched off, so the light
    // and its coordinates do not carry into later draws.
    cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    cache.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    cache.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    cache.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    cache.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    cache.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    cache.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    cache.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    cache.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
}

}  // namespace tesk
