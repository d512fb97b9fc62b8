/*
 * Implements the software graphics device: it checks cooperative-level and display-mode requests,
 * creates primary, flipping, texture (with mip chains) and plain surfaces in memory, and makes 3-D
 * devices on them. Everything shared with surfaces and 3-D devices lives in one DeviceCore held by
 * shared pointer; its mutex guards the presenter, the lost state and the draw queue, and each
 * surface and 3-D device is given the same core. SetCooperativeLevel must come before any primary,
 * and a full-screen SetDisplayMode before a flipping one. LoseDevice and RestoreDevice switch the
 * lost state that CreateSurface, CreateDevice3D and TestCooperativeLevel report.
 */
#include "platform/graphics/SoftwareDevice.h"

#include <new>

#include "platform/graphics/PixelFormats.h"
#include "platform/graphics/SoftwareDevice3D.h"
#include "platform/graphics/SoftwareSurface.h"

namespace platform::gfx {

namespace {

// SetCooperativeLevel accepts only this exact pair or DDSCL_NORMAL, never either full-screen flag
// alone.
constexpr uint32_t kFullscreenFlags = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE;

// True only when both size flags are set and each side is within 1..kMaxSurfaceSide; a width of 0,
// or a width given without DDSD_WIDTH, fails.
bool HasSize(const SurfaceDesc& desc)
{
    return (desc.flags & DDSD_WIDTH) && (desc.flags & DDSD_HEIGHT) && desc.width >= 1 && desc.height >= 1 &&
           desc.width <= kMaxSurfaceSide && desc.height <= kMaxSurfaceSide;
}

}  // namespace

SoftwareDevice::SoftwareDevice(std::vector<DisplaySize> displaySizes)
    : m_Core(std::make_shared<DeviceCore>()), m_DisplaySizes(std::move(displaySizes))
{
}

SoftwareDevice::~SoftwareDevice()
{
    // Surfaces may outlive the device; they must not reach its window any more.
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    m_Core->presenter = nullptr;
}

// Each size yields two modes, 16 bits then 32; sizes 640x480 and 800x600 give 640x480x16,
// 640x480x32, 800x600x16, 800x600x32. A callback returning false stops the walk, and the result is
// DD_OK either way.
Result SoftwareDevice::EnumDisplayModes(const std::function<bool(const DisplayMode&)>& callback)
{
    for (const DisplaySize& size : m_DisplaySizes) {
        for (const uint32_t bits : {16u, 32u}) {
            if (!callback(DisplayMode{size.width, size.height, bits})) return DD_OK;
        }
    }
    return DD_OK;
}

// A null window is accepted at the normal level, which is how the device runs headless.
Result SoftwareDevice::SetCooperativeLevel(Presenter* window, uint32_t flags)
{
    if (flags != DDSCL_NORMAL && flags != kFullscreenFlags) return DDERR_INVALIDPARAMS;
    if (flags == kFullscreenFlags && !window) return DDERR_NOHWND;
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    // A non-zero display width means SetDisplayMode succeeded, so only then is the old presenter
    // taken out of full screen; every call then forgets the mode.
    if (m_DisplayMode.width && m_Core->presenter) m_Core->presenter->SetFullscreen(false);
    m_DisplayMode = DisplayMode();
    m_Core->presenter = window;
    m_CooperativeFlags = flags;
    return DD_OK;
}

// The size must be one given to the constructor, the depth 16 or 32, and the refresh rate and
// flags 0.
Result SoftwareDevice::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshRate,
                                      uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    if (m_CooperativeFlags != kFullscreenFlags) return DDERR_NOEXCLUSIVEMODE;
    if (flags != 0) return DDERR_INVALIDPARAMS;
    bool offered = false;
    for (const DisplaySize& size : m_DisplaySizes) offered = offered || (size.width == width && size.height == height);
    if (!offered || refreshRate != 0 || (bitsPerPixel != 16 && bitsPerPixel != 32)) return DDERR_INVALIDMODE;
    // The presenter is non-null here, since the full-screen level is only accepted with a window;
    // if it cannot go full screen the mode stays unset.
    if (!m_Core->presenter->SetFullscreen(true)) return DDERR_GENERIC;
    m_DisplayMode = DisplayMode{width, height, bitsPerPixel};
    return DD_OK;
}

