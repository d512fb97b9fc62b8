/*
 * Answers questions about the system through POSIX calls and libuuid: the local time split into
 * the fields of SystemTime, an environment variable, the host name, the process id, and random
 * UUIDs as bytes or lower-case text.
 */
#include "platform/system/SystemInfo.h"

#include <sys/time.h>
#include <unistd.h>
#include <uuid/uuid.h>
#include <cstdlib>
#include <ctime>

namespace platform {

SystemTime LocalTime()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    tm parts{};
    localtime_r(&seconds, &parts);
    SystemTime t;
    // tm counts years from 1900 and months from 0, so a tm_year of 124 and a tm_mon of 0 become
    // 2024 and 1.
    t.year = static_cast<uint16_t>(parts.tm_year + 1900);
    t.month = static_cast<uint16_t>(parts.tm_mon + 1);
    t.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    t.day = static_cast<uint16_t>(parts.tm_mday);
    t.hour = static_cast<uint16_t>(parts.tm_hour);
    t.minute = static_cast<uint16_t>(parts.tm_min);
    t.second = static_cast<uint16_t>(parts.tm_sec);
    // The milliseconds come from the same gettimeofday reading as the seconds, so they match:
    // 123456 microseconds give 123.
    t.milliseconds = static_cast<uint16_t>(tv.tv_usec / 1000);
    return t;
}

std::string EnvironmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string ComputerName()
{
    char name[1025] = {};
    // Passing one byte less than the buffer keeps its last byte zero, so the name stays terminated
    // even when it is cut short.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

uint32_t ProcessId()
{
    return static_cast<uint32_t>(getpid());
}

bool CreateGuidBytes(unsigned char bytes[16])
{
    uuid_t id;
    uuid_generate_random(id);
    for (int i = 0; i < 16; ++i) bytes[i] = id[i];
    return true;
}

bool CreateGuidText(std::string& text)
{
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters of text plus the terminator uuid_unparse_lower writes.
    char buffer[37];
    uuid_unparse_lower(id, buffer);
    text = buffer;
    return true;
}

}  // namespace platform
