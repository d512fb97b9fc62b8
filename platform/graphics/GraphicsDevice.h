#pragma once
// The DirectDraw-like object: display modes, the cooperative level, surface
// creation and the 3-D device. Device loss is raised from outside (the window
// layer when full screen loses the focus, or tests).
#include <functional>
#include <memory>

#include "platform/graphics/Device3D.h"
#include "platform/graphics/DeviceSurface.h"
#include "platform/graphics/Presenter.h"

namespace platform::gfx {

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    // Calls back once per mode, in order, while the callback returns true.
    virtual Result EnumDisplayModes(const std::function<bool(const DisplayMode&)>& callback) = 0;

    // DDSCL_NORMAL (windowed, window may be null: headless) or
    // DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE (needs a window). The window is not
    // owned and must outlive its use here.
    virtual Result SetCooperativeLevel(Presenter* window, uint32_t flags) = 0;
    // Full screen only: one of the enumerated modes.
    virtual Result SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshRate,
                                  uint32_t flags) = 0;

    virtual Result CreateSurface(const SurfaceDesc& desc, DeviceSurfacePtr& surface) = 0;

    // DD_OK, or while the device is lost the code the loss was raised with.
    virtual Result TestCooperativeLevel() = 0;

    // The 3-D device drawing into a surface made with DDSCAPS_3DDEVICE.
    virtual Result CreateDevice3D(const DeviceSurfacePtr& target, Device3DPtr& device) = 0;

    // While lost: TestCooperativeLevel fails with the given code, BeginScene
    // and every use of a surface made before fail with DDERR_SURFACELOST, and
    // surface creation fails with DDERR_UNSUPPORTEDMODE. Restoring makes
    // creation work again at once; the old surfaces stay lost.
    virtual void LoseDevice(Result testResult = DDERR_NOEXCLUSIVEMODE) = 0;
    virtual void RestoreDevice() = 0;
};

using GraphicsDevicePtr = std::shared_ptr<GraphicsDevice>;

// The software device, offering each size of SDL's display modes (when SDL's
// video is up) at 16 and 32 bits.
Result CreateGraphicsDevice(GraphicsDevicePtr& device);

}  // namespace platform::gfx
