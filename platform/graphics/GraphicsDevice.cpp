#include "platform/graphics/GraphicsDevice.h"

#include "platform/graphics/SdlPresenter.h"
#include "platform/graphics/SoftwareDevice.h"
#include "platform/window/NativeWindow.h"

namespace platform::gfx {

Result CreateGraphicsDevice(GraphicsDevicePtr& device)
{
    // The display's sizes are known once video runs; without it none is offered.
    EnsureVideo();
    device = std::make_shared<SoftwareDevice>(SdlPresenter::DisplaySizes());
    return DD_OK;
}

}  // namespace platform::gfx
