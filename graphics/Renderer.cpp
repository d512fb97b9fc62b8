/*
 * Owns the graphics device object, the primary and back surfaces and the 3D device, and draws
 * through a render state cache. InitWindow or a lost device leads to InitDDraw, which tears
 * everything down and rebuilds it under the renderer and device locks. BeginScene checks the
 * cooperative level, rebuilds if needed and holds the renderer lock until EndScene presents by
 * flip or blit. Draw calls map content from the source resolution into a letterboxed window area,
 * clip triangles against the current clip polygon and batch them in the cache. Texture surfaces
 * are created here, and loader threads may wait while the device is away.
 */
#include "graphics/Renderer.h"

#include <algorithm>
#include <cmath>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/Geometry.h"
#include "core/SubSystemLogClient.h"
#include "core/app/SystemIntegration.h"
#include "graphics/DeviceWait.h"
#include "graphics/RendererLog.h"
#include "graphics/ResourceManager.h"
#include "graphics/Surface.h"
#include "graphics/TextRender.h"
#include "graphics/Texture.h"
#include "platform/graphics/WindowPresenter.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"

namespace vorn::graphics {

using namespace platform::gfx;

namespace {

// Pause between two tries of CreateSurface while the device is away.
constexpr uint32_t kWaitForDeviceMs = 10;

}  // namespace

// Keeps 16- and 32-bit modes that are not portrait and are either one of three listed sizes or
// bigger than 1024x768 on some axis. So 1280x720 is kept, while 720x480 and 768x1024 are not.
bool CRenderer::EnumDisplayModesFilter(const DisplayMode& mode)
{
    if (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32) return false;
    if (mode.width < mode.height) return false;
    const bool listed = (mode.width == 640 && mode.height == 480) || (mode.width == 800 && mode.height == 600) ||
                        (mode.width == 1024 && mode.height == 768);
    return listed || mode.width > 1024 || mode.height > 768;
}

namespace {

// Channel masks for each known pixel format. An unknown kind gets only the size field and no
// format flags.
PixelFormatDesc FillPixelFormat(int kind)
{
    PixelFormatDesc f;
    switch (kind) {
        case PF_R5G6B5: f = {32, DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0}; break;
        case PF_A1R5G5B5: f = {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000}; break;
        case PF_A4R4G4B4: f = {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}; break;
        case PF_A8R8G8B8:
            f = {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
            break;
        case PF_X8R8G8B8: f = {32, DDPF_RGB, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0}; break;
        default: f.size = 32; break;
    }
    return f;
}

using Edge = CRenderer::ClipEdge;

// Each edge becomes the line e*x + d*y + c, whose value is positive on the polygon's inside. The
// winding of the first three points decides the walking direction, so both windings give the same
// sign inside. Fewer than two points give no edges, and two points give two opposite edges, which
// ClipPolygon treats as an empty clip.
void ClipEdges(const std::vector<misc::Vector<float>>& p, std::vector<Edge>& edges)
{
    edges.clear();
    const size_t n = p.size();
    if (n < 2) return;
    auto add = [&](const misc::Vector<float>& a, const misc::Vector<float>& b) {
        const float e = b.Y - a.Y, d = a.X - b.X;
        edges.push_back({e, d, -a.X * e - a.Y * d});
    };
    const bool positive = n >= 3 && (p[2].Y - p[0].Y) * (p[1].X - p[0].X) - (p[2].X - p[0].X) * (p[1].Y - p[0].Y) > 0;
    if (positive) {
        add(p[0], p[n - 1]);
        for (size_t i = n - 1; i >= 1; --i) add(p[i], p[i - 1]);
    } else {
        add(p[n - 1], p[0]);
        for (size_t i = 0; i + 1 < n; ++i) add(p[i], p[i + 1]);
    }
}

bool Inside(const Edge& edge, const misc::Vector<float>& p)
{
    // The line value is not normalised, so the half-unit tolerance that keeps points lying on the
    // edge shrinks in distance as the edge gets longer.
    return edge.e * p.X + edge.d * p.Y + edge.c > -0.5f;
}

misc::Vector<float> Crossing(const Edge& edge, const misc::Vector<float>& a, const misc::Vector<float>& b)
{
    const float fa = edge.e * a.X + edge.d * a.Y + edge.c;
    const float fb = edge.e * b.X + edge.d * b.Y + edge.c;
    // t is where the line value falls to zero between a and b. Equal values, from a segment
    // running along the edge, give a itself.
    const float t = fa == fb ? 0.0f : fa / (fa - fb);
    return misc::Vector<float>(a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t);
}

// Sutherland-Hodgman against every edge; the result replaces polygon.
void ClipPolygon(std::vector<misc::Vector<float>>& polygon, const std::vector<Edge>& edges,
                 std::vector<misc::Vector<float>>& scratch)
{
    // Fewer than three edges cannot enclose anything, so the result is empty; so is a polygon
    // reduced below two points on the way.
    if (edges.size() < 3) {
        polygon.clear();
        return;
    }
    for (const Edge& edge : edges) {
        scratch.clear();
        if (polygon.size() < 2) {
            polygon.clear();
            return;
        }
        misc::Vector<float> previous = polygon.back();
        bool previousIn = Inside(edge, previous);
        for (const misc::Vector<float>& point : polygon) {
            const bool in = Inside(edge, point);
            if (in && previousIn) {
                scratch.push_back(point);
            } else if (in) {
                scratch.push_back(Crossing(edge, previous, point));
                scratch.push_back(point);
            } else if (previousIn) {
                scratch.push_back(Crossing(edge, previous, point));
            }
            previous = point;
            previousIn = in;
        }
        // Swapping keeps both buffers' storage for the next edge and the next call.
        polygon.swap(scratch);
    }
}

}  // namespace

float ClampValue(float value, float a, float b)
{
    // The bounds may come in either order, which std::clamp alone does not allow: ClampValue(2, 1,
    // 0) gives 1.
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

CRenderer::CRenderer(core::CApplicationBase* application)
    : m_Application(application),
      m_MainThread(std::this_thread::get_id()),
      m_TextRender(std::make_unique<CTextRender>())
{
    // The display modes are listed once, through the filter. When the device cannot be created,
    // the list stays empty and m_DirectDraw stays null.
    if (!CreateDirectDraw()) return;
    m_DirectDraw->EnumDisplayModes([this](const DisplayMode& mode) {
        if (EnumDisplayModesFilter(mode))
            m_Resolutions.push_back(
                {static_cast<int>(mode.width), static_cast<int>(mode.height), mode.bitsPerPixel == 32});
        return true;
    });
}

CRenderer::~CRenderer()
{
    // Ends any logged wait and releases everything, including the graphics device object. It also
    // gives back the renderer lock if a scene was left open.
    m_FrameWait.End(L"the renderer closes");
    ReleaseDDraw(false);
    if (m_LockHeld) {
        m_LockHeld = false;
        m_Lock.unlock();
    }
}

bool CRenderer::CreateDirectDraw()
{
    GraphicsDevicePtr device;
    // A failing creation leaves m_DirectDraw as it was. An installed wrapper replaces the created
    // device with what it returns.
    if (CheckDXResult(CreateGraphicsDevice(device), L"DirectDrawCreateEx", 40)) return false;
    // Direct3D is part of our device: there is no separate interface to query.
    m_DirectDraw = m_GraphicsDeviceWrapper ? m_GraphicsDeviceWrapper(device) : device;
    return true;
}

void CRenderer::CalculateScaleAndOffset(unsigned sourceW, unsigned sourceH, unsigned windowW, unsigned windowH,
                                        misc::Vector<float>& scale, misc::Vector<float>& offset)
{
    // Fits the source aspect into the window: a wider window gets equal side bars, a taller one
    // gets bars above and below, and within 0.001 of the same aspect the content is stretched.
    // Source 800x600 in 1920x1080 gives r = 1440, offset.X = 240 and both scales 1.8. Source
    // 800x600 in 1280x1024 gives r = 959, offset.Y = 32.5, scale.X = 1.6 and scale.Y about 1.598.
    scale = misc::Vector<float>(1.0f, 1.0f);
    offset = misc::Vector<float>(0.0f, 0.0f);
    // A source of no size, one matching the window, or a window of no height leaves the identity
    // scale and no offset.
    if ((sourceW == 0 && sourceH == 0) || (sourceW == windowW && sourceH == windowH)) return;
    if (sourceW == 0 || sourceH == 0 || windowH == 0) return;
    // The aspects are single precision; the content size is worked out from
    // them in double, so 1280 / (4/3 as a float) gives 959, not 960.
    const float window = static_cast<float>(windowW) / static_cast<float>(windowH);
    const float source = static_cast<float>(sourceW) / static_cast<float>(sourceH);
    if (window - source > 0.001f) {
        const float r = static_cast<float>(std::trunc(static_cast<double>(windowH) * source));
        offset.X = (static_cast<float>(windowW) - r) * 0.5f;
        scale.X = r / static_cast<float>(sourceW);
        scale.Y = static_cast<float>(windowH) / static_cast<float>(sourceH);
    } else if (source - window > 0.001f) {
        const float r = static_cast<float>(std::trunc(static_cast<double>(windowW) / source));
        offset.Y = (static_cast<float>(windowH) - r) * 0.5f;
        scale.X = static_cast<float>(windowW) / static_cast<float>(sourceW);
        scale.Y = r / static_cast<float>(sourceH);
    } else {
        scale.X = static_cast<float>(windowW) / static_cast<float>(sourceW);
        scale.Y = static_cast<float>(windowH) / static_cast<float>(sourceH);
    }
}

void CRenderer::SetSourceResolution(unsigned width, unsigned height)
{
    m_SourceWidth = width;
    m_SourceHeight = height;
    CalculateScaleAndOffset(m_SourceWidth, m_SourceHeight, m_Width, m_Height, m_Scale, m_Offset);
}

misc::Rect<float> CRenderer::GetActiveRect() const
{
    // The letterboxed content area, with the same offset on both sides. The 1920x1080 example
    // above gives 240, 0, 1440, 1080.
    return misc::Rect<float>(m_Offset.X, m_Offset.Y, static_cast<float>(m_Width) - 2 * m_Offset.X,
                             static_cast<float>(m_Height) - 2 * m_Offset.Y);
}

void CRenderer::UpdateWindowInfo()
{
    const platform::HWND window = m_Application && m_Application->GetSystemIntegration()
                                      ? m_Application->GetSystemIntegration()->GetWindow()
                                      : nullptr;
    platform::RECT client;
    // The client area overrides any size given before. Without a window or a client rect, the old
    // size stays.
    if (!window || !platform::GetClientRect(window, &client)) return;
    m_Width = static_cast<unsigned>(client.right - client.left);
    m_Height = static_cast<unsigned>(client.bottom - client.top);
}

bool CRenderer::InitWindow(bool fullScreen, bool bpp32, unsigned width, unsigned height)
{
    if (fullScreen == m_FullScreen && bpp32 == m_Bpp32 && width == m_Width && height == m_Height) return true;
    // Nothing changes when every setting is the same. keep holds only for a window that stays
    // windowed and already had a size. Then the graphics device object and the resources' surfaces
    // survive, and only the device and its own surfaces are made again.
    const bool keep = m_Width != 0 && m_Height != 0 && fullScreen == m_FullScreen && !fullScreen;
    m_FullScreen = fullScreen;
    m_Bpp32 = bpp32;
    m_Width = width;
    m_Height = height;
    return InitDDraw(keep);
}

bool CRenderer::InitDDraw(bool keep)
{
    {
        // An empty scope: it waits until no other thread holds the renderer lock, for example a
        // frame between BeginScene and EndScene.
        std::lock_guard<std::recursive_mutex> wait(m_Lock);
    }
    core::GetGraphicsLog().LogString(0, L"Initing DDraw...");
    ReleaseDevice(keep, m_FullScreen);
    bool restore = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        std::lock_guard<std::recursive_mutex> changing(m_DeviceLock);
        UpdateWindowInfo();
        // The device stays marked lost for the whole rebuild. Any early return below leaves it so,
        // and the next TestCooperativeLevel tries again.
        m_DeviceLost = true;
        if (!keep && !CreateDirectDraw()) return false;
        if (!m_DirectDraw) return false;

        const platform::HWND window = m_Application && m_Application->GetSystemIntegration()
                                          ? m_Application->GetSystemIntegration()->GetWindow()
                                          : nullptr;
        // Without a window the presenter is null, and the cooperative level is set without one.
        m_Presenter = window ? platform::CreateWindowPresenter(window) : nullptr;
        const uint32_t level = m_FullScreen ? DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE : DDSCL_NORMAL;
        if (CheckDXResult(m_DirectDraw->SetCooperativeLevel(m_Presenter.get(), level), L"SetCooperativeLevel", 40))
            return false;
        if (m_FullScreen && CheckDXResult(m_DirectDraw->SetDisplayMode(m_Width, m_Height, m_Bpp32 ? 32 : 16, 0, 0),
                                          L"SetDisplayMode", 40))
            return false;

        SurfaceDesc primary;
        primary.flags = DDSD_CAPS;
        primary.caps.caps = DDSCAPS_PRIMARYSURFACE;
        // Full screen uses a flip chain with one back buffer attached to the primary. Windowed
        // mode draws into an offscreen surface of the window's size, which EndScene blits to the
        // primary.
        if (m_FullScreen) {
            primary.flags |= DDSD_BACKBUFFERCOUNT;
            primary.backBufferCount = 1;
            primary.caps.caps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        }
        if (CheckDXResult(m_DirectDraw->CreateSurface(primary, m_Primary), L"Create primary surface", 40)) return false;
        if (m_FullScreen) {
            if (CheckDXResult(m_Primary->GetAttachedSurface(SurfaceCaps{DDSCAPS_BACKBUFFER, 0}, m_BackSurface),
                              L"Get Backbuffer", 40))
                return false;
        } else {
            SurfaceDesc back;
            back.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
            back.width = m_Width;
            back.height = m_Height;
            back.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
            if (CheckDXResult(m_DirectDraw->CreateSurface(back, m_BackSurface), L"Create secondary surface", 40))
                return false;
        }
        Device3DPtr device;
        if (CheckDXResult(m_DirectDraw->CreateDevice3D(m_BackSurface, device), L"CreateDevice", 40)) return false;
        // As with the graphics device, an installed wrapper replaces the created 3D device.
        m_Device = m_DeviceWrapper ? m_DeviceWrapper(device) : device;
        m_Device->SetRenderTarget(m_BackSurface, 0);
        CalculateScaleAndOffset(m_SourceWidth, m_SourceHeight, m_Width, m_Height, m_Scale, m_Offset);
        // Surfaces are restored only after a new graphics device object, because with keep they
        // were never invalidated.
        restore = !keep;
    }
    // The resource manager takes its own locks: outside the renderer's.
    if (restore && m_Application && m_Application->GetResourceManager())
        m_Application->GetResourceManager()->RestoreLostSurfaces();
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The cache sets its fixed render states and stage defaults on the new device here.
    m_Cache.SetDevice(m_Device);
    core::GetGraphicsLog().LogString(0, L"Finished initing DDraw.");
    m_DeviceLost = false;
    return true;
}

void CRenderer::ReleaseDDraw(bool keep)
{
    ReleaseDevice(keep, false);
}

void CRenderer::ReleaseDevice(bool keep, bool fullScreenGoesOn)
{
    {
        // Waits for a frame in progress on another thread, as in InitDDraw.
        std::lock_guard<std::recursive_mutex> wait(m_Lock);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // Order matters. The cache first drops its references under the renderer lock. Unless
        // kept, the resources' surfaces are then invalidated outside the renderer's locks. Only
        // after that are the device, back surface and primary released, ahead of the cooperative
        // level and the graphics device object.
        m_Cache.ForgetDevice();
    }
    if (!keep && m_Application && m_Application->GetResourceManager())
        m_Application->GetResourceManager()->InvalidateSurfaces();
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    std::lock_guard<std::recursive_mutex> changing(m_DeviceLock);
    m_Device.reset();
    m_BackSurface.reset();
    m_Primary.reset();
    // Giving the exclusive level back leaves full screen: a device made again
    // in full screen (after a lost focus, say) would take the window out of
    // full screen and at once back in. The old device goes before its window.
    if (m_DirectDraw && !(fullScreenGoesOn && !keep)) m_DirectDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    // With keep, the graphics device object stays for InitDDraw to reuse; the presenter always
    // goes.
    if (!keep) m_DirectDraw.reset();
    m_Presenter.reset();
}

bool CRenderer::TestCooperativeLevel()
{
    if (m_DirectDraw) {
        const Result result = m_DirectDraw->TestCooperativeLevel();
        // This returns false only to skip a frame while the device is away. DDERR_WRONGMODE is
        // logged and falls through to a rebuild.
        if (Failed(result)) {
            m_DeviceLost = true;
            if (result != DDERR_WRONGMODE) {
                // The frames keep trying while the game is away: one line
                // for the whole wait, not one a frame.
                m_FrameWait.Begin(L"Waiting for restore device: Test cooperative level failed, result: " +
                                  platform::Utf8ToWide(ResultName(result)));
                return false;
            }
            CheckDXResult(result, L"Test cooperative level", 10);
        }
    }
    // Rebuilds when the device is lost or any object is missing. A failed rebuild still returns
    // true, and BeginScene then stops on the missing device.
    if (m_DeviceLost || !m_DirectDraw || !m_Device) InitDDraw(false);
    if (m_Device) m_FrameWait.End(L"the device is back");
    return true;
}

bool CRenderer::BeginScene()
{
    if (!TestCooperativeLevel() || !m_Device) return false;
    // A failing BeginScene marks the device lost, so the next frame rebuilds it.
    if (CheckDXResult(m_Device->BeginScene(), L"Begin scene", 30)) {
        m_DeviceLost = true;
        return false;
    }
    // The cache and the state stack start each frame from known values; the cache forces every
    // state onto the device and forgets any batch.
    m_Cache.Reset();
    m_States.Reset();
    // Clears the back buffer to opaque black.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0.0f, 0);
    m_Device->SetRenderTarget(m_BackSurface, 0);
    // Held until EndScene, so device rebuilds and surface copies on other threads wait for the
    // frame.
    m_Lock.lock();
    m_LockHeld = true;
    return true;
}

bool CRenderer::EndScene()
{
    // A stray EndScene (scripts may call it) finds no scene and does nothing.
    if (!m_LockHeld) return false;
    // ok stays false without a device, and the lock is given back either way.
    bool ok = false;
    if (m_Device) {
        m_Cache.Flush();
        m_Device->EndScene();
        SurfaceDesc desc;
        // A read-only lock with DDLOCK_WAIT blocks until the back surface can be locked, and is
        // released at once; its result is ignored.
        if (m_BackSurface && Succeeded(m_BackSurface->Lock(desc, DDLOCK_READONLY | DDLOCK_WAIT)))
            m_BackSurface->Unlock();
        if (m_FullScreen) {
            // Full screen flips without waiting for vertical sync. A missing primary counts as a
            // generic failure.
            ok = !CheckDXResult(m_Primary ? m_Primary->Flip(DDFLIP_WAIT | DDFLIP_NOVSYNC) : DDERR_GENERIC,
                                L"Primary surface flip", 20);
        } else if (m_Primary && m_BackSurface) {
            // Windowed mode copies the whole back surface into the rectangle 0, 0, width, height
            // of the primary.
            const Rect target{0, 0, static_cast<int32_t>(m_Width), static_cast<int32_t>(m_Height)};
            ok = Succeeded(m_Primary->Blt(&target, m_BackSurface.get(), nullptr, DDBLT_WAIT));
        }
    }
    m_LockHeld = false;
    m_Lock.unlock();
    return ok;
}

void CRenderer::SetFocusLost(bool lost)
{
    if (!m_DirectDraw) return;
    // Losing focus matters only in full screen, where the device is made to report the loss of
    // exclusive mode. Regaining focus restores it in either mode.
    if (lost && m_FullScreen) m_DirectDraw->LoseDevice(DDERR_NOEXCLUSIVEMODE);
    else if (!lost) m_DirectDraw->RestoreDevice();
}

bool CRenderer::CreateSurface(CSurface& surface, bool wait, bool* deviceAway)
{
    if (deviceAway) *deviceAway = false;
    std::unique_lock<std::recursive_mutex> lock(m_DeviceLock);
    const int side = surface.GetWidth();
    // Mip levels need the mipmap flag and a square power-of-two side of at least 32. So 64x64 gets
    // 4 levels, while 48x48 (48 & 47 = 32) and 16x16 get none.
    const bool mipmaps = (surface.GetFlags() & CSurface::FlagMipmaps) && side == surface.GetHeight() && side >= 32 &&
                         (side & (side - 1)) == 0;
    const int mipLevels = mipmaps ? 4 : 0;
    // The old device surface is detached before anything can fail, so a failed call leaves the
    // surface with none.
    surface.SetDeviceSurface(nullptr, mipLevels);
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // Negative sizes become 0.
    desc.width = static_cast<uint32_t>(std::max(surface.GetWidth(), 0));
    desc.height = static_cast<uint32_t>(std::max(surface.GetHeight(), 0));
    desc.pixelFormat = FillPixelFormat(surface.GetPixelFormat());
    desc.caps.caps = DDSCAPS_TEXTURE;
    desc.caps.caps2 = DDSCAPS2_TEXTUREMANAGE;
    if (mipmaps) {
        desc.flags |= DDSD_MIPMAPCOUNT;
        desc.caps.caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        desc.mipMapCount = 4;
    }
    // However many tries it takes, the wait is a line when it begins and one
    // when it ends.
    CDeviceWait waiting;
    for (;;) {
        // A shut-down ends the wait: the device may never come back, and the
        // thread that shuts down joins the loader that waits here.
        const bool shuttingDown =
            m_Application && (m_Application->IsShutDown() || m_Application->GetState() == core::AppStateShuttingDown);
        // Waiting is allowed only when asked, only off the main thread, and never during a
        // shut-down.
        const bool mayWait = wait && std::this_thread::get_id() != m_MainThread && !shuttingDown;
        if (m_DirectDraw) {
            DeviceSurfacePtr created;
            const Result result = m_DirectDraw->CreateSurface(desc, created);
            if (Succeeded(result)) {
                waiting.End(L"the device is back");
                surface.SetDeviceSurface(created, mipLevels);
                lock.unlock();
                // The device lock is given up before the hook runs, so other threads are not held
                // up by it.
                if (m_SurfaceHook) m_SurfaceHook(surface);
                return true;
            }
            // Only DDERR_UNSUPPORTEDMODE counts as the device being away and is retried; any other
            // error fails at once.
            if (result != DDERR_UNSUPPORTEDMODE) {
                if (waiting.IsWaiting())
                    waiting.End(L"Create surface failed, result: " + platform::Utf8ToWide(ResultName(result)), 30);
                else CheckDXResult(result, L"Create surface", 30);
                return false;
            }
        }
        if (!mayWait) {
            // deviceAway tells the caller that the failure came from the device being away, not
            // from a shut-down.
            if (deviceAway) *deviceAway = !shuttingDown;
            if (waiting.IsWaiting()) waiting.End(L"the game shuts down");
            else if (m_DirectDraw) CheckDXResult(DDERR_UNSUPPORTEDMODE, L"Create surface", 30);
            return false;
        }
        waiting.Begin(L"Waiting for restore device.");
        // The device lock is released while sleeping, so InitDDraw, which takes it, can rebuild
        // the device meanwhile.
        lock.unlock();
        // A loader waits without the loading lock: the main thread may change
        // the device meanwhile (a new screen mode while the game is away).
        core::CResourceManager* resources = m_Application ? m_Application->GetResourceManager() : nullptr;
        if (resources) resources->SleepOutsideLoadingLock(kWaitForDeviceMs);
        else platform::SleepMs(kWaitForDeviceMs);
        lock.lock();
    }
}

bool CRenderer::CreateSurfaceCopy(CSurface& source, CSurface& destination)
{
    // The renderer lock makes the copy wait for a frame being drawn on another thread.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    destination.PrepareAsCopyOf(source, source.GetWidth(), source.GetHeight());
    // Created without waiting, so a copy fails at once while the device is away.
    if (!CreateSurface(destination, false)) return false;
    if (!destination.GetBuffer()) destination.CreateBuffer();
    const size_t count = size_t(source.GetWidth()) * size_t(source.GetHeight());
    // Copies from the source's memory buffer when it has one; otherwise the pixels are read back
    // from its device surface.
    if (source.GetBuffer()) {
        std::copy(source.GetBuffer(), source.GetBuffer() + count, destination.GetBuffer());
    } else {
        std::vector<uint32_t> pixels(count);
        ReadPixels(source.GetDDSurface(), source.GetPixelFormat(), pixels.data(), source.GetWidth(),
                   source.GetHeight());
        std::copy(pixels.begin(), pixels.end(), destination.GetBuffer());
    }
    destination.CommitBits();
    return true;
}

bool CRenderer::CreateSurfaceCopy(CSurface& source, CSurface& destination, int width, int height)
{
    // A box-filtered reduction: each destination pixel averages a bw by bh block of the source,
    // each byte channel on its own, truncating. Source 100x60 to 30x20 gives 3x3 blocks over the
    // first 90 columns, and the last 10 are unused. A target larger than the source on either axis
    // gives a zero block and fails.
    if (width <= 0 || height <= 0) return false;
    const int bw = source.GetWidth() / width, bh = source.GetHeight() / height;
    if (bw <= 0 || bh <= 0) return false;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    destination.PrepareAsCopyOf(source, width, height);
    if (!CreateSurface(destination, false)) return false;
    if (!destination.GetBuffer()) destination.CreateBuffer();
    std::vector<uint32_t> read;
    const uint32_t* pixels = source.GetBuffer();
    if (!pixels) {
        read.resize(size_t(source.GetWidth()) * size_t(source.GetHeight()));
        ReadPixels(source.GetDDSurface(), source.GetPixelFormat(), read.data(), source.GetWidth(), source.GetHeight());
        pixels = read.data();
    }
    uint32_t* out = destination.GetBuffer();
    const uint64_t area = uint64_t(bw) * uint64_t(bh);
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int y = 0; y < bh; ++y) {
                // Row of the block: source row i * bh + y, starting at column j * bw.
                const uint32_t* row = pixels + size_t(i * bh + y) * size_t(source.GetWidth()) + size_t(j) * bw;
                for (int x = 0; x < bw; ++x)
                    for (int c = 0; c < 4; ++c) sum[c] += (row[x] >> (8 * c)) & 0xFF;
            }
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>(sum[c] / area) << (8 * c);
            out[size_t(i) * width + j] = p;
        }
    }
    destination.CommitBits();
    return true;
}

