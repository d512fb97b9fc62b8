/*
 * Tests the software graphics device through its public calls. The calls covered are display-mode
 * listing, cooperative levels, primary, flip-chain, mip-chain and plain surfaces, locking, the 3D
 * device's scene rules, device loss and restore, PNG reading and writing, and the SDL presenter.
 * Most tests build a SoftwareDevice over a list of display sizes and drive it in the order a game
 * would: set the cooperative level, optionally set a mode, create surfaces, create a 3D device on
 * a drawing target, draw, then show the frame. A MemoryPresenter stands in for the window and
 * records each frame shown. The last tests fork child processes and list their threads under an
 * Xvfb server to see which processors the SDL renderer's threads are allowed.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/MemoryPresenter.h"
#include "platform/graphics/PngFile.h"
#include "platform/graphics/SdlPresenter.h"
#include "platform/graphics/SoftwareSurface.h"
#include "platform/system/Threads.h"
#include "tests/platform/graphics/GraphicsTestScene.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

using namespace platform::gfx;
using namespace vorn::test;

namespace {

// Builds the description of a primary surface. With flipChain it also asks for exactly one back
// buffer and the flip, complex and 3D-device caps, which is what the full-screen test needs before
// GetAttachedSurface can return a back buffer.
SurfaceDesc PrimaryDesc(bool flipChain)
{
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS;
    desc.caps.caps = DDSCAPS_PRIMARYSURFACE;
    if (flipChain) {
        desc.flags |= DDSD_BACKBUFFERCOUNT;
        desc.backBufferCount = 1;
        desc.caps.caps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    }
    return desc;
}

// Caps passed to GetAttachedSurface to step from one mip level to the next smaller one.
const SurfaceCaps kMipCaps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0};
// Caps passed to GetAttachedSurface to fetch the back buffer of a flip chain.
const SurfaceCaps kBackBufferCaps{DDSCAPS_BACKBUFFER, 0};

}  // namespace

// Known codes map to their own names, and any other code is written as "Unknown error" with eight
// hex digits; Failed and Succeeded only look at the code.
TEST(GraphicsDevice, ResultNames)
{
    EXPECT_EQ(ResultName(DD_OK), "DD_OK");
    EXPECT_EQ(ResultName(DDERR_WRONGMODE), "DDERR_WRONGMODE");
    EXPECT_EQ(ResultName(DDERR_UNSUPPORTEDMODE), "DDERR_UNSUPPORTEDMODE");
    EXPECT_EQ(ResultName(DDERR_NOTFOUND), "DDERR_NOTFOUND");
    EXPECT_EQ(ResultName(DDERR_SURFACELOST), "DDERR_SURFACELOST");
    EXPECT_EQ(ResultName(D3DERR_SCENE_NOT_IN_SCENE), "D3DERR_SCENE_NOT_IN_SCENE");
    EXPECT_EQ(ResultName(Result(0x80001234u)), "Unknown error 0x80001234");
    EXPECT_TRUE(Failed(DDERR_WRONGMODE));
    EXPECT_TRUE(Succeeded(DD_OK));
}

// Each size given to the device is listed twice, first at 16 then at 32 bits, keeping the order of
// the list passed in, so two sizes give four modes.
TEST(GraphicsDevice, EachDisplaySizeIsOfferedAtSixteenAndThirtyTwoBits)
{
    SoftwareDevice device({{1024, 768}, {640, 480}});
    std::vector<DisplayMode> modes;
    EXPECT_EQ(device.EnumDisplayModes([&](const DisplayMode& mode) {
        modes.push_back(mode);
        return true;
    }),
              DD_OK);
    ASSERT_EQ(modes.size(), 4u);
    const uint32_t expected[4][3] = {{1024, 768, 16}, {1024, 768, 32}, {640, 480, 16}, {640, 480, 32}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(modes[i].width, expected[i][0]);
        EXPECT_EQ(modes[i].height, expected[i][1]);
        EXPECT_EQ(modes[i].bitsPerPixel, expected[i][2]);
    }
    int calls = 0;
    // The callback returns true on its first call and false on its second; a false return ends the
    // listing, so it is called exactly twice.
    device.EnumDisplayModes([&](const DisplayMode&) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}

// In windowed mode the primary has no pixels of its own: a Blt to it shows the source surface
// through the presenter at the source's own size.
TEST(GraphicsDevice, WindowedBackSurfaceIsBlittedToTheWindow)
{
    MemoryPresenter window;
    SoftwareDevice device({});
    DeviceSurfacePtr primary, back;
    // No surface can be made before a cooperative level is set.
    EXPECT_EQ(device.CreateSurface(PrimaryDesc(false), primary), DDERR_NOCOOPERATIVELEVELSET);
    ASSERT_EQ(device.SetCooperativeLevel(&window, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(device.CreateSurface(PrimaryDesc(false), primary), DD_OK);
    DeviceSurfacePtr second;
    // Only one primary may exist at a time.
    EXPECT_EQ(device.CreateSurface(PrimaryDesc(false), second), DDERR_PRIMARYSURFACEALREADYEXISTS);
    ASSERT_EQ(device.CreateSurface(PlainDesc(32, 24), back), DD_OK);
    Device3DPtr d3d;
    ASSERT_EQ(device.CreateDevice3D(back, d3d), DD_OK);
    // The primary cannot be drawn on by a 3D device; making a second device on the back surface
    // succeeds and replaces the first in d3d.
    EXPECT_EQ(device.CreateDevice3D(primary, d3d), DDERR_INVALIDPARAMS);
    ASSERT_EQ(device.CreateDevice3D(back, d3d), DD_OK);
    ASSERT_EQ(d3d->BeginScene(), DD_OK);
    const Rect rect{8, 4, 16, 12};
    // Clears the whole target to black, then the rectangle from (8,4) to (16,12), whose right and
    // bottom edges are exclusive, as the pixel checks below show.
    ASSERT_EQ(d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0), DD_OK);
    ASSERT_EQ(d3d->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF123456, 0, 0), DD_OK);
    ASSERT_EQ(d3d->EndScene(), DD_OK);
    SurfaceDesc locked;
    // Locking the drawn surface for reading after EndScene must succeed, so the scene leaves no
    // lock behind.
    ASSERT_EQ(back->Lock(locked, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
    ASSERT_EQ(back->Unlock(), DD_OK);

    // The destination is where the window is on the screen: only its size counts.
    const Rect screen{100, 50, 132, 74};
    ASSERT_EQ(primary->Blt(&screen, back.get(), nullptr, DDBLT_WAIT), DD_OK);
    ASSERT_EQ(window.PresentCount(), 1u);
    const Image frame = window.LastFrame();
    ASSERT_EQ(frame.width, 32u);
    ASSERT_EQ(frame.height, 24u);
    // Pixels on both sides of each rectangle edge: column 7 is outside and 8 inside, column 15 and
    // row 11 inside, column 16 outside.
    EXPECT_EQ(frame.At(7, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(frame.At(8, 4) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(frame.At(15, 11) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(frame.At(16, 11) & 0xFFFFFF, 0u);
    // 33 pixels is one more than the 32-pixel source, so the rectangle is refused whether given as
    // destination or source.
    const Rect tooBig{0, 0, 33, 24};
    EXPECT_EQ(primary->Blt(&tooBig, back.get(), nullptr, DDBLT_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(primary->Blt(nullptr, back.get(), &tooBig, DDBLT_WAIT), DDERR_INVALIDRECT);
    // A windowed primary made without a back buffer is no flip chain.
    EXPECT_EQ(primary->Flip(DDFLIP_WAIT), DDERR_NOTFLIPPABLE);

    // Released, the primary can be made again; headless there is no window.
    primary.reset();
    // A null window is accepted at the normal level; blits then succeed but reach no presenter, so
    // the count stays at 1.
    ASSERT_EQ(device.SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(device.CreateSurface(PrimaryDesc(false), primary), DD_OK);
    EXPECT_EQ(primary->Blt(nullptr, back.get(), nullptr, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(window.PresentCount(), 1u);
}

// Full screen needs the exclusive level, a window and a mode chosen from the offered list before
// the flip chain can be made.
TEST(GraphicsDevice, FullScreenFlipsAThirtyTwoBitChain)
{
    MemoryPresenter window;
    SoftwareDevice device({{640, 480}, {320, 200}});
    // Exclusive mode without a window gives DDERR_NOHWND, and full screen without exclusive is
    // refused as bad parameters.
    EXPECT_EQ(device.SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_NOHWND);
    EXPECT_EQ(device.SetCooperativeLevel(&window, DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    // A mode cannot be set before the exclusive level, and at that level the primary still cannot
    // be made until a mode is set.
    EXPECT_EQ(device.SetDisplayMode(320, 200, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(device.SetCooperativeLevel(&window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    DeviceSurfacePtr primary;
    EXPECT_EQ(device.CreateSurface(PrimaryDesc(true), primary), DDERR_NOEXCLUSIVEMODE);
    // 800x600 is not among the sizes given, and 24 bits is not one of the two depths offered.
    EXPECT_EQ(device.SetDisplayMode(800, 600, 32, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(device.SetDisplayMode(320, 200, 24, 0, 0), DDERR_INVALIDMODE);
    ASSERT_EQ(device.SetDisplayMode(320, 200, 16, 0, 0), DD_OK);
    EXPECT_TRUE(window.IsFullscreen());
    ASSERT_EQ(device.CreateSurface(PrimaryDesc(true), primary), DD_OK);
    DeviceSurfacePtr back;
    // The back buffer is reached only through the primary; the back buffer itself has no further
    // back buffer.
    ASSERT_EQ(primary->GetAttachedSurface(kBackBufferCaps, back), DD_OK);
    SurfaceDesc desc;
    ASSERT_EQ(back->GetSurfaceDesc(desc), DD_OK);
    EXPECT_EQ(desc.width, 320u);
    EXPECT_EQ(desc.height, 200u);
    EXPECT_EQ(desc.pixelFormat.rgbBitCount, 32u);  // a 16-bit mode still draws in 32 bits
    DeviceSurfacePtr none;
    EXPECT_EQ(back->GetAttachedSurface(kBackBufferCaps, none), DDERR_NOTFOUND);

    Device3DPtr d3d;
    ASSERT_EQ(device.CreateDevice3D(back, d3d), DD_OK);
    ASSERT_EQ(d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 0, 0), DD_OK);
    // Flipping shows the drawn back buffer; (319,199) is the last pixel of the 320x200 mode.
    ASSERT_EQ(primary->Flip(DDFLIP_WAIT | DDFLIP_NOVSYNC), DD_OK);
    ASSERT_EQ(window.PresentCount(), 1u);
    EXPECT_EQ(window.LastFrame().At(319, 199), 0xFF00FF00u);
    // The shown frame is now the front buffer; the back buffer holds the older one.
    Image front, older;
    ASSERT_EQ(CaptureSurface(*primary, front), DD_OK);
    ASSERT_EQ(CaptureSurface(*back, older), DD_OK);
    EXPECT_EQ(front.At(5, 5), 0xFF00FF00u);
    // The back buffer now holds the never-drawn front buffer, which reads as opaque black.
    EXPECT_EQ(older.At(5, 5), 0xFF000000u);

    primary.reset();
    // Dropping to the normal level after releasing the primary takes the presenter out of full
    // screen.
    ASSERT_EQ(device.SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    EXPECT_FALSE(window.IsFullscreen());
}

// A request for 4 levels of 64x64 yields 64, 32, 16 and 8; each level reports how many levels
// remain from itself down, so 4, 3, 2, 1, and only the last has no smaller level attached.
TEST(GraphicsDevice, MipChainsHalveEachLevel)
{
    SoftwareDevice device({});
    DeviceSurfacePtr texture;
    ASSERT_EQ(device.CreateSurface(TextureDesc(64, 64, SurfaceFormat::A8R8G8B8, 4), texture), DD_OK);
    DeviceSurfacePtr level = texture;
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(level);
        SurfaceDesc desc;
        ASSERT_EQ(level->GetSurfaceDesc(desc), DD_OK);
        EXPECT_EQ(desc.width, 64u >> i);
        EXPECT_EQ(desc.height, 64u >> i);
        EXPECT_EQ(desc.mipMapCount, 4u - i);
        DeviceSurfacePtr next;
        const Result result = level->GetAttachedSurface(kMipCaps, next);
        EXPECT_EQ(result, i < 3 ? DD_OK : DDERR_NOTFOUND);
        level = next;
    }
    DeviceSurfacePtr plain, next;
    // A texture asked for without a level count is a single surface with a count of 0 and nothing
    // attached.
    ASSERT_EQ(device.CreateSurface(TextureDesc(64, 32, SurfaceFormat::R5G6B5), plain), DD_OK);
    SurfaceDesc desc;
    ASSERT_EQ(plain->GetSurfaceDesc(desc), DD_OK);
    EXPECT_EQ(desc.mipMapCount, 0u);
    EXPECT_EQ(plain->GetAttachedSurface(kMipCaps, next), DDERR_NOTFOUND);

    // Expected results: 48x24 halves four times to 6x3; 20x20 would reach 5x5 then an odd size;
    // 4x4 reaches 1x1 after three levels; a count of 0 or of 17 is refused.
    struct Case {
        uint32_t width, height, levels;
        Result result;
    } cases[] = {{32, 32, 4, DD_OK},
                 {48, 24, 4, DD_OK},
                 {64, 64, 1, DD_OK},
                 {20, 20, 4, DDERR_INVALIDPARAMS},
                 {4, 4, 4, DDERR_INVALIDPARAMS},
                 {64, 64, 0, DDERR_INVALIDPARAMS},
                 {64, 64, 17, DDERR_INVALIDPARAMS}};
    for (const Case& c : cases) {
        SurfaceDesc request = TextureDesc(c.width, c.height, SurfaceFormat::A8R8G8B8, 1);
        request.mipMapCount = c.levels;
        DeviceSurfacePtr made;
        EXPECT_EQ(device.CreateSurface(request, made), c.result) << c.width << "x" << c.height << " " << c.levels;
    }
    // A mip chain asked for without the complex cap is refused.
    SurfaceDesc noComplex = TextureDesc(64, 64, SurfaceFormat::A8R8G8B8, 4);
    noComplex.caps.caps &= ~DDSCAPS_COMPLEX;
    EXPECT_EQ(device.CreateSurface(noComplex, next), DDERR_INVALIDPARAMS);
}

TEST(GraphicsDevice, SurfaceCreationChecksItsDescription)
{
    SoftwareDevice device({});
    DeviceSurfacePtr surface;
    // Each bad description is refused with its own code, and the output pointer is left empty.
    SurfaceDesc badFormat = TextureDesc(8, 8, SurfaceFormat::A8R8G8B8);
    badFormat.pixelFormat.rgbBitCount = 24;
    EXPECT_EQ(device.CreateSurface(badFormat, surface), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(device.CreateSurface(TextureDesc(0, 8, SurfaceFormat::A8R8G8B8), surface), DDERR_INVALIDPARAMS);
    // 16385 is one past the largest width the device accepts in this test.
    EXPECT_EQ(device.CreateSurface(TextureDesc(16385, 8, SurfaceFormat::A8R8G8B8), surface), DDERR_INVALIDPARAMS);
    SurfaceDesc noCaps = PlainDesc(8, 8);
    noCaps.flags &= ~DDSD_CAPS;
    EXPECT_EQ(device.CreateSurface(noCaps, surface), DDERR_INVALIDPARAMS);
    // A plain surface, used as a drawing target, is refused in a 16-bit format.
    SurfaceDesc sixteenBitTarget = PlainDesc(8, 8);
    sixteenBitTarget.flags |= DDSD_PIXELFORMAT;
    sixteenBitTarget.pixelFormat = FormatDesc(SurfaceFormat::R5G6B5);
    EXPECT_EQ(device.CreateSurface(sixteenBitTarget, surface), DDERR_INVALIDPIXELFORMAT);
    // Flags naming caps that are all zero ask for no kind of surface.
    SurfaceDesc nothing;
    nothing.flags = DDSD_CAPS;
    EXPECT_EQ(device.CreateSurface(nothing, surface), DDERR_INVALIDCAPS);

    DeviceSurfacePtr texture;
    ASSERT_EQ(device.CreateSurface(TextureDesc(8, 8, SurfaceFormat::A8R8G8B8), texture), DD_OK);
    Device3DPtr d3d;
    // A texture cannot be a 3D target, and neither can a surface from another device.
    EXPECT_EQ(device.CreateDevice3D(texture, d3d), DDERR_INVALIDPARAMS);
    SoftwareDevice other({});
    DeviceSurfacePtr foreign;
    ASSERT_EQ(other.CreateSurface(PlainDesc(8, 8), foreign), DD_OK);
    EXPECT_EQ(device.CreateDevice3D(foreign, d3d), DDERR_INVALIDPARAMS);
}

// Each 16-bit format reports its channel masks and a pitch that is a multiple of 16 bytes and at
// least 10 (5 pixels of 2 bytes), and holds its bytes unchanged from a writing lock to a reading
// one.
TEST(GraphicsDevice, SixteenBitSurfacesKeepWhatIsWritten)
{
    SoftwareDevice device({});
    const SurfaceFormat formats[] = {SurfaceFormat::R5G6B5, SurfaceFormat::A1R5G5B5, SurfaceFormat::A4R4G4B4};
    const uint32_t masks[][4] = {
        {0xF800, 0x07E0, 0x001F, 0}, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x0F00, 0x00F0, 0x000F, 0xF000}};
    for (int f = 0; f < 3; ++f) {
        DeviceSurfacePtr surface;
        ASSERT_EQ(device.CreateSurface(TextureDesc(5, 3, formats[f]), surface), DD_OK);
        SurfaceDesc desc;
        ASSERT_EQ(surface->Lock(desc, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
        EXPECT_EQ(desc.pixelFormat.rgbBitCount, 16u);
        EXPECT_EQ(desc.pixelFormat.redMask, masks[f][0]);
        EXPECT_EQ(desc.pixelFormat.greenMask, masks[f][1]);
        EXPECT_EQ(desc.pixelFormat.blueMask, masks[f][2]);
        EXPECT_EQ(desc.pixelFormat.alphaMask, masks[f][3]);
        EXPECT_EQ(desc.pitch % 16, 0);
        EXPECT_GE(desc.pitch, 10);
        SurfaceDesc again;
        // A second lock of a surface already locked is refused as busy, not waited for.
        EXPECT_EQ(surface->Lock(again, DDLOCK_WAIT), DDERR_SURFACEBUSY);
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 5; ++x) {
                // The value is 0x1357 times the pixel's place counted from 1, cut to 16 bits, so
                // every pixel of the 15 holds a different value.
                const uint16_t value = uint16_t(0x1357 * (y * 5 + x + 1));
                std::memcpy(static_cast<uint8_t*>(desc.surface) + desc.pitch * y + 2 * x, &value, 2);
            }
        }
        ASSERT_EQ(surface->Unlock(), DD_OK);
        // Unlocking twice gives DDERR_NOTLOCKED.
        EXPECT_EQ(surface->Unlock(), DDERR_NOTLOCKED);
        ASSERT_EQ(surface->Lock(desc, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 5; ++x) {
                uint16_t value;
                std::memcpy(&value, static_cast<const uint8_t*>(desc.surface) + desc.pitch * y + 2 * x, 2);
                EXPECT_EQ(value, uint16_t(0x1357 * (y * 5 + x + 1)));
            }
        }
        ASSERT_EQ(surface->Unlock(), DD_OK);
    }
    // What is sampled: channels widened, alpha of one bit 0 or 255.
    uint32_t widened[3];
    const uint16_t raw[3] = {0xF81F, 0x801F, 0x4321};
    // For R5G6B5, 0xF81F has red and blue at their maximum and green at zero, giving opaque
    // magenta; the A1R5G5B5 value has its alpha bit set and only blue, giving full alpha; in
    // A4R4G4B4 each 4-bit channel is repeated to fill a byte, so 0x4321 gives 0x44332211.
    ExpandRow(SurfaceFormat::R5G6B5, &raw[0], &widened[0], 1);
    ExpandRow(SurfaceFormat::A1R5G5B5, &raw[1], &widened[1], 1);
    ExpandRow(SurfaceFormat::A4R4G4B4, &raw[2], &widened[2], 1);
    EXPECT_EQ(widened[0], 0xFFFF00FFu);
    EXPECT_EQ(widened[1], 0xFF0000FFu);
    EXPECT_EQ(widened[2], 0x44332211u);
}

// Runs once for each of the two loss codes; TestCooperativeLevel reports whichever code the device
// was lost with.
TEST(GraphicsDevice, LossFailsTheSceneAndCreationUntilRestored)
{
    for (const Result code : {DDERR_NOEXCLUSIVEMODE, DDERR_WRONGMODE}) {
        SoftwareDevice device({});
        ASSERT_EQ(device.SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        DeviceSurfacePtr back, texture, fresh;
        ASSERT_EQ(device.CreateSurface(PlainDesc(16, 16), back), DD_OK);
        ASSERT_EQ(device.CreateSurface(TextureDesc(8, 8, SurfaceFormat::A8R8G8B8), texture), DD_OK);
        Device3DPtr d3d;
        ASSERT_EQ(device.CreateDevice3D(back, d3d), DD_OK);
        EXPECT_EQ(device.TestCooperativeLevel(), DD_OK);

        device.LoseDevice(code);
        EXPECT_EQ(device.TestCooperativeLevel(), code);
        // While lost, scenes fail with surface lost, creation of any kind with
        // DDERR_UNSUPPORTEDMODE, and old surfaces refuse to lock.
        EXPECT_EQ(d3d->BeginScene(), DDERR_SURFACELOST);
        EXPECT_EQ(device.CreateSurface(TextureDesc(8, 8, SurfaceFormat::A8R8G8B8), fresh), DDERR_UNSUPPORTEDMODE);
        EXPECT_EQ(device.CreateSurface(PlainDesc(16, 16), fresh), DDERR_UNSUPPORTEDMODE);
        SurfaceDesc desc;
        EXPECT_EQ(texture->Lock(desc, DDLOCK_WAIT), DDERR_SURFACELOST);
        EXPECT_EQ(texture->IsLost(), DDERR_SURFACELOST);

        // Restoring lets new surfaces be made but revives nothing made before, so the old target
        // and its 3D device must both be made again.
        device.RestoreDevice();
        EXPECT_EQ(device.TestCooperativeLevel(), DD_OK);
        ASSERT_EQ(device.CreateSurface(TextureDesc(8, 8, SurfaceFormat::A8R8G8B8), fresh), DD_OK);
        EXPECT_EQ(fresh->IsLost(), DD_OK);
        EXPECT_EQ(texture->IsLost(), DDERR_SURFACELOST);  // made before the loss: stays lost
        EXPECT_EQ(d3d->BeginScene(), DDERR_SURFACELOST);  // its target too
        EXPECT_EQ(device.CreateDevice3D(back, d3d), DDERR_SURFACELOST);
        ASSERT_EQ(device.CreateSurface(PlainDesc(16, 16), back), DD_OK);
        ASSERT_EQ(device.CreateDevice3D(back, d3d), DD_OK);
        EXPECT_EQ(d3d->BeginScene(), DD_OK);
    }
}

// TestScene arrives already inside a scene, so BeginScene reports it is in one.
TEST(GraphicsDevice, DeviceRefusesWhatItCannotDo)
{
    TestScene scene(16, 16);
    Device3D& d3d = *scene.d3d;
    EXPECT_EQ(d3d.BeginScene(), D3DERR_SCENE_IN_SCENE);
    // Each of these states is refused either because it is an unsupported value of a known state
    // or, for 200, an unknown state.
    const std::pair<uint32_t, uint32_t> refused[] = {{D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
                                                     {D3DRENDERSTATE_DESTBLEND, 1},
                                                     {D3DRENDERSTATE_ZENABLE, 1},
                                                     {D3DRENDERSTATE_CULLMODE, 2},
                                                     {D3DRENDERSTATE_LIGHTING, 1},
                                                     {D3DRENDERSTATE_ALPHABLENDENABLE, 2},
                                                     {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
                                                     {200, 0}};
    for (const auto& [state, value] : refused) EXPECT_EQ(d3d.SetRenderState(state, value), DDERR_UNSUPPORTED) << state;
    // These states are accepted only with the off or no-cull settings listed.
    const uint32_t accepted[][2] = {
        {D3DRENDERSTATE_LIGHTING, 0},     {D3DRENDERSTATE_SPECULARENABLE, 0},      {D3DRENDERSTATE_ZWRITEENABLE, 0},
        {D3DRENDERSTATE_ZENABLE, 0},      {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}, {D3DRENDERSTATE_CLIPPING, 0},
        {D3DRENDERSTATE_DITHERENABLE, 0}, {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0}};
    for (const auto& pair : accepted) EXPECT_EQ(d3d.SetRenderState(pair[0], pair[1]), DD_OK) << pair[0];
    // Stage 2 is past the two stages GetCaps reports below, so it is a bad parameter rather than
    // an unsupported one.
    EXPECT_EQ(d3d.SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d3d.SetTextureStageState(0, D3DTSS_COLOROP, 3), DDERR_UNSUPPORTED);
    EXPECT_EQ(d3d.SetTextureStageState(0, D3DTSS_COLORARG1, 0x12), DDERR_UNSUPPORTED);
    EXPECT_EQ(d3d.SetTextureStageState(0, D3DTSS_ADDRESSU, 1), DDERR_UNSUPPORTED);
    EXPECT_EQ(d3d.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 2), DDERR_UNSUPPORTED);
    EXPECT_EQ(d3d.SetTextureStageState(0, 15, 0), DDERR_UNSUPPORTED);
    // The drawing target cannot be bound as a texture, and a clear that asks for a depth buffer is
    // refused.
    EXPECT_EQ(d3d.SetTexture(0, scene.target), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d3d.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0), DDERR_INVALIDPARAMS);

    std::vector<TestVertex> quad;
    AddQuad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    // Fans are refused; lists with a null vertex pointer or with either of the two other vertex
    // format codes are refused as bad parameters.
    EXPECT_EQ(d3d.DrawPrimitive(D3DPT_TRIANGLEFAN, kTestVertexFormat, quad.data(), 6, 0), DDERR_UNSUPPORTED);
    EXPECT_EQ(d3d.DrawPrimitive(D3DPT_TRIANGLELIST, 0x1C2, quad.data(), 6, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d3d.DrawPrimitive(D3DPT_TRIANGLELIST, 0x3C4, quad.data(), 6, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d3d.DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, nullptr, 6, 0), DDERR_INVALIDPARAMS);

    // A texture locked by someone else is not drawn with.
    const DeviceSurfacePtr texture = scene.MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
    scene.SetTexture(texture);
    SurfaceDesc desc;
    ASSERT_EQ(texture->Lock(desc, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(d3d.DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quad.data(), 6, 0), DDERR_SURFACEBUSY);
    ASSERT_EQ(texture->Unlock(), DD_OK);
    SurfaceDesc targetDesc;
    // A lock held on the target blocks drawing and clearing in the same way.
    ASSERT_EQ(scene.target->Lock(targetDesc, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(d3d.DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quad.data(), 6, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(d3d.Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0, 0), DDERR_SURFACEBUSY);
    ASSERT_EQ(scene.target->Unlock(), DD_OK);
    // None of the refused calls drew: the target is still the black it was cleared to.
    EXPECT_EQ(scene.Capture().At(0, 0), 0xFF000000u);

    // EndScene works once; afterwards both a second EndScene and drawing report that no scene is
    // open.
    EXPECT_EQ(d3d.EndScene(), DD_OK);
    EXPECT_EQ(d3d.EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(d3d.DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quad.data(), 6, 0), D3DERR_SCENE_NOT_IN_SCENE);
    DeviceCaps caps;
    ASSERT_EQ(d3d.GetCaps(caps), DD_OK);
    EXPECT_TRUE(caps.triTextureFilterCaps & D3DPTFILTERCAPS_LINEARMIPLINEAR);
    EXPECT_EQ(caps.maxTextureStages, 2u);
}

// A loader thread creates and fills textures while the main thread draws with
// the ones already made. Halfway the device is lost: the loader waits, as the
// renderer does, until creation works again.
TEST(GraphicsDevice, LoaderThreadFillsSurfacesWhileTheMainThreadDraws)
{
    // made is written by the loader before it stores the new count in ready, and the main thread
    // reads only made[count - 1] after loading that count; both atomics use sequential
    // consistency, so a texture is fully stored before it is drawn with.
    TestScene scene(64, 64);
    constexpr int kCount = 40;
    std::vector<DeviceSurfacePtr> made(kCount);
    std::atomic<int> ready{0};
    std::atomic<bool> lost{false};
    std::atomic<int> refused{0};
    std::thread loader([&] {
        for (int i = 0; i < kCount; ++i) {
            while (i == kCount / 2 && !lost.load()) std::this_thread::yield();
            for (;;) {
                DeviceSurfacePtr texture;
                const Result created =
                    scene.device.CreateSurface(TextureDesc(16, 16, SurfaceFormat::A4R4G4B4), texture);
                // While the device is lost creation keeps failing with this code; the loader
                // counts each refusal and tries again.
                if (created == DDERR_UNSUPPORTEDMODE) {
                    ++refused;
                    std::this_thread::yield();
                    continue;
                }
                ASSERT_EQ(created, DD_OK);
                SurfaceDesc desc;
                ASSERT_EQ(texture->Lock(desc, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
                for (uint32_t y = 0; y < 16; ++y)
                    std::memset(static_cast<uint8_t*>(desc.surface) + desc.pitch * y, 0xFF, 32);
                ASSERT_EQ(texture->Unlock(), DD_OK);
                made[i] = texture;
                break;
            }
            ready.store(i + 1);
        }
    });
    std::vector<TestVertex> quad;
    AddQuad(quad, 0, 0, 64, 64, 0xFF808080);
    while (ready.load() < kCount / 2) {
        // Draws with the newest texture whenever at least one has been made.
        if (const int count = ready.load()) {
            scene.SetTexture(made[count - 1]);
            scene.Draw(quad);
        }
        std::this_thread::yield();
    }
    scene.device.LoseDevice(DDERR_NOEXCLUSIVEMODE);
    lost.store(true);
    while (refused.load() == 0) std::this_thread::yield();
    scene.device.RestoreDevice();
    loader.join();
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(made[i]);
        // Textures 0 to 19 were made before the loss and stay lost; 20 to 39 were made after the
        // restore.
        EXPECT_EQ(made[i]->IsLost(), i < kCount / 2 ? DDERR_SURFACELOST : DD_OK) << i;
    }
}

TEST(GraphicsDevice, PngFilesRoundTripAndSurfacesSave)
{
    TempFolder folder;
    Image image;
    image.width = 3;
    image.height = 2;
    // The pixels include alpha values 0x80, 0xFF, 0 and 0x7F, so an exact round trip shows alpha
    // is kept even where it is zero.
    image.pixels = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFF123456, 0x7F654321, 0xFFFFFFFF};
    ASSERT_TRUE(WritePng(folder.File("alpha.png"), image, true));
    Image read;
    ASSERT_TRUE(ReadPng(folder.File("alpha.png"), read));
    EXPECT_EQ(read.width, 3u);
    EXPECT_EQ(read.pixels, image.pixels);
    ASSERT_TRUE(WritePng(folder.File("opaque.png"), image, false));
    ASSERT_TRUE(ReadPng(folder.File("opaque.png"), read));
    // Written without alpha, every pixel reads back with alpha forced to 0xFF and its colour
    // unchanged.
    for (size_t i = 0; i < image.pixels.size(); ++i) EXPECT_EQ(read.pixels[i], image.pixels[i] | 0xFF000000u);
    // A missing file, a file that is not a PNG and a path into a folder that does not exist all
    // fail.
    EXPECT_FALSE(ReadPng(folder.File("missing.png"), read));
    EXPECT_FALSE(ReadPng(folder.Write("bad.png", "not a picture"), read));
    EXPECT_FALSE(WritePng(folder.File("no/such/folder/x.png"), image, true));

    TestScene scene(8, 8);
    const Rect rect{2, 2, 4, 4};
    // Clears (2,2) to (3,3) with a colour whose alpha is zero; the saved file shows it opaque, and
    // (4,4), outside the rectangle, stays black.
    ASSERT_EQ(scene.d3d->Clear(1, &rect, D3DCLEAR_TARGET, 0x00ABCDEF, 0, 0), DD_OK);
    ASSERT_EQ(SaveSurfacePng(*scene.target, folder.File("back.png")), DD_OK);
    ASSERT_TRUE(ReadPng(folder.File("back.png"), read));
    EXPECT_EQ(read.At(2, 2), 0xFFABCDEFu);  // the back buffer has no alpha
    EXPECT_EQ(read.At(4, 4), 0xFF000000u);
}

// SDL's dummy video driver: one display mode, and a window that takes frames.
TEST(GraphicsDevice, SdlPresenterUnderTheDummyDriver)
{
    // Before SDL's video is started DisplaySizes is expected to give nothing; the check also
    // passes when video was already started by an earlier test.
    EXPECT_TRUE(SdlPresenter::DisplaySizes().empty() || SDL_WasInit(SDL_INIT_VIDEO));
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const std::vector<DisplaySize> sizes = SdlPresenter::DisplaySizes();
    ASSERT_FALSE(sizes.empty());
    GraphicsDevicePtr device;
    ASSERT_EQ(CreateGraphicsDevice(device), DD_OK);
    std::vector<DisplayMode> modes;
    device->EnumDisplayModes([&](const DisplayMode& mode) {
        modes.push_back(mode);
        return true;
    });
    // Each display size is offered at two depths, the first being the first size and the second
    // the same size at 32 bits.
    ASSERT_EQ(modes.size(), sizes.size() * 2);
    EXPECT_EQ(modes[0].width, sizes[0].width);
    EXPECT_EQ(modes[1].bitsPerPixel, 32u);

    SDL_Window* window = SDL_CreateWindow("test", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        SdlPresenter presenter(window);
        std::vector<uint32_t> frame(40 * 30, 0xFF336699);
        // The pitch of 160 bytes is 40 pixels of 4 bytes; the second frame is smaller than the
        // window but keeps the same pitch, and both must be shown.
        EXPECT_TRUE(presenter.Present(frame.data(), 40, 30, 160));
        EXPECT_TRUE(presenter.Present(frame.data(), 20, 10, 160));
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// Processors as a list, "0,1,3".
std::string ProcessorList(const std::vector<uint32_t>& processors)
{
    std::string list;
    // Separates entries with commas, so an empty input gives an empty string.
    for (const uint32_t p : processors) list += (list.empty() ? "" : ",") + std::to_string(p);
    return list;
}

// Each thread of the process by id: its kind (its name without the number
// that tells the threads of one pool apart) and the processors it may use.
std::map<long, std::string> Threads()
{
    std::map<long, std::string> threads;
    DIR* tasks = opendir("/proc/self/task");
    // Stops when the directory cannot be opened or is read to its end; the "." and ".." entries
    // parse as 0 and are skipped.
    while (const dirent* entry = tasks ? readdir(tasks) : nullptr) {
        const long id = std::strtol(entry->d_name, nullptr, 10);
        cpu_set_t set;
        CPU_ZERO(&set);
        // A thread that has ended since the listing makes sched_getaffinity fail and is left out.
        if (id <= 0 || sched_getaffinity(static_cast<pid_t>(id), sizeof set, &set) != 0) continue;
        std::vector<uint32_t> processors;
        for (uint32_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
        std::string kind = ReadFileBytes("/proc/self/task/" + std::string(entry->d_name) + "/comm");
        // Strips the newline and any trailing digits, so a name like "worker12" followed by a
        // newline becomes "worker".
        while (!kind.empty() && (kind.back() == '\n' || std::isdigit(static_cast<unsigned char>(kind.back()))))
            kind.pop_back();
        threads[id] = kind + " on " + ProcessorList(processors);
    }
    if (tasks) closedir(tasks);
    return threads;
}

// Runs work in a child process and returns the text it gives; empty when
// the child failed. The child ends without a leak check: SDL's X11 and GL
// libraries keep memory to the process's end.
std::string InChild(const std::function<std::string()>& work)
{
    int results[2];
    // With no pipe there is nothing to read back, so the result is empty as for a failed child.
    if (pipe(results) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(results[0]);
        const std::string text = work();
        // The child exits at once with 1 if its text was not written whole, so the parent throws
        // the partial text away.
        _exit(write(results[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
    }
    // The parent closes its write end first; otherwise read would never see end of file after the
    // child exits.
    close(results[1]);
    std::string text;
    char block[4096];
    ssize_t got = 0;
    while (child > 0 && (got = read(results[0], block, sizeof block)) > 0) text.append(block, size_t(got));
    close(results[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    // Text counts only if the child ran and exited normally with status 0.
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

// On a real X server, two frames shown through the presenter from a thread
// pinned to one processor as the game's main thread is, or through SDL alone
// from a thread on every processor the process may use. A line for the
// showing thread ("shown from <kind> on 0"; "no frame shown" when none was),
// then one for each thread started meanwhile ("llvmpipe- on 0,1").
std::string ThreadsOfTheFirstFrames(bool presenter)
{
    // The presenter run pins this thread to the lowest processor, as the game's main thread is;
    // the bare SDL run spreads it over every allowed processor.
    if (presenter) platform::PinToLowestProcessor();
    else platform::UseAllowedProcessors();
    // The child starts SDL afresh: a test run before it in the same process
    // may have left SDL's video started on another driver.
    SDL_Quit();
    SDL_Window* window =
        SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? SDL_CreateWindow("test", 0, 0, 64, 48, SDL_WINDOW_SHOWN) : nullptr;
    if (!window) return "no frame shown\n";
    // Threads listed before the presenter or renderer exists, so any thread absent here was
    // started while the frames were shown.
    const std::map<long, std::string> before = Threads();
    const std::vector<uint32_t> frame(64 * 48, 0x80336699);
    bool shown = true;
    SdlPresenter ours(window);
    // Only the bare run makes its own SDL renderer and streaming texture; the presenter run goes
    // through SdlPresenter alone.
    SDL_Renderer* renderer = presenter ? nullptr : SDL_CreateRenderer(window, -1, 0);
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 64, 48) : nullptr;
    for (int i = 0; i < 2; ++i) {
        if (presenter) {
            // shown stays true only if both frames were shown; the pitch of 256 bytes is 64 pixels
            // of 4 bytes.
            shown = ours.Present(frame.data(), 64, 48, 256) && shown;
        } else {
            shown = texture && SDL_UpdateTexture(texture, nullptr, frame.data(), 256) == 0 &&
                    SDL_RenderCopy(renderer, texture, nullptr, nullptr) == 0 && shown;
            SDL_RenderPresent(renderer);
        }
    }
    std::map<long, std::string> after = Threads();
    if (!shown) return "no frame shown\n";
    // The first line is the calling thread's own entry, looked up by its kernel thread id.
    std::string lines = "shown from " + after[syscall(SYS_gettid)] + "\n";
    for (const auto& [id, thread] : after)
        if (!before.count(id)) lines += thread + "\n";
    return lines;
}

// A listing of ThreadsOfTheFirstFrames read back: the showing thread's
// processors, and the processor lists each kind of started thread shows.
struct FrameThreads {
    std::string shownOn;
    std::map<std::string, std::set<std::string>> started;
};

// Splits the listing into lines ending in a newline; the text after the last " on " is the
// processor list. Only the first line can set shownOn, so "no frame shown" leaves it empty, and
// later lines add their list to the set kept for their kind.
FrameThreads ReadThreads(const std::string& listing)
{
    FrameThreads threads;
    size_t start = 0;
    for (size_t end = listing.find('\n'); end != std::string::npos; end = listing.find('\n', start)) {
        const std::string line = listing.substr(start, end - start);
        const size_t on = line.rfind(" on ");
        if (on != std::string::npos && start == 0) threads.shownOn = line.substr(on + 4);
        else if (on != std::string::npos) threads.started[line.substr(0, on)].insert(line.substr(on + 4));
        start = end + 1;
    }
    return threads;
}

}  // namespace

// On a real X server, from a main thread pinned to one processor as the
// game's is, the presenter has SDL's renderer start its threads (a software
// GL's drawing threads, one for each processor) on every processor the
// process may use, as they are for a program whose thread is not pinned; the
// presenting thread stays pinned. What the library's threads choose for
// themselves (a shader cache's thread takes the whole machine) is not the
// presenter's doing: each kind of thread is held to what the bare program's
// threads of that kind show, under any limit of the processors.
TEST(GraphicsDevice, SdlPresenterStartsItsRenderersThreadsOnEveryProcessor)
{
    // The test needs at least two allowed processors, since with one the pinned and unpinned sets
    // are the same.
    const std::vector<uint32_t> allowed = platform::AllowedProcessors();
    if (allowed.size() < 2) GTEST_SKIP() << "one processor: no set to widen";
    XvfbServer server(64, 48);
    if (!server.Installed()) GTEST_SKIP() << "Xvfb is not installed: no X server to present to";
    ASSERT_TRUE(server.Running()) << server.Failure();
    // DISPLAY and the x11 driver are set before the forks so both children inherit them; the old
    // driver setting is put back afterwards.
    setenv("DISPLAY", server.Display().c_str(), 1);
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string oldDriver = driver ? driver : "";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Each listing comes from its own child process, so the pinning done in one run does not touch
    // the other run or this process.
    const std::string bareListing = InChild([] { return ThreadsOfTheFirstFrames(false); });
    const std::string ourListing = InChild([] { return ThreadsOfTheFirstFrames(true); });
    if (driver) setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    const FrameThreads bare = ReadThreads(bareListing), ours = ReadThreads(ourListing);
    ASSERT_FALSE(bare.shownOn.empty()) << "SDL alone showed no frame on the X server: " << bareListing;
    ASSERT_FALSE(ours.shownOn.empty()) << "the presenter showed no frame on the X server: " << ourListing;
    // The presenting thread must stay pinned to the lowest allowed processor.
    EXPECT_EQ(ours.shownOn, std::to_string(allowed.front())) << "the presenting thread";

    const std::string everyProcessor = ProcessorList(allowed);
    bool given = false;
    // Every kind of thread that bare SDL started on all allowed processors must also be started on
    // all of them under the presenter; given makes sure at least one such kind exists, so the
    // check cannot pass empty.
    for (const auto& [kind, lists] : bare.started) {
        if (!lists.count(everyProcessor)) continue;
        given = true;
        const auto found = ours.started.find(kind);
        EXPECT_TRUE(found != ours.started.end() && found->second.count(everyProcessor))
            << "no " << kind << " thread on " << everyProcessor << " for the presenter:\n"
            << ourListing;
    }
    ASSERT_TRUE(given) << "SDL's renderer started no thread on the processors it was given:\n" << bareListing;
    // In the other direction, each processor list a kind shows under the presenter must also
    // appear for that kind in the bare run, so nothing is narrowed to the pinned processor.
    for (const auto& [kind, lists] : ours.started) {
        const auto found = bare.started.find(kind);
        if (found == bare.started.end()) continue;  // started lazily in one run only
        for (const std::string& list : lists)
            EXPECT_TRUE(found->second.count(list)) << "a " << kind << " thread on " << list << " for the presenter:\n"
                                                   << ourListing << "SDL alone:\n"
                                                   << bareListing;
    }
}

// A texture is opaque only when no pixel has alpha below 0xFF; in a 7x5 texture, pixel 2*7+3 is
// row 2, column 3, and 7*5-1 is the last one.
TEST(GraphicsDevice, TextureIsOpaqueOnlyWhenEveryPixelIs)
{
    SoftwareDevice device({});
    struct Case {
        const char* name;
        SurfaceFormat format;
        int translucentAt;  // the pixel given alpha 0x80; -1: none
        bool opaque;
    } const cases[] = {
        {"all opaque", SurfaceFormat::A8R8G8B8, -1, true},
        {"first pixel", SurfaceFormat::A8R8G8B8, 0, false},
        {"middle of a row", SurfaceFormat::A8R8G8B8, 2 * 7 + 3, false},
        {"last pixel", SurfaceFormat::A8R8G8B8, 7 * 5 - 1, false},
        {"no alpha channel", SurfaceFormat::X8R8G8B8, 0, true},
    };
    for (const Case& c : cases) {
        DeviceSurfacePtr texture;
        ASSERT_EQ(device.CreateSurface(TextureDesc(7, 5, c.format), texture), DD_OK) << c.name;
        SurfaceDesc desc;
        ASSERT_EQ(texture->Lock(desc, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK) << c.name;
        for (int y = 0; y < 5; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.surface) + y * desc.pitch);
            // Rows are reached through desc.pitch, since the 7-pixel row may be padded.
            for (int x = 0; x < 7; ++x) row[x] = y * 7 + x == c.translucentAt ? 0x80123456u : 0xFF123456u;
        }
        ASSERT_EQ(texture->Unlock(), DD_OK) << c.name;
        RasterTexture sampled;
        // DescribeTexture exists only on SoftwareSurface, so the surface is cast to reach it.
        static_cast<SoftwareSurface&>(*texture).DescribeTexture(sampled);
        EXPECT_EQ(sampled.opaque, c.opaque) << c.name;
    }
}

TEST(GraphicsDevice, SurfacesReadAsZeroUntilWritten)
{
    SoftwareDevice device({});
    const SurfaceFormat formats[] = {SurfaceFormat::R5G6B5, SurfaceFormat::A1R5G5B5, SurfaceFormat::A4R4G4B4,
                                     SurfaceFormat::A8R8G8B8, SurfaceFormat::X8R8G8B8};
    // Copies each row's pixel bytes without the padding past the width; returns an empty vector if
    // the lock fails, which the emptiness check below catches.
    const auto lockedBytes = [](DeviceSurfacePtr& surface, uint32_t flags) {
        SurfaceDesc desc;
        std::vector<uint8_t> bytes;
        if (surface->Lock(desc, DDLOCK_WAIT | flags) != DD_OK) return bytes;
        const size_t row = desc.width * (desc.pixelFormat.rgbBitCount / 8);
        for (uint32_t y = 0; y < desc.height; ++y) {
            const auto* from = static_cast<const uint8_t*>(desc.surface) + size_t(desc.pitch) * y;
            bytes.insert(bytes.end(), from, from + row);
        }
        surface->Unlock();
        return bytes;
    };
    for (const SurfaceFormat format : formats) {
        const int f = int(format);
        // Never written: sampled as zero widened, read back as zero.
        DeviceSurfacePtr fresh;
        ASSERT_EQ(device.CreateSurface(TextureDesc(6, 3, format), fresh), DD_OK) << f;
        RasterTexture sampled;
        static_cast<SoftwareSurface&>(*fresh).DescribeTexture(sampled);
        uint32_t zero = 0, widenedZero = 0;
        // The expected sampled value of a never-written pixel is zero widened by the format's own
        // rule, since formats with alpha and without it widen zero differently.
        ExpandRow(format, &zero, &widenedZero, 1);
        // A fresh texture is opaque exactly when its format has no alpha.
        EXPECT_EQ(sampled.opaque, !HasAlpha(format)) << f;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(reinterpret_cast<const uint32_t*>(sampled.levels[0].pixels + sampled.levels[0].pitch * y)[x],
                          widenedZero)
                    << f;
        const std::vector<uint8_t> read = lockedBytes(fresh, DDLOCK_READONLY);
        EXPECT_EQ(read, std::vector<uint8_t>(read.size(), 0)) << f;
        ASSERT_FALSE(read.empty()) << f;

        // A writing lock that keeps the contents: what is not written stays zero.
        DeviceSurfacePtr partly;
        ASSERT_EQ(device.CreateSurface(TextureDesc(6, 3, format), partly), DD_OK) << f;
        SurfaceDesc desc;
        ASSERT_EQ(partly->Lock(desc, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK) << f;
        // Writes two bytes at the start of row 1 only; row is one row of pixel bytes (12 for a
        // 16-bit format of 6 pixels, 24 for a 32-bit one), so those bytes land at expected[row]
        // and expected[row + 1].
        std::memset(static_cast<uint8_t*>(desc.surface) + desc.pitch, 0xA5, 2);
        ASSERT_EQ(partly->Unlock(), DD_OK) << f;
        std::vector<uint8_t> expected(read.size(), 0);
        const size_t row = read.size() / 3;
        expected[row] = expected[row + 1] = 0xA5;
        EXPECT_EQ(lockedBytes(partly, DDLOCK_READONLY), expected) << f;

        // A discarding lock written whole keeps exactly what was written.
        DeviceSurfacePtr whole;
        ASSERT_EQ(device.CreateSurface(TextureDesc(6, 3, format), whole), DD_OK) << f;
        // With DDLOCK_DISCARDCONTENTS the old contents need not be kept, so every pixel of every
        // row is written.
        ASSERT_EQ(whole->Lock(desc, DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS), DD_OK) << f;
        for (uint32_t y = 0; y < 3; ++y)
            std::memset(static_cast<uint8_t*>(desc.surface) + size_t(desc.pitch) * y, 0xFF, row);
        ASSERT_EQ(whole->Unlock(), DD_OK) << f;
        EXPECT_EQ(lockedBytes(whole, DDLOCK_READONLY), std::vector<uint8_t>(read.size(), 0xFF)) << f;
        static_cast<SoftwareSurface&>(*whole).DescribeTexture(sampled);
        uint32_t ones = 0xFFFFFFFFu, widenedOnes = 0;
        ExpandRow(format, &ones, &widenedOnes, 1);
        // Index 5 is the last pixel of the first row; whether all-ones is opaque depends on how
        // the format widens its alpha.
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(sampled.levels[0].pixels)[5], widenedOnes) << f;
        EXPECT_EQ(sampled.opaque, widenedOnes >> 24 == 0xFF) << f;
    }

    // The levels of a mip chain and a drawing target start black as well.
    DeviceSurfacePtr chain;
    ASSERT_EQ(device.CreateSurface(TextureDesc(64, 64, SurfaceFormat::A8R8G8B8, 3), chain), DD_OK);
    DeviceSurfacePtr level = chain;
    for (int n = 0; n < 3; ++n) {
        const std::vector<uint8_t> read = lockedBytes(level, DDLOCK_READONLY);
        EXPECT_EQ(read, std::vector<uint8_t>(read.size(), 0)) << n;
        DeviceSurfacePtr next;
        // Only the first two of the three levels have a smaller level attached.
        if (n < 2) ASSERT_EQ(level->GetAttachedSurface(kMipCaps, next), DD_OK);
        level = next;
    }
    DeviceSurfacePtr target;
    ASSERT_EQ(device.CreateSurface(PlainDesc(9, 4), target), DD_OK);
    const std::vector<uint8_t> read = lockedBytes(target, DDLOCK_READONLY);
    // A 9x4 drawing target is 4 bytes per pixel, 144 bytes in all, all zero.
    EXPECT_EQ(read, std::vector<uint8_t>(9 * 4 * 4, 0));

    // Surfaces big enough for memory of their own, which is never cleared:
    // a texture and a drawing target read as zero, and a kept lock adds only
    // what it writes. The last one's memory is the first's, given back with
    // the byte written.
    for (const SurfaceDesc& big :
         {TextureDesc(1024, 768, SurfaceFormat::A8R8G8B8), PlainDesc(1100, 700), PlainDesc(1024, 768)}) {
        DeviceSurfacePtr surface;
        ASSERT_EQ(device.CreateSurface(big, surface), DD_OK);
        const std::vector<uint8_t> zero = lockedBytes(surface, DDLOCK_READONLY);
        EXPECT_EQ(zero, std::vector<uint8_t>(size_t(big.width) * big.height * 4, 0));
        SurfaceDesc desc;
        ASSERT_EQ(surface->Lock(desc, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
        // Writes one byte, the first of the last row; in the packed copy that row starts at width
        // times 4 times (height - 1).
        static_cast<uint8_t*>(desc.surface)[size_t(desc.pitch) * (big.height - 1)] = 0x7E;
        ASSERT_EQ(surface->Unlock(), DD_OK);
        std::vector<uint8_t> expected(zero.size(), 0);
        expected[size_t(big.width) * 4 * (big.height - 1)] = 0x7E;
        EXPECT_EQ(lockedBytes(surface, DDLOCK_READONLY), expected);
    }
}
