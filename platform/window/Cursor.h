#pragma once
// System cursor shapes and the cursor's visibility, in the shape of their
// Win32 models. Main thread only.
#include "platform/window/WinTypes.h"

namespace platform {

// IDC_ARROW, IDC_HAND, IDC_IBEAM or IDC_WAIT; the instance is not used.
// nullptr (ERROR_INVALID_PARAMETER) for any other id.
HCURSOR LoadCursor(HINSTANCE instance, unsigned cursorId);
// Shows the cursor's shape; nullptr hides the cursor. Returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
// The display counter: the cursor shows while it is 0 or more. Returns the new value.
int ShowCursor(BOOL show);

}  // namespace platform
