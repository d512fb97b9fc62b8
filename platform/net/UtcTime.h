#pragma once
// The current time in UTC, for the date line of a mail.
#include "platform/system/SystemInfo.h"

namespace platform::net {

SystemTime UtcNow();

}  // namespace platform::net