void CRenderer::SetClipPoly(const misc::Poly<4>& poly)
{
    // The quad is mapped to window space, like the vertices, and then intersected with the clip in
    // force.
    const misc::Matrix<float> total = m_States.GetTransform() * misc::MatrixScale(m_Scale.X, m_Scale.Y) *
                                      misc::MatrixTranslation(m_Offset.X, m_Offset.Y);
    std::vector<misc::Vector<float>> points;
    for (int i = 0; i < 4; ++i) points.push_back(poly.Point(i) * total);
    if (!m_States.HasClip()) {
        m_States.SetClip(points);
        return;
    }
    const std::vector<misc::Vector<float>>& current = m_States.GetClip();
    // An empty clip stays empty, because everything is already clipped away.
    if (current.empty()) return;
    // A quad within half a pixel of the current one at every corner replaces it as given, without
    // running the polygon clipper.
    if (current.size() == 4) {
        bool same = true;
        for (int i = 0; i < 4 && same; ++i)
            same = std::fabs(current[i].X - points[i].X) < 0.5f && std::fabs(current[i].Y - points[i].Y) < 0.5f;
        if (same) {
            m_States.SetClip(points);
            return;
        }
    }
    // Otherwise the new quad is clipped by the current clip's edges; the result may have more than
    // four points, or none.
    ClipEdges(current, m_Edges);
    ClipPolygon(points, m_Edges, m_ClipB);
    m_States.SetClip(points);
}

