#pragma once
#include <cstdint>
#include <vector>

#include "core/Rect.h"
#include "graphics/TextureTile.h"

namespace vorn::graphics {

class CSurface;

// One picture assembled from surface tiles: a picture larger than a surface,
// or one cut out of a shared surface. A value: copies copy the tiles, and
// with them the surface references.
class CTexture {
public:
    using TilesT = std::vector<CTextureTile>;

    CTexture() = default;

    // The picture's bounding rectangle.
    const misc::Rect<int>& GetRect() const { return m_Rect; }
    void SetRect(const misc::Rect<int>& rect) { m_Rect = rect; }
    int GetWidth() const { return m_Rect.Width; }
    int GetHeight() const { return m_Rect.Height; }

    unsigned EnumTiles() const { return static_cast<unsigned>(m_Tiles.size()); }
    // Null when the index is not below the tile count.
    const CTextureTile* GetTile(int index) const;
    CTextureTile* GetTile(int index);
    CSurface* GetTileSurface(int index) const;
    const TilesT& GetTiles() const { return m_Tiles; }
    TilesT& GetTiles() { return m_Tiles; }
    void AddTile(const CTextureTile& tile) { m_Tiles.push_back(tile); }

    // Pixel copies of the tiles' surfaces: made where missing, dropped, read
    // back from the device or written to it (once per distinct surface).
    void CreateBuffer();
    void DropBuffer();
    void LoadBuffer();
    void CommitBits();
    // Whether the surface of the tile at that index has a pixel copy; false
    // for an index out of range.
    bool RectSurfaceIsBuffer(int index) const;

    // The 0xAARRGGBB picture pixel at (x, y) from the first tile covering it;
    // 0 when no tile covers it or that tile's surface has no pixel copy.
    uint32_t Pixel(int x, int y) const;
    // The address of that pixel in the surface's pixel copy, or null.
    uint32_t* FindPixel(int x, int y) const;

    // Recomputes every tile's texture coordinates from its rectangle and its
    // surface's size.
    void UpdateTexCoords();

private:
    TilesT m_Tiles;
    misc::Rect<int> m_Rect;
};

}  // namespace vorn::graphics
