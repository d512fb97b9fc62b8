#pragma once
// The calling thread's last error code, as the window functions set it.
#include "platform/window/WinTypes.h"

namespace platform {

DWORD GetLastError();
void SetLastError(DWORD error);

}  // namespace platform
