#pragma once
// What the software device shares with its surfaces and 3-D devices. The
// mutex guards surface creation, locking, the loss state and the kept draws;
// draws hold it while they read textures, so a loader thread never changes
// pixels in use (locking a surface that kept draws use draws them first).
#include <cstdint>
#include <mutex>

#include "platform/graphics/DrawQueue.h"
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
    DrawQueue queue;
};

}  // namespace platform::gfx
