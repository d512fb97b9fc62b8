// The Windows-style formatter, as scripts and log formats reach it: a wide or
// narrow format and up to eight arguments of any kind, all from the input.
//   byte 0        bit 0: wide format
//   format        bytes up to a NUL (wide: see Widen)
//   arguments     a kind byte each, then its value (texts up to a NUL)
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/Format.h"
#include "tests/fuzz/support/FuzzInput.h"

using platform::FormatArg;

namespace {

constexpr size_t kMaxArguments = 8;

// A byte below 0x80 is that character; 0xFF takes the next four bytes as a
// raw wchar_t; any other high byte makes one 15-bit character with the next.
std::wstring Widen(const std::string& bytes)
{
    std::wstring text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            text += static_cast<wchar_t>(byte);
        } else if (byte == 0xFF && i + 4 < bytes.size()) {
            uint32_t raw = 0;
            for (int k = 0; k < 4; ++k) raw |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[++i])) << (8 * k);
            text += static_cast<wchar_t>(raw);
        } else if (i + 1 < bytes.size()) {
            text += static_cast<wchar_t>((byte & 0x7F) << 8 | static_cast<unsigned char>(bytes[++i]));
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::fuzz::FuzzInput input(data, size);
    const bool wide = input.Byte() & 1;
    const std::string format = input.TextUntil('\0');

    // The texts the arguments point into must outlive them: no reallocation.
    std::vector<std::string> narrowTexts;
    std::vector<std::wstring> wideTexts;
    narrowTexts.reserve(kMaxArguments);
    wideTexts.reserve(kMaxArguments);
    std::vector<FormatArg> args;
    while (!input.Empty() && args.size() < kMaxArguments) {
        switch (input.Byte() % 9) {
            case 0: args.emplace_back(input.Value<int64_t>()); break;
            case 1: args.emplace_back(input.Value<uint64_t>()); break;
            case 2: args.emplace_back(input.Value<double>()); break;
            case 3: args.emplace_back(static_cast<wchar_t>(input.Value<uint32_t>())); break;
            case 4: args.emplace_back(static_cast<char>(input.Byte())); break;
            case 5: args.emplace_back(narrowTexts.emplace_back(input.TextUntil('\0'))); break;
            case 6: args.emplace_back(wideTexts.emplace_back(Widen(input.TextUntil('\0')))); break;
            case 7: args.emplace_back(reinterpret_cast<const void*>(input.Value<uintptr_t>())); break;
            default:
                if (input.Byte() & 1) args.emplace_back(static_cast<const char*>(nullptr));
                else args.emplace_back(static_cast<const wchar_t*>(nullptr));
                break;
        }
    }
    // Like the variadic forms: one spare argument past the end.
    args.emplace_back(0);
    bool ok = false;
    if (wide) platform::FormatWideArgs(Widen(format), args.data(), args.size() - 1, &ok);
    else platform::FormatNarrowArgs(format, args.data(), args.size() - 1, &ok);
    return 0;
}