misc::Matrix<float> CRenderer::WindowTransform() const
{
    // Points are row vectors: a point is multiplied by the state transform, scaled to the window
    // and then moved by the letterbox offset, so x' = x*m00 + y*m10 + m20.
    return m_States.GetTransform() * misc::MatrixScale(m_Scale.X, m_Scale.Y) *
           misc::MatrixTranslation(m_Offset.X, m_Offset.Y);
}

double CRenderer::CoveredPixels(const misc::Rect<float>& d) const
{
    // Estimates the window pixels a rectangle covers: the bounding box of its four transformed
    // corners, cut to the window. Corner bit 0 picks the right edge and bit 1 the bottom. A
    // rectangle wholly off screen gives 0.
    const misc::Matrix<float> t = WindowTransform();
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    const double xs[2] = {d.X, double(d.X) + d.Width}, ys[2] = {d.Y, double(d.Y) + d.Height};
    for (int corner = 0; corner < 4; ++corner) {
        const double cx = xs[corner & 1], cy = ys[corner >> 1];
        const double x = cx * t.m00 + cy * t.m10 + t.m20;
        const double y = cx * t.m01 + cy * t.m11 + t.m21;
        // A corner that is not a number draws nothing.
        if (std::isnan(x) || std::isnan(y)) return 0;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const double width = std::min(right, double(m_Width)) - std::max(left, 0.0);
    const double height = std::min(bottom, double(m_Height)) - std::max(top, 0.0);
    return width > 0 && height > 0 ? width * height : 0;
}

void CRenderer::TransformAndClip(std::vector<Vertex>& vertices)
{
    const misc::Matrix<float> t = WindowTransform();
    for (Vertex& v : vertices) {
        const float x = v.x * t.m00 + v.y * t.m10 + t.m20;
        const float y = v.x * t.m01 + v.y * t.m11 + t.m21;
        // Moving half a pixel back makes pixel centres meet texel centres under the device's
        // rasterisation rules.
        v.x = x - 0.5f;
        v.y = y - 0.5f;
    }
    // With no clip in force, all vertices pass; an empty clip draws nothing. Two vertices or
    // fewer, as for a line, are not clipped.
    if (!m_States.HasClip()) return;
    const std::vector<misc::Vector<float>>& clip = m_States.GetClip();
    if (clip.empty()) {
        vertices.clear();
        return;
    }
    if (vertices.size() <= 2) return;
    std::vector<Edge>& edges = m_Edges;
    ClipEdges(clip, edges);
    m_Work.clear();
    const Vertex first = vertices.front();
    // Each whole triangle is clipped into a convex polygon and fanned into triangles from its
    // first point. Vertices left after the last whole triangle are dropped.
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const Vertex& a = vertices[i];
        const Vertex& b = vertices[i + 1];
        const Vertex& c = vertices[i + 2];
        m_ClipA.assign({{a.x, a.y}, {b.x, b.y}, {c.x, c.y}});
        ClipPolygon(m_ClipA, edges, m_ClipB);
        if (m_ClipA.size() < 3) continue;
        // The affine map of the triangle from (x, y) to (u, v).
        const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        // s and r are the weights of b and c in p = a + s(b - a) + r(c - a). u and v follow the
        // same weights and are kept in 0..1. A degenerate triangle gives every point a's u, v.
        auto uv = [&](const misc::Vector<float>& p, float& u, float& w) {
            if (det == 0) {
                u = a.u;
                w = a.v;
                return;
            }
            const float s = ((p.X - a.x) * (c.y - a.y) - (c.x - a.x) * (p.Y - a.y)) / det;
            const float r = ((b.x - a.x) * (p.Y - a.y) - (p.X - a.x) * (b.y - a.y)) / det;
            u = ClampValue(a.u + s * (b.u - a.u) + r * (c.u - a.u), 0, 1);
            w = ClampValue(a.v + s * (b.v - a.v) + r * (c.v - a.v), 0, 1);
        };
        auto make = [&](const misc::Vector<float>& p) {
            // Every new vertex starts as a copy of the list's first vertex, so only position and
            // u, v vary, and the colour is always the first vertex's.
            Vertex v = first;
            v.x = p.X;
            v.y = p.Y;
            uv(p, v.u, v.v);
            return v;
        };
        for (size_t k = 1; k + 1 < m_ClipA.size(); ++k) {
            m_Work.push_back(make(m_ClipA[0]));
            m_Work.push_back(make(m_ClipA[k]));
            m_Work.push_back(make(m_ClipA[k + 1]));
        }
    }
    vertices.swap(m_Work);
}

