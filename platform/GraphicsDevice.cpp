#include "platform/GraphicsDevice.h"

#include "platform/SdlPresenter.h"
#include "platform/SoftwareDevice.h"

namespace platform::gfx {

Result CreateGraphicsDevice(GraphicsDevicePtr& device)
{
    device = std::make_shared<SoftwareDevice>(SdlPresenter::DisplaySizes());
    return DD_OK;
}

}  // namespace platform::gfx