Result SoftwareDevice::CreateSurface(const SurfaceDesc& desc, DeviceSurfacePtr& surface)
{
    // Emptied first so that every failure leaves the caller with no surface.
    surface.reset();
    if (!(desc.flags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    // While the device is lost no surface of any kind is made.
    if (m_Core->lost) return DDERR_UNSUPPORTEDMODE;
    try {
        const uint32_t caps = desc.caps.caps;
        // Primary caps win over texture caps, and texture caps over plain or 3-D device caps.
        if (caps & DDSCAPS_PRIMARYSURFACE) return CreatePrimaryLocked(desc, surface);
        if (caps & DDSCAPS_TEXTURE) return CreateTextureLocked(desc, surface);
        if (caps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE)) return CreatePlainLocked(desc, surface);
        return DDERR_INVALIDCAPS;
    } catch (const std::bad_alloc&) {
        surface.reset();
        return DDERR_OUTOFMEMORY;
    }
}

Result SoftwareDevice::CreatePrimaryLocked(const SurfaceDesc& desc, DeviceSurfacePtr& surface)
{
    if (!m_CooperativeFlags) return DDERR_NOCOOPERATIVELEVELSET;
    // m_Primary is weak, so a second primary is refused only while the first is still held
    // somewhere.
    if (!m_Primary.expired()) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    const uint32_t caps = desc.caps.caps;
    std::shared_ptr<SoftwareSurface> primary;
    if (!(caps & DDSCAPS_FLIP)) {
        primary = std::make_shared<SoftwareSurface>(m_Core, SoftwareSurface::Kind::Primary, 0, 0,
                                                    SurfaceFormat::X8R8G8B8, desc.caps, 0);
    } else {
        // A flip chain needs exclusive full screen with a mode set, and exactly one back buffer.
        if (m_CooperativeFlags != kFullscreenFlags || !m_DisplayMode.width) return DDERR_NOEXCLUSIVEMODE;
        if (!(caps & DDSCAPS_COMPLEX) || !(desc.flags & DDSD_BACKBUFFERCOUNT) || desc.backBufferCount != 1)
            return DDERR_INVALIDPARAMS;
        // The chain is 32-bit whatever the display depth.
        primary = std::make_shared<SoftwareSurface>(m_Core, SoftwareSurface::Kind::FrontBuffer, m_DisplayMode.width,
                                                    m_DisplayMode.height, SurfaceFormat::X8R8G8B8, desc.caps, 0);
        // The back buffer carries DDSCAPS_3DDEVICE only when the request did.
        const SurfaceCaps backCaps{DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | (caps & DDSCAPS_3DDEVICE), 0};
        primary->Attach(std::make_shared<SoftwareSurface>(m_Core, SoftwareSurface::Kind::BackBuffer,
                                                          m_DisplayMode.width, m_DisplayMode.height,
                                                          SurfaceFormat::X8R8G8B8, backCaps, 0));
    }
    m_Primary = primary;
    surface = primary;
    return DD_OK;
}

// For 256x128 with mipMapCount 3: the divisor is 4, and the loop makes 64x32 first (last argument
// 1), then 128x64 (2), then 256x128 (3), each attached to the smaller one made before it; the
// largest alone keeps the requested caps and is returned.
Result SoftwareDevice::CreateTextureLocked(const SurfaceDesc& desc, DeviceSurfacePtr& surface)
{
    const uint32_t caps = desc.caps.caps;
    if (caps & (DDSCAPS_3DDEVICE | DDSCAPS_FLIP | DDSCAPS_BACKBUFFER)) return DDERR_INVALIDCAPS;
    if (!HasSize(desc) || !(desc.flags & DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    SurfaceFormat format;
    if (!FormatFromDesc(desc.pixelFormat, format)) return DDERR_INVALIDPIXELFORMAT;
    uint32_t levels = 1;
    if (caps & DDSCAPS_MIPMAP) {
        // Every level is exactly half the size of the one above.
        levels = desc.mipMapCount;
        if (!(caps & DDSCAPS_COMPLEX) || !(desc.flags & DDSD_MIPMAPCOUNT) || levels < 1 || levels > kMaxMipLevels)
            return DDERR_INVALIDPARAMS;
        const uint32_t divisor = 1u << (levels - 1);
        // Each side must divide by 2^(levels-1); 100x30 with 3 levels fails because 30 % 4 is 2.
        if (desc.width % divisor || desc.height % divisor) return DDERR_INVALIDPARAMS;
    }
    std::shared_ptr<SoftwareSurface> next;
    for (uint32_t level = levels; level-- > 0;) {
        const SurfaceCaps levelCaps = level == 0 ? desc.caps : SurfaceCaps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0};
        auto texture = std::make_shared<SoftwareSurface>(m_Core, SoftwareSurface::Kind::Texture, desc.width >> level,
                                                         desc.height >> level, format, levelCaps,
                                                         (caps & DDSCAPS_MIPMAP) ? levels - level : 0);
        // The smallest level is given the still-empty next.
        texture->Attach(std::move(next));
        next = std::move(texture);
    }
    surface = next;
    return DD_OK;
}

Result SoftwareDevice::CreatePlainLocked(const SurfaceDesc& desc, DeviceSurfacePtr& surface)
{
    if (!HasSize(desc)) return DDERR_INVALIDPARAMS;
    SurfaceFormat format = SurfaceFormat::X8R8G8B8;
    // Without a pixel format a plain surface is X8R8G8B8.
    if ((desc.flags & DDSD_PIXELFORMAT) && !FormatFromDesc(desc.pixelFormat, format)) return DDERR_INVALIDPIXELFORMAT;
    // A surface meant as a 3-D target must have 4-byte pixels.
    if ((desc.caps.caps & DDSCAPS_3DDEVICE) && BytesPerPixel(format) != 4) return DDERR_INVALIDPIXELFORMAT;
    surface = std::make_shared<SoftwareSurface>(m_Core, SoftwareSurface::Kind::Plain, desc.width, desc.height, format,
                                                desc.caps, 0);
    return DD_OK;
}

Result SoftwareDevice::TestCooperativeLevel()
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    return m_Core->lost ? m_Core->lossResult : DD_OK;
}

Result SoftwareDevice::CreateDevice3D(const DeviceSurfacePtr& target, Device3DPtr& device)
{
    device.reset();
    auto surface = std::dynamic_pointer_cast<SoftwareSurface>(target);
    // The target must be a SoftwareSurface of this device's core that can be rendered to.
    if (!surface || surface->Core() != m_Core.get() || !surface->CanBeTarget()) return DDERR_INVALIDPARAMS;
    {
        std::lock_guard<std::mutex> lock(m_Core->mutex);
        if (m_Core->lost || surface->IsLostLocked()) return DDERR_SURFACELOST;
    }
    // The 3-D device is made outside the lock, which is held only for the lost checks.
    Device3DPtr created = std::make_shared<SoftwareDevice3D>(m_Core, surface);
    device = m_Decorator ? m_Decorator(created) : created;
    return DD_OK;
}

void SoftwareDevice::LoseDevice(Result testResult)
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    m_Core->lost = true;
    // A non-failure result is replaced, so TestCooperativeLevel always reports a failure while
    // lost.
    m_Core->lossResult = Failed(testResult) ? testResult : DDERR_NOEXCLUSIVEMODE;
    ++m_Core->generation;
    // Lost surfaces are never seen again: their kept draws need not be drawn.
    m_Core->queue.Discard();
}

void SoftwareDevice::RestoreDevice()
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    m_Core->lost = false;
    // Only the lost flag and result are reset; generation stays where LoseDevice left it.
    m_Core->lossResult = DD_OK;
}

void SoftwareDevice::SetThreadLimit(uint32_t limit)
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    // Each query of the queue below takes the core mutex, as every other use of the queue in this
    // file does.
    m_Core->queue.SetThreadLimit(limit);
}

uint32_t SoftwareDevice::LastBands() const
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    return m_Core->queue.LastBands();
}

uint32_t SoftwareDevice::LastThreads() const
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    return m_Core->queue.LastThreads();
}

uint32_t SoftwareDevice::WorkerCount() const
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    return m_Core->queue.WorkerCount();
}

uint64_t SoftwareDevice::WorkersWokenAhead() const
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    return m_Core->queue.WorkersWokenAhead();
}

BandPool::Times SoftwareDevice::LastBandTimes() const
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    return m_Core->queue.LastBandTimes();
}

void SoftwareDevice::SetDevice3DDecorator(Device3DDecorator decorator)
{
    // Taken without the lock and read by CreateDevice3D, so it applies only to devices made
    // afterwards.
    m_Decorator = std::move(decorator);
}

}  // namespace platform::gfx
