/*
 * Reads the wall clock once with gettimeofday and breaks its seconds into UTC fields with
 * gmtime_r.
 */
#include "platform/net/UtcTime.h"

#include <sys/time.h>
#include <ctime>

namespace platform::net {

SystemTime UtcNow()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm parts{};
    const time_t seconds = now.tv_sec;
    gmtime_r(&seconds, &parts);
    SystemTime time;
    // tm counts years from 1900 and months from 0; dayOfWeek keeps 0 for Sunday.
    time.year = static_cast<uint16_t>(parts.tm_year + 1900);
    time.month = static_cast<uint16_t>(parts.tm_mon + 1);
    time.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    time.day = static_cast<uint16_t>(parts.tm_mday);
    time.hour = static_cast<uint16_t>(parts.tm_hour);
    time.minute = static_cast<uint16_t>(parts.tm_min);
    time.second = static_cast<uint16_t>(parts.tm_sec);
    // Microseconds are truncated: 999999 gives 999.
    time.milliseconds = static_cast<uint16_t>(now.tv_usec / 1000);
    return time;
}

}  // namespace platform::net