uint32_t CRenderer::Modulated(const Color& color, bool& visible) const
{
    const Color c = color * m_States.GetColor();
    // visible is false when the modulated alpha is 0; callers then skip drawing.
    visible = c.Alpha != 0;
    return c.Pack();
}

void CRenderer::Submit(uint32_t type, std::vector<Vertex>& vertices)
{
    TransformAndClip(vertices);
    // A primitive clipped away entirely, or a missing device, sends nothing.
    if (vertices.empty() || !m_Cache.HasDevice()) return;
    m_Cache.SetAdditiveBlend(m_States.GetBlendMode() == BlendAdditive);
    // Untextured: stage 0 gets no surface.
    m_Cache.SetTexture(0, nullptr);
    m_Cache.DrawPrimitives(type, vertices.data(), static_cast<uint32_t>(vertices.size()));
}

void CRenderer::RenderLine(const misc::Vector<float>& a, const misc::Vector<float>& b, const Color& color)
{
    bool visible = false;
    const uint32_t packed = Modulated(color, visible);
    if (!visible) return;
    // The member buffer is reused, so a line allocates only when the buffer must grow.
    std::vector<Vertex>& vertices = m_Input;
    vertices.assign(2, Vertex());
    vertices[0].x = a.X;
    vertices[0].y = a.Y;
    vertices[1].x = b.X;
    vertices[1].y = b.Y;
    for (Vertex& v : vertices) v.diffuse = packed;
    Submit(D3DPT_LINELIST, vertices);
}

