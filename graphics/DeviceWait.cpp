/*
 * Logs a lost-device wait once when it starts and once when it ends. Begin stamps the monotonic
 * time only on the first try, and End reports the elapsed milliseconds and clears the flag.
 */
#include "graphics/DeviceWait.h"

#include <algorithm>
#include <cmath>

#include "core/SubSystemLogClient.h"
#include "platform/system/Clock.h"

namespace vorn::graphics {

void CDeviceWait::Begin(const std::wstring& line)
{
    if (m_Waiting) return;
    m_Waiting = true;
    m_Began = platform::MonotonicMs();
    core::GetGraphicsLog().LogString(0, line);
}

void CDeviceWait::End(const std::wstring& how, int level)
{
    if (!m_Waiting) return;
    m_Waiting = false;
    // The value is floored and kept non-negative so that %.0f prints whole elapsed milliseconds.
    const double waited = std::floor(std::max(0.0, platform::MonotonicMs() - m_Began));
    core::GetGraphicsLog().LogFormat(level, L"Waited %.0f ms for restore device: %s", waited, how);
}

}  // namespace vorn::graphics
