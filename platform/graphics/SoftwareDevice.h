#pragma once
// The software graphics device: surfaces in memory, the rasterizer as 3-D
// device, frames shown through a Presenter (none: headless). Frames are drawn
// in bands of rows on several threads (see DrawQueue), one per processor the
// process may use, up to a limit.
#include <memory>
#include <vector>

#include "platform/graphics/DeviceCore.h"
#include "platform/graphics/GraphicsDevice.h"

namespace platform::gfx {

class SoftwareSurface;

class SoftwareDevice : public GraphicsDevice {
public:
    // Each display size is offered at 16 and 32 bits, in the order given.
    explicit SoftwareDevice(std::vector<DisplaySize> displaySizes);
    ~SoftwareDevice() override;

    Result EnumDisplayModes(const std::function<bool(const DisplayMode&)>& callback) override;
    Result SetCooperativeLevel(Presenter* window, uint32_t flags) override;
    Result SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshRate,
                          uint32_t flags) override;
    Result CreateSurface(const SurfaceDesc& desc, DeviceSurfacePtr& surface) override;
    Result TestCooperativeLevel() override;
    Result CreateDevice3D(const DeviceSurfacePtr& target, Device3DPtr& device) override;
    void LoseDevice(Result testResult) override;
    void RestoreDevice() override;

    // Every 3-D device made passes through the decorator, which may wrap it
    // (tests wrap it in a RecordingDevice).
    using Device3DDecorator = std::function<Device3DPtr(Device3DPtr)>;
    void SetDevice3DDecorator(Device3DDecorator decorator);

    // The most threads a frame is drawn on; 0 (the default): one per
    // processor the process may use.
    void SetThreadLimit(uint32_t limit);
    // The bands the last frame kept for bands was drawn in and the threads
    // they were handed to (0: none was), the worker threads started so far,
    // and the workers woken ahead of a frame so far.
    uint32_t LastBands() const;
    uint32_t LastThreads() const;
    uint32_t WorkerCount() const;
    uint64_t WorkersWokenAhead() const;
    // The processor time the last frame drawn on several threads took there:
    // the drawing thread's bands and each band's.
    BandPool::Times LastBandTimes() const;

private:
    Result CreatePrimaryLocked(const SurfaceDesc& desc, DeviceSurfacePtr& surface);
    Result CreateTextureLocked(const SurfaceDesc& desc, DeviceSurfacePtr& surface);
    Result CreatePlainLocked(const SurfaceDesc& desc, DeviceSurfacePtr& surface);

    std::shared_ptr<DeviceCore> m_Core;
    const std::vector<DisplaySize> m_DisplaySizes;
    uint32_t m_CooperativeFlags = 0;
    DisplayMode m_DisplayMode;  // full screen, once set
    std::weak_ptr<SoftwareSurface> m_Primary;
    Device3DDecorator m_Decorator;
};

}  // namespace platform::gfx