void CRenderer::RenderFilledPoly4(const misc::Poly<4>& poly, const Color& color)
{
    bool visible = false;
    const uint32_t packed = Modulated(color, visible);
    if (!visible) return;
    // Two triangles that share the diagonal from point 0 to point 2.
    const int order[] = {0, 1, 2, 0, 2, 3};
    std::vector<Vertex>& vertices = m_Input;
    vertices.assign(6, Vertex());
    for (int i = 0; i < 6; ++i) {
        vertices[i].x = poly.Point(order[i]).X;
        vertices[i].y = poly.Point(order[i]).Y;
        vertices[i].diffuse = packed;
    }
    Submit(D3DPT_TRIANGLELIST, vertices);
}

}  // namespace vorn::graphics

namespace vorn::graphics {

namespace {

// A box of more pieces than this (corners, edges and middles together) is a
// broken rectangle, not a box: a frame could not draw it in time.
constexpr double kMaxBoxPieces = 65536;

}  // namespace

void CRenderer::AddTileQuad(size_t slot, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                            uint32_t diffuse)
{
    // Two triangles over x0..x1 and y0..y1 with matching u, v, already transformed and clipped;
    // the slot may end up empty.
    std::vector<Vertex>& vertices = m_TileSlots[slot];
    const float corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1},
                                 {x0, y1, u0, v1}, {x1, y0, u1, v0}, {x1, y1, u1, v1}};
    vertices.assign(6, Vertex());
    for (int i = 0; i < 6; ++i) {
        vertices[i].x = corners[i][0];
        vertices[i].y = corners[i][1];
        vertices[i].u = corners[i][2];
        vertices[i].v = corners[i][3];
        vertices[i].diffuse = diffuse;
    }
    TransformAndClip(vertices);
}

