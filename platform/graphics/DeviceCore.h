#pragma once
// What the software device shares with its surfaces and 3-D devices. The
// mutex guards surface creation, locking and the loss state; draws hold it
// while they read textures, so a loader thread never changes pixels in use.
#include <cstdint>
#include <mutex>

#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/Presenter.h"

namespace platform::gfx {

struct DeviceCore {
    std::mutex mutex;
    bool lost = false;
    Result lossResult = DD_OK;
    // Raised by every loss: surfaces made in an earlier generation are lost.
    uint64_t generation = 0;
    Presenter* presenter = nullptr;
};

}  // namespace platform::gfx
