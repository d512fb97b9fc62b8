/*
 * Keeps each tile's reference on its surface counted through construction, copying, assignment and
 * destruction. It also derives the tile's normalised texture coordinates from its source rectangle
 * and the surface size.
 */
#include "graphics/TextureTile.h"

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "graphics/Surface.h"

namespace vorn::graphics {

namespace {

void Acquire(CSurface* surface)
{
    if (surface) surface->AddRef();
}

// Surfaces belong to the resource manager: once the application or its manager
// is gone (tiles destroyed at process exit), they may be gone too.
void Release(CSurface* surface)
{
    if (!surface) return;
    core::CApplicationBase* app = core::GetApplication();
    // The count is only lowered, never acted on; the tile never frees the surface itself.
    if (app && app->GetResourceManager()) surface->Release();
}

}  // namespace

CTextureTile::CTextureTile(CSurface* surface, int sourceX, int sourceY, int width, int height, int destX, int destY)
    : SourceX(sourceX), SourceY(sourceY), Width(width), Height(height), DestX(destX), DestY(destY), m_Surface(surface)
{
    Acquire(m_Surface);
    // The coordinates reflect the surface size at construction. SetSurface does not recompute
    // them, so UpdateTexCoords must follow any change of surface or size.
    UpdateTexCoords();
}

CTextureTile::CTextureTile(const CTextureTile& other)
    : SourceX(other.SourceX),
      SourceY(other.SourceY),
      Width(other.Width),
      Height(other.Height),
      DestX(other.DestX),
      DestY(other.DestY),
      U0(other.U0),
      V0(other.V0),
      U1(other.U1),
      V1(other.V1),
      m_Surface(other.m_Surface)
{
    // Copies the texture coordinates as they are instead of recomputing them.
    Acquire(m_Surface);
}

CTextureTile& CTextureTile::operator=(const CTextureTile& other)
{
    if (this == &other) return *this;
    // SetSurface adjusts both reference counts; the remaining fields are plain copies.
    SetSurface(other.m_Surface);
    SourceX = other.SourceX;
    SourceY = other.SourceY;
    Width = other.Width;
    Height = other.Height;
    DestX = other.DestX;
    DestY = other.DestY;
    U0 = other.U0;
    V0 = other.V0;
    U1 = other.U1;
    V1 = other.V1;
    return *this;
}

CTextureTile::~CTextureTile()
{
    Release(m_Surface);
}

void CTextureTile::SetSurface(CSurface* surface)
{
    // Acquire first: the old and the new surface may be the same.
    Acquire(surface);
    Release(m_Surface);
    m_Surface = surface;
}

void CTextureTile::UpdateTexCoords()
{
    const int w = m_Surface ? m_Surface->GetWidth() : 0;
    const int h = m_Surface ? m_Surface->GetHeight() : 0;
    // No surface, or one with no area, gives all-zero coordinates and avoids dividing by zero.
    if (w <= 0 || h <= 0) {
        U0 = V0 = U1 = V1 = 0;
        return;
    }
    // Example: a surface 256 wide with SourceX 64 and Width 128 gives U0 0.25 and U1 0.75.
    U0 = float(SourceX) / float(w);
    V0 = float(SourceY) / float(h);
    U1 = float(SourceX + Width) / float(w);
    V1 = float(SourceY + Height) / float(h);
}

}  // namespace vorn::graphics