void CRenderer::SubmitTileSlots(size_t count)
{
    if (!m_Cache.HasDevice()) return;
    for (size_t i = 0; i < count; ++i) {
        const std::vector<Vertex>& vertices = m_TileSlots[i];
        // A slot without a surface, or left empty by clipping, is skipped. Each tile sets its own
        // texture, and a change of texture draws the cache's pending batch first.
        if (vertices.empty() || !m_SlotSurfaces[i]) continue;
        m_Cache.SetAdditiveBlend(m_States.GetBlendMode() == BlendAdditive);
        m_Cache.SetTexture(0, m_SlotSurfaces[i]->GetDDSurface());
        m_Cache.DrawPrimitives(D3DPT_TRIANGLELIST, vertices.data(), static_cast<uint32_t>(vertices.size()));
    }
}

namespace {

// The surface a tile draws with, or null when it has none on the device
// (an on-demand surface loads itself here).
CSurface* DrawableSurface(const CTextureTile& tile)
{
    CSurface* surface = tile.GetSurface();
    if (!surface || surface->GetWidth() <= 0 || surface->GetHeight() <= 0 || !surface->GetDDSurface()) return nullptr;
    return surface;
}

}  // namespace

int CRenderer::RenderTexture(const CTexture* texture, float x, float y, const Color& color)
{
    if (!texture) return 0;
    bool visible = false;
    const uint32_t packed = Modulated(color, visible);
    if (!visible) return 0;
    // Slots only grow, and each call clears and refills the first count of them. The count
    // returned includes tiles that drew nothing.
    const size_t count = texture->EnumTiles();
    if (m_TileSlots.size() < count) m_TileSlots.resize(count);
    m_SlotSurfaces.assign(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        const CTextureTile& tile = texture->GetTiles()[i];
        m_SlotSurfaces[i] = DrawableSurface(tile);
        m_TileSlots[i].clear();
        if (!m_SlotSurfaces[i]) continue;
        // Each tile sits at its own offset inside the texture, unscaled.
        const float x0 = float(tile.DestX) + x, y0 = float(tile.DestY) + y;
        AddTileQuad(i, x0, y0, x0 + float(tile.Width), y0 + float(tile.Height), tile.U0, tile.V0, tile.U1, tile.V1,
                    packed);
    }
    SubmitTileSlots(count);
    return static_cast<int>(count);
}

