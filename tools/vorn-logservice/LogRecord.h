#pragma once
// Decoding of what log clients send: the registration datagram and the
// messages of the shared block. Everything comes from another process and is
// checked against its length before it is read.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/SystemInfo.h"

namespace vorn::logservice {

struct Registration {
    uint32_t processId = 0;
    std::string sharedMemory;
    std::string readEvent;
    std::string writeEvent;
    std::vector<std::string> recipients;
};

struct Hello {
    std::wstring computerName;
    std::wstring projectName;
};

struct Record {
    platform::SystemTime time;
    std::wstring channel;
    int32_t level = 0;
    std::wstring text;
};

// Each returns false, with a reason, when the bytes are not a well-formed message.
bool DecodeRegistration(const std::string& bytes, Registration& out, std::string& error);
bool DecodeHello(const std::string& payload, Hello& out, std::string& error);
bool DecodeRecord(const std::string& payload, Record& out, std::string& error);

const char* LevelName(int32_t level);
// "2026-12-14 05:06:07.890 core INFO text" (project and computer given by the caller).
std::string FormatRecordLine(const Record& record, const Hello& source, uint32_t processId);

}  // namespace vorn::logservice
