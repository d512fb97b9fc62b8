// What log clients send to the log service: the registration datagram, the
// hello and the records of the shared block, each decoded and printed.
//   byte 0   low two bits: which message; bit 2: set a record's length word
//            to the real length, so the fuzzer need not find it
//   rest     the message
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/support/FuzzInput.h"
#include "tools/vorn-logservice/LogRecord.h"

using namespace vorn::logservice;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::fuzz::FuzzInput input(data, size);
    const uint8_t selector = input.Byte();
    std::string message = input.AllBytes();
    std::string error;
    Hello hello{L"computer", L"project"};
    switch (selector & 3) {
        case 0: {
            Registration registration;
            DecodeRegistration(message, registration, error);
            break;
        }
        case 1:
            if (DecodeHello(message, hello, error)) FormatRecordLine(Record(), hello, 1);
            break;
        default: {
            if ((selector & 4) && message.size() >= 4) {
                const auto length = static_cast<uint32_t>(message.size());
                for (int k = 0; k < 4; ++k) message[k] = static_cast<char>(length >> (8 * k));
            }
            Record record;
            if (DecodeRecord(message, record, error)) FormatRecordLine(record, hello, 0xFFFFFFFFu);
            break;
        }
    }
    return 0;
}
