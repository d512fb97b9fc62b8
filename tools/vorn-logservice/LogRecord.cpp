/*
 * Decodes the binary messages of the log service and formats records as text lines. A registration
 * carries a little-endian process id and NUL-terminated narrow names. A hello and a record carry
 * UTF-16LE strings, and the record puts them after a length word and eight 16-bit time fields.
 * Each decoder resets its output first and returns false with a message when the bytes do not fit.
 * FormatRecordLine turns a decoded record, its source's hello and a process id into one line.
 */
#include "tools/vorn-logservice/LogRecord.h"

#include <cstdio>

#include "platform/system/Text.h"

namespace vorn::logservice {
namespace {

uint32_t U32(const std::string& b, size_t at)
{
    // Little-endian: bytes 01 02 03 04 give 0x04030201. The caller must make sure that four bytes
    // remain.
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t U16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Reads a NUL-terminated narrow string starting at `at`; false when no NUL follows.
bool NarrowAt(const std::string& b, size_t& at, std::string& out)
{
    const size_t end = b.find('\0', at);
    if (end == std::string::npos) return false;
    out = b.substr(at, end - at);
    at = end + 1;
    return true;
}

// Reads a NUL-terminated UTF-16LE string starting at `at`, bounded by `limit`.
bool Utf16At(const std::string& b, size_t& at, size_t limit, std::wstring& out)
{
    std::u16string units;
    // at + 1 < limit requires both bytes of a unit, so a lone trailing byte or a missing
    // terminator returns false.
    while (at + 1 < limit) {
        const char16_t u = U16(b, at);
        at += 2;
        if (u == 0) {
            out = platform::Utf16ToWide(units);
            // A nonempty string that converts to nothing is shown as "?" rather than as empty.
            if (out.empty() && !units.empty()) out = L"?";
            return true;
        }
        units.push_back(u);
    }
    return false;
}

}  // namespace

bool DecodeRegistration(const std::string& bytes, Registration& out, std::string& error)
{
    out = Registration();
    // Four bytes of process id and at least one NUL are required, and the trailing NUL ends the
    // last name.
    if (bytes.size() < 5 || bytes.back() != '\0') {
        error = "registration too short or not terminated";
        return false;
    }
    out.processId = U32(bytes, 0);
    size_t at = 4;
    if (!NarrowAt(bytes, at, out.sharedMemory) || !NarrowAt(bytes, at, out.readEvent) ||
        !NarrowAt(bytes, at, out.writeEvent)) {
        error = "registration names missing";
        return false;
    }
    std::string recipient;
    while (NarrowAt(bytes, at, recipient) && !recipient.empty()) out.recipients.push_back(recipient);
    return true;
}

bool DecodeHello(const std::string& payload, Hello& out, std::string& error)
{
    out = Hello();
    size_t at = 0;
    std::wstring magic;
    if (!Utf16At(payload, at, payload.size(), magic) || magic != L"vornlog1") {
        error = "hello without the vornlog1 tag";
        return false;
    }
    if (!Utf16At(payload, at, payload.size(), out.computerName) ||
        !Utf16At(payload, at, payload.size(), out.projectName)) {
        error = "hello names missing";
        return false;
    }
    return true;
}

bool DecodeRecord(const std::string& payload, Record& out, std::string& error)
{
    out = Record();
    // The smallest record: a 4-byte length, 16 bytes of time, a 2-byte empty channel, a 4-byte
    // level and a 2-byte empty text make 28.
    if (payload.size() < 28) {
        error = "record shorter than its fixed part";
        return false;
    }
    const uint32_t length = U32(payload, 0);
    if (length != payload.size()) {
        error = "record length word " + std::to_string(length) + " does not match " + std::to_string(payload.size());
        return false;
    }
    // The time words follow the length word in this order, at offsets 4 to 18.
    uint16_t* fields[] = {&out.time.year, &out.time.month,  &out.time.dayOfWeek, &out.time.day,
                          &out.time.hour, &out.time.minute, &out.time.second,    &out.time.milliseconds};
    for (size_t i = 0; i < 8; ++i) *fields[i] = U16(payload, 4 + 2 * i);
    size_t at = 20;
    // The level needs four bytes after the channel's terminator.
    if (!Utf16At(payload, at, payload.size(), out.channel) || at + 4 > payload.size()) {
        error = "record channel not terminated";
        return false;
    }
    out.level = static_cast<int32_t>(U32(payload, at));
    at += 4;
    // The text's terminator must be the payload's last two bytes; anything after it is refused.
    if (!Utf16At(payload, at, payload.size(), out.text) || at != payload.size()) {
        error = "record text not terminated at the end";
        return false;
    }
    return true;
}

const char* LevelName(int32_t level)
{
    switch (level) {
        case 0: return "TRACE";
        case 10: return "INFO";
        case 20: return "WARNING";
        case 30: return "ERROR";
        case 40: return "CRITICAL";
        case 50: return "FATAL";
        default: return nullptr;
    }
}

std::string FormatRecordLine(const Record& r, const Hello& source, uint32_t processId)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u", r.time.year, r.time.month, r.time.day,
                  r.time.hour, r.time.minute, r.time.second, r.time.milliseconds);
    const char* level = LevelName(r.level);
    std::string line = stamp;
    line += " " + platform::WideToUtf8(source.projectName) + "[" + std::to_string(processId) + "] ";
    line += platform::WideToUtf8(r.channel) + " ";
    // An unknown level prints as LEVEL and its number, for example LEVEL25.
    line += level ? level : ("LEVEL" + std::to_string(r.level));
    std::string text = platform::WideToUtf8(r.text);
    // One record, one line: embedded line breaks are shown, not obeyed.
    std::string flat;
    // Each break becomes two characters, a backslash and a letter.
    for (char c : text) {
        if (c == '\n') flat += "\\n";
        else if (c == '\r') flat += "\\r";
        else flat.push_back(c);
    }
    return line + " " + flat;
}

}  // namespace vorn::logservice
