#pragma once
#include "core/Rect.h"

namespace vorn::graphics {

class CSurface;

// One rectangle of a surface placed in a picture: where it is taken from, where
// it lands and its texture coordinates. A tile holds one count of its
// surface's reference count for as long as it refers to it.
class CTextureTile {
public:
    CTextureTile() = default;
    // Source rectangle on the surface and destination corner in the picture;
    // the texture coordinates follow from the surface's size.
    CTextureTile(CSurface* surface, int sourceX, int sourceY, int width, int height, int destX, int destY);
    CTextureTile(const CTextureTile& other);
    CTextureTile& operator=(const CTextureTile& other);
    ~CTextureTile();

    CSurface* GetSurface() const { return m_Surface; }
    void SetSurface(CSurface* surface);

    misc::Rect<int> GetSourceRect() const { return misc::Rect<int>(SourceX, SourceY, Width, Height); }
    misc::Rect<int> GetDestRect() const { return misc::Rect<int>(DestX, DestY, Width, Height); }
    // u0 = source x / surface width and so on; a tile without a surface (or
    // over an empty one) gets zeros.
    void UpdateTexCoords();

    int SourceX = 0;
    int SourceY = 0;
    int Width = 0;
    int Height = 0;
    int DestX = 0;
    int DestY = 0;
    float U0 = 0;
    float V0 = 0;
    float U1 = 0;
    float V1 = 0;

private:
    CSurface* m_Surface = nullptr;
};

}  // namespace vorn::graphics
