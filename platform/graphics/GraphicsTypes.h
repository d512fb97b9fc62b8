#pragma once
// Records and constants of the graphics device, shaped like the DirectDraw 7 /
// Direct3D 7 subset the renderer uses. Only what the device implements is here.
#include <cstdint>

namespace platform::gfx {

// A rectangle with exclusive right and bottom edges.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Pixel formats as channel masks.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x00000001;
constexpr uint32_t DDPF_RGB = 0x00000040;

struct PixelFormatDesc {
    uint32_t size = sizeof(PixelFormatDesc);
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t rgbBitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
};

// Surface capabilities.
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x00000004;
constexpr uint32_t DDSCAPS_COMPLEX = 0x00000008;
constexpr uint32_t DDSCAPS_FLIP = 0x00000010;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr uint32_t DDSCAPS_TEXTURE = 0x00001000;
constexpr uint32_t DDSCAPS_3DDEVICE = 0x00002000;
constexpr uint32_t DDSCAPS_MIPMAP = 0x00400000;
constexpr uint32_t DDSCAPS2_TEXTUREMANAGE = 0x00000010;

struct SurfaceCaps {
    uint32_t caps = 0;
    uint32_t caps2 = 0;
};

// Which fields of a SurfaceDesc are meaningful.
constexpr uint32_t DDSD_CAPS = 0x00000001;
constexpr uint32_t DDSD_HEIGHT = 0x00000002;
constexpr uint32_t DDSD_WIDTH = 0x00000004;
constexpr uint32_t DDSD_PITCH = 0x00000008;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr uint32_t DDSD_LPSURFACE = 0x00000800;
constexpr uint32_t DDSD_PIXELFORMAT = 0x00001000;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x00020000;

struct SurfaceDesc {
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    int32_t pitch = 0;  // bytes from one row to the next
    uint32_t backBufferCount = 0;
    uint32_t mipMapCount = 0;  // levels from this surface down; 0 without a mip chain
    void* surface = nullptr;   // the pixels while locked
    PixelFormatDesc pixelFormat;
    SurfaceCaps caps;
};

// Lock, Blt and Flip flags.
constexpr uint32_t DDLOCK_WAIT = 0x00000001;
constexpr uint32_t DDLOCK_READONLY = 0x00000010;
constexpr uint32_t DDLOCK_WRITEONLY = 0x00000020;
// With DDLOCK_WRITEONLY: the caller writes every pixel before Unlock, so the
// surface need not hold its earlier pixels when the lock is granted.
constexpr uint32_t DDLOCK_DISCARDCONTENTS = 0x00002000;
constexpr uint32_t DDBLT_WAIT = 0x01000000;
constexpr uint32_t DDFLIP_WAIT = 0x00000001;
constexpr uint32_t DDFLIP_NOVSYNC = 0x00000008;

// Cooperative levels.
constexpr uint32_t DDSCL_FULLSCREEN = 0x00000001;
constexpr uint32_t DDSCL_NORMAL = 0x00000008;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x00000010;

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
};

struct DisplaySize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Render states and the values the device supports.
constexpr uint32_t D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
constexpr uint32_t D3DRENDERSTATE_ZENABLE = 7;
constexpr uint32_t D3DRENDERSTATE_ZWRITEENABLE = 14;
constexpr uint32_t D3DRENDERSTATE_SRCBLEND = 19;
constexpr uint32_t D3DRENDERSTATE_DESTBLEND = 20;
constexpr uint32_t D3DRENDERSTATE_CULLMODE = 22;
constexpr uint32_t D3DRENDERSTATE_DITHERENABLE = 26;
constexpr uint32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
constexpr uint32_t D3DRENDERSTATE_SPECULARENABLE = 29;
constexpr uint32_t D3DRENDERSTATE_CLIPPING = 136;
constexpr uint32_t D3DRENDERSTATE_LIGHTING = 137;

constexpr uint32_t D3DBLEND_ONE = 2;
constexpr uint32_t D3DBLEND_SRCALPHA = 5;
constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;
constexpr uint32_t D3DCULL_NONE = 1;

// Texture-stage states (the value of each type is its index in a stage record).
constexpr uint32_t D3DTSS_COLOROP = 1;
constexpr uint32_t D3DTSS_COLORARG1 = 2;
constexpr uint32_t D3DTSS_COLORARG2 = 3;
constexpr uint32_t D3DTSS_ALPHAOP = 4;
constexpr uint32_t D3DTSS_ALPHAARG1 = 5;
constexpr uint32_t D3DTSS_ALPHAARG2 = 6;
constexpr uint32_t D3DTSS_TEXCOORDINDEX = 11;
constexpr uint32_t D3DTSS_ADDRESS = 12;
constexpr uint32_t D3DTSS_ADDRESSU = 13;
constexpr uint32_t D3DTSS_ADDRESSV = 14;
constexpr uint32_t D3DTSS_MAGFILTER = 16;
constexpr uint32_t D3DTSS_MINFILTER = 17;
constexpr uint32_t D3DTSS_MIPFILTER = 18;
constexpr uint32_t kTextureStageStateCount = 25;

constexpr uint32_t D3DTOP_DISABLE = 1;
constexpr uint32_t D3DTOP_SELECTARG1 = 2;
constexpr uint32_t D3DTOP_MODULATE = 4;

constexpr uint32_t D3DTA_DIFFUSE = 0;
constexpr uint32_t D3DTA_CURRENT = 1;
constexpr uint32_t D3DTA_TEXTURE = 2;

constexpr uint32_t D3DTADDRESS_CLAMP = 3;

constexpr uint32_t D3DTFG_POINT = 1;
constexpr uint32_t D3DTFG_LINEAR = 2;
constexpr uint32_t D3DTFN_POINT = 1;
constexpr uint32_t D3DTFN_LINEAR = 2;
constexpr uint32_t D3DTFP_NONE = 1;
constexpr uint32_t D3DTFP_POINT = 2;
constexpr uint32_t D3DTFP_LINEAR = 3;

// The device has two texture stages.
constexpr uint32_t kTextureStageCount = 2;

// Primitive types.
constexpr uint32_t D3DPT_POINTLIST = 1;
constexpr uint32_t D3DPT_LINELIST = 2;
constexpr uint32_t D3DPT_LINESTRIP = 3;
constexpr uint32_t D3DPT_TRIANGLELIST = 4;
constexpr uint32_t D3DPT_TRIANGLESTRIP = 5;
constexpr uint32_t D3DPT_TRIANGLEFAN = 6;

constexpr uint32_t D3DDP_WAIT = 0x00000001;

// Vertex formats: pre-transformed positions, colours and up to two
// coordinate pairs, in this order in memory.
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_SPECULAR = 0x080;
constexpr uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t D3DFVF_TEX1 = 0x100;
constexpr uint32_t D3DFVF_TEX2 = 0x200;

constexpr uint32_t D3DCLEAR_TARGET = 0x00000001;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x00000002;
constexpr uint32_t D3DCLEAR_STENCIL = 0x00000004;

// Texture filtering capabilities.
constexpr uint32_t D3DPTFILTERCAPS_NEAREST = 0x00000001;
constexpr uint32_t D3DPTFILTERCAPS_LINEAR = 0x00000002;
constexpr uint32_t D3DPTFILTERCAPS_MIPNEAREST = 0x00000004;
constexpr uint32_t D3DPTFILTERCAPS_MIPLINEAR = 0x00000008;
constexpr uint32_t D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x00000010;
constexpr uint32_t D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x00000020;

struct DeviceCaps {
    uint32_t triTextureFilterCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureStages = 0;
};

}  // namespace platform::gfx