int CRenderer::RenderTexture(const CTexture* texture, const misc::Rect<float>& destination,
                             const misc::Rect<int>& source, const Color& color)
{
    if (!texture) return 0;
    bool visible = false;
    const uint32_t packed = Modulated(color, visible);
    if (!visible) return 0;
    // A source size of 0 means the texture's size. part is set only when both sizes are given;
    // otherwise the whole texture is drawn and source.X and source.Y are unused.
    const int sourceW = source.Width != 0 ? source.Width : texture->GetWidth();
    const int sourceH = source.Height != 0 ? source.Height : texture->GetHeight();
    // Nothing to scale from: a texture or a source of no size draws nothing.
    if (sourceW <= 0 || sourceH <= 0) return 0;
    const float scaleX = destination.Width / float(sourceW);
    const float scaleY = destination.Height / float(sourceH);
    const bool part = source.Width != 0 && source.Height != 0;
    const size_t count = texture->EnumTiles();
    if (m_TileSlots.size() < count) m_TileSlots.resize(count);
    m_SlotSurfaces.assign(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        const CTextureTile& tile = texture->GetTiles()[i];
        m_TileSlots[i].clear();
        CSurface* surface = DrawableSurface(tile);
        if (!surface) continue;
        int sx = tile.SourceX, sy = tile.SourceY, w = tile.Width, h = tile.Height;
        float localX = float(tile.DestX), localY = float(tile.DestY);
        // The tile's destination rect is cut to the source rect; the cut shifts the tile's source
        // pixel and is placed relative to the source origin. With source 10, 10, 20, 20 and a
        // 32x32 tile at 0, 0, sx and sy move by 10, w and h are 20, and the piece starts at 0, 0,
        // scaled by destination size / 20.
        if (part) {
            const misc::Rect<int> cut = tile.GetDestRect().GetIntersection(source);
            if (cut.Width <= 0 || cut.Height <= 0) continue;
            sx += cut.X - tile.DestX;
            sy += cut.Y - tile.DestY;
            w = cut.Width;
            h = cut.Height;
            localX = float(cut.X - source.X);
            localY = float(cut.Y - source.Y);
        }
        m_SlotSurfaces[i] = surface;
        const float x0 = localX * scaleX + destination.X, y0 = localY * scaleY + destination.Y;
        // u and v come from pixel positions divided by the surface size, which may be larger than
        // the tile.
        const float sw = float(surface->GetWidth()), sh = float(surface->GetHeight());
        AddTileQuad(i, x0, y0, x0 + float(w) * scaleX, y0 + float(h) * scaleY, float(sx) / sw, float(sy) / sh,
                    float(sx + w) / sw, float(sy + h) / sh, packed);
    }
    SubmitTileSlots(count);
    return static_cast<int>(count);
}

void CRenderer::RenderTextureBox(const CTexture* texture, const misc::Rect<float>& d, const misc::Rect<int>& s,
                                 const Color& color)
{
    // Draws a nine-slice box. Corners of a third of the source keep their size, while edges and
    // middle repeat whole and end in one partial copy.
    if (!texture || s.Width <= 0 || s.Height <= 0) return;
    // A source bigger than the box on either axis, or exactly its size, is drawn once, stretched.
    if (float(s.Width) > d.Width || float(s.Height) > d.Height ||
        (float(s.Width) == d.Width && float(s.Height) == d.Height)) {
        RenderTexture(texture, d, s, color);
        return;
    }
    const int cw = s.Width / 3, ch = s.Height / 3;
    const int mw = s.Width - 2 * cw, mh = s.Height - 2 * ch;
    const float spanX = (d.Width - float(2 * cw)) / float(mw);
    const float spanY = (d.Height - float(2 * ch)) / float(mh);
    // Whole middles, a partial one and the two edges on each axis.
    const double pieces = (std::floor(double(spanX)) + 3) * (std::floor(double(spanY)) + 3);
    // Written as not-less-or-equal so that a NaN count also stops here. Only the first box over
    // the limit is logged.
    if (!(pieces <= kMaxBoxPieces)) {
        if (!m_BoxLimitLogged) {
            m_BoxLimitLogged = true;
            core::GetGraphicsLog().LogFormat(
                core::CLogClient::Error,
                L"RenderTextureBox: a %dx%d source box into %sx%s would take %s pieces (at most %s); not drawn",
                s.Width, s.Height, misc::NumberText(d.Width), misc::NumberText(d.Height), misc::NumberText(pieces),
                misc::NumberText(kMaxBoxPieces));
        }
        return;
    }
    // Example: a 30x30 source into 105x50 has corners and middles of 10. spanX 8.5 gives 8 whole
    // middles and a 5-pixel piece; spanY 3 gives 3 and none. Remainders under a pixel are dropped.
    const int nx = static_cast<int>(spanX), ny = static_cast<int>(spanY);
    const float rx = (d.Width - float(2 * cw)) - float(nx) * float(mw);
    const float ry = (d.Height - float(2 * ch)) - float(ny) * float(mh);

    auto band = [&](int sy, int hs, float y, float hd) {
        float x = d.X;
        auto piece = [&](int sx, int ws, float wd) {
            // A piece of no source size (a source under three pixels) shows nothing.
            if (ws > 0 && hs > 0)
                RenderTexture(texture, misc::Rect<float>(x, y, wd, hd), misc::Rect<int>(sx, sy, ws, hs), color);
            // x moves on even for an undrawn piece; with a zero corner width it moves by 0.
            x += wd;
        };
        piece(s.X, cw, float(cw));
        for (int i = 0; i < nx; ++i) piece(s.X + cw, mw, float(mw));
        if (rx >= 1) piece(s.X + cw, static_cast<int>(rx), rx);
        piece(s.X + cw + mw, cw, float(cw));
    };
    float y = d.Y;
    band(s.Y, ch, y, float(ch));
    y += float(ch);
    for (int i = 0; i < ny; ++i, y += float(mh)) band(s.Y + ch, mh, y, float(mh));
    if (ry >= 1) {
        band(s.Y + ch, static_cast<int>(ry), y, ry);
        y += ry;
    }
    band(s.Y + ch + mh, ch, y, float(ch));
}

