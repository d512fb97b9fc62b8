/*
 * Handles a texture's tiles: tile access with bounds checks, managing the pixel copies of the
 * tiles' surfaces, and mapping a picture coordinate to a word in a surface's pixel copy. Several
 * tiles can share one surface, so loading and committing go through a list without duplicates and
 * reach each surface once.
 */
#include "graphics/Texture.h"

#include <algorithm>

#include "graphics/Surface.h"

namespace vorn::graphics {

namespace {

// The distinct surfaces of the tiles, in tile order.
std::vector<CSurface*> DistinctSurfaces(const CTexture::TilesT& tiles)
{
    // A linear search per tile keeps the surfaces in the order they first appear and skips tiles
    // without a surface.
    std::vector<CSurface*> surfaces;
    for (const CTextureTile& tile : tiles) {
        CSurface* surface = tile.GetSurface();
        if (surface && std::find(surfaces.begin(), surfaces.end(), surface) == surfaces.end())
            surfaces.push_back(surface);
    }
    return surfaces;
}

}  // namespace

const CTextureTile* CTexture::GetTile(int index) const
{
    return index >= 0 && size_t(index) < m_Tiles.size() ? &m_Tiles[size_t(index)] : nullptr;
}

CTextureTile* CTexture::GetTile(int index)
{
    return index >= 0 && size_t(index) < m_Tiles.size() ? &m_Tiles[size_t(index)] : nullptr;
}

CSurface* CTexture::GetTileSurface(int index) const
{
    const CTextureTile* tile = GetTile(index);
    return tile ? tile->GetSurface() : nullptr;
}

void CTexture::CreateBuffer()
{
    // Checking for an existing copy keeps a surface shared by several tiles from being given a
    // pixel copy twice.
    for (CTextureTile& tile : m_Tiles)
        if (tile.GetSurface() && !tile.GetSurface()->GetBuffer()) tile.GetSurface()->CreateBuffer();
}

void CTexture::DropBuffer()
{
    for (CTextureTile& tile : m_Tiles)
        if (tile.GetSurface()) tile.GetSurface()->DropBuffer();
}

void CTexture::LoadBuffer()
{
    for (CSurface* surface : DistinctSurfaces(m_Tiles)) surface->LoadBuffer();
}

void CTexture::CommitBits()
{
    for (CSurface* surface : DistinctSurfaces(m_Tiles)) surface->CommitBits();
}

bool CTexture::RectSurfaceIsBuffer(int index) const
{
    const CSurface* surface = GetTileSurface(index);
    return surface && surface->GetBuffer();
}

uint32_t CTexture::Pixel(int x, int y) const
{
    const uint32_t* pixel = FindPixel(x, y);
    return pixel ? *pixel : 0;
}

uint32_t* CTexture::FindPixel(int x, int y) const
{
    for (const CTextureTile& tile : m_Tiles) {
        // The first tile containing the point decides. A later tile covering the same point is
        // never consulted, even when this one's surface has no pixel copy.
        if (!tile.GetDestRect().IsContains(x, y)) continue;
        const CSurface* surface = tile.GetSurface();
        uint32_t* pixels = surface ? surface->GetBuffer() : nullptr;
        if (!pixels) return nullptr;
        // Maps the picture point into the surface. For example, a tile with SourceX 64 and DestX 0
        // sends x 10 to column 74.
        const int row = tile.SourceY + (y - tile.DestY);
        const int column = tile.SourceX + (x - tile.DestX);
        // A tile reaching past its surface has no pixel there.
        if (row < 0 || column < 0 || row >= surface->GetHeight() || column >= surface->GetWidth()) return nullptr;
        // Rows have no padding, so the offset is row times surface width. The size_t arithmetic
        // keeps the product from overflowing int.
        return pixels + size_t(row) * size_t(surface->GetWidth()) + size_t(column);
    }
    return nullptr;
}

void CTexture::UpdateTexCoords()
{
    for (CTextureTile& tile : m_Tiles) tile.UpdateTexCoords();
}

}  // namespace vorn::graphics
