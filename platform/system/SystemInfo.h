#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The local time as the Windows SYSTEMTIME lays it out.
struct SystemTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;  // 0 = Sunday
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

SystemTime LocalTime();
std::string ComputerName();
// The value of an environment variable; empty when it is not set.
std::string EnvironmentVariable(const char* name);
uint32_t ProcessId();

// Random version-4 UUID in its 36-character text form; false if none could be made.
bool CreateGuidText(std::string& text);
// The 16 bytes of a random version-4 UUID.
bool CreateGuidBytes(unsigned char bytes[16]);

}  // namespace platform
