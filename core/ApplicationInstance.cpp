/*
 * Keeps the application pointer and the hidden-clip-element switch in atomics that any thread
 * reads without a lock.
 */
#include "core/ApplicationInstance.h"

#include <atomic>

namespace vorn::core {
namespace {
std::atomic<CApplicationBase*> g_Application{nullptr};
std::atomic<bool> g_LoadHiddenClipElements{true};
}  // namespace

CApplicationBase* GetApplication()
{
    return g_Application.load(std::memory_order_acquire);
}

void SetApplication(CApplicationBase* application)
{
    // Release pairs with the acquire load in GetApplication.
    g_Application.store(application, std::memory_order_release);
}

}  // namespace vorn::core

namespace vorn::core {

void SetLoadHiddenClipElements(bool load)
{
    g_LoadHiddenClipElements = load;
}

bool GetLoadHiddenClipElements()
{
    return g_LoadHiddenClipElements;
}

}  // namespace vorn::core
