#include "platform/graphics/GraphicsDevice.h"

#include <cstdlib>
#include <string>

#include "platform/graphics/SdlPresenter.h"
#include "platform/graphics/SoftwareDevice.h"
#include "platform/system/SystemInfo.h"
#include "platform/window/NativeWindow.h"

namespace platform::gfx {

namespace {

// The setting VORN_DRAW_THREADS: the most threads that draw a frame. Unset,
// 0 or not a number: one per processor the process may use.
uint32_t DrawThreadLimit()
{
    const std::string value = EnvironmentVariable("VORN_DRAW_THREADS");
    char* end = nullptr;
    const unsigned long limit = std::strtoul(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || value[0] == '-' || limit > 1024) return 0;
    return static_cast<uint32_t>(limit);
}

}  // namespace

Result CreateGraphicsDevice(GraphicsDevicePtr& device)
{
    // The display's sizes are known once video runs; without it none is offered.
    EnsureVideo();
    auto software = std::make_shared<SoftwareDevice>(SdlPresenter::DisplaySizes());
    software->SetThreadLimit(DrawThreadLimit());
    device = software;
    return DD_OK;
}

}  // namespace platform::gfx
