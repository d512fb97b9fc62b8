#include "platform/GraphicsDevice.h"

#include "platform/SdlPresenter.h"
#include "platform/SoftwareDevice.h"
#include "platform/WindowInternal.h"

namespace platform::gfx {

Result CreateGraphicsDevice(GraphicsDevicePtr& device)
{
    // The display's sizes are known once video runs; without it none is offered.
    EnsureVideo();
    device = std::make_shared<SoftwareDevice>(SdlPresenter::DisplaySizes());
    return DD_OK;
}

}  // namespace platform::gfx