void CRenderer::RenderDistortedTexture(const CTexture* texture, const misc::Poly<4>& poly, const Color& color)
{
    if (!texture || texture->EnumTiles() == 0) return;
    // Only single-tile textures can be distorted. More tiles draw nothing, with a message box when
    // the debug level is above 1.
    if (texture->EnumTiles() > 1) {
        if (m_Application && m_Application->GetDebugLevel() > 1)
            platform::MessageBox(nullptr, L"Trying to draw distorted multisurface texture!", L"Error!",
                                 platform::MB_OK);
        return;
    }
    bool visible = false;
    const uint32_t packed = Modulated(color, visible);
    if (!visible) return;
    const CTextureTile& tile = texture->GetTiles()[0];
    if (m_TileSlots.empty()) m_TileSlots.resize(1);
    m_SlotSurfaces.assign(1, DrawableSurface(tile));
    m_TileSlots[0].clear();
    if (!m_SlotSurfaces[0]) return;
    // Four triangles around the poly's centre, which takes the middle of the tile's u, v, so
    // neither diagonal of the quad is favoured. Point 0 takes U0, V0, point 1 takes U1, V0, point
    // 2 takes U1, V1 and point 3 takes U0, V1.
    const misc::Vector<float> centre = misc::Poly4ConvertToAbsPos(poly, misc::Vector<float>(0.5f, 0.5f));
    struct Corner {
        misc::Vector<float> p;
        float u, v;
    };
    const Corner c{centre, (tile.U0 + tile.U1) / 2, (tile.V0 + tile.V1) / 2};
    const Corner p[4] = {{poly.Point(0), tile.U0, tile.V0},
                         {poly.Point(1), tile.U1, tile.V0},
                         {poly.Point(2), tile.U1, tile.V1},
                         {poly.Point(3), tile.U0, tile.V1}};
    const Corner triangles[4][3] = {{c, p[0], p[3]}, {c, p[1], p[0]}, {c, p[2], p[1]}, {c, p[3], p[2]}};
    std::vector<Vertex>& vertices = m_TileSlots[0];
    vertices.assign(12, Vertex());
    for (int i = 0; i < 12; ++i) {
        const Corner& corner = triangles[i / 3][i % 3];
        vertices[i].x = corner.p.X;
        vertices[i].y = corner.p.Y;
        vertices[i].u = corner.u;
        vertices[i].v = corner.v;
        vertices[i].diffuse = packed;
    }
    // Transformed and clipped like any tile, then drawn through slot 0.
    TransformAndClip(vertices);
    SubmitTileSlots(1);
}

void RenderRect(CRenderer& renderer, const misc::Rect<float>& rect, const Color& color)
{
    // The outline is drawn as four lines, each going through RenderLine's colour test, transform
    // and clip.
    const misc::Vector<float> p0(rect.X, rect.Y), p1(rect.X + rect.Width, rect.Y),
        p2(rect.X + rect.Width, rect.Y + rect.Height), p3(rect.X, rect.Y + rect.Height);
    renderer.RenderLine(p0, p3, color);
    renderer.RenderLine(p1, p0, color);
    renderer.RenderLine(p2, p1, color);
    renderer.RenderLine(p3, p2, color);
}

bool CRenderer::RenderText(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags,
                           unsigned length, const Color& textColor, const Color& backgroundColor,
                           const Color& selectedTextColor, const Color& selectionColor, int selectionStart,
                           int selectionEnd)
{
    // All layout and drawing is done by the text renderer, which draws back through this renderer
    // and its state stack.
    return m_TextRender->RenderText(*this, m_States, font, text, box, flags, length, textColor, backgroundColor,
                                    selectedTextColor, selectionColor, selectionStart, selectionEnd);
}

void CRenderer::RenderString(const CFont* font, const wchar_t* text, float x, float y, int horizontal, int vertical,
                             int, const Color& textColor, const Color& backgroundColor)
{
    // An empty string draws nothing; a null one is passed on.
    if (!font || (text && !*text)) return;
    // The anchor is the middle or the far edge of a box 1000 wide and high.
    constexpr float kBox = 1000.0f;
    // horizontal 0 centres the text on x, 1 ends it at x, and anything else starts it there;
    // vertical works alike with middle, bottom and top. For example, horizontal 1 at x = 300 makes
    // a right-aligned box from -700 to 300.
    unsigned flags = 0;
    if (horizontal == 0) {
        x -= kBox / 2;
        flags |= CTextRender::TextRenderHCenter;
    } else if (horizontal == 1) {
        x -= kBox;
        flags |= CTextRender::TextRenderRight;
    } else {
        flags |= CTextRender::TextRenderLeft;
    }
    if (vertical == 0) {
        y -= kBox / 2;
        flags |= CTextRender::TextRenderVCenter;
    } else if (vertical == 1) {
        y -= kBox;
        flags |= CTextRender::TextRenderBottom;
    } else {
        flags |= CTextRender::TextRenderTop;
    }
    // No selection: transparent selection colours and a range of -1 to -1.
    const Color none(0, 0, 0, 0);
    m_TextRender->RenderText(*this, m_States, font, text,
                             misc::Rect<int>(misc::TruncateToInt(x), misc::TruncateToInt(y), int(kBox), int(kBox)),
                             flags, 0, textColor, backgroundColor, none, none, -1, -1);
}

}  // namespace vorn::graphics
