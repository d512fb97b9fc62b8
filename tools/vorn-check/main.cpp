// Prints what the engine's foundation sees of this machine: folders, clock,
// text conversion. `make run` starts it until the game program exists.
#include <cstdio>

#include "core/StringConversion.h"
#include "core/StringId.h"
#include "graphics/Color.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/SystemInfo.h"

int main()
{
    const std::wstring sample = L"Untitled VORN Product \u2014 caf\u00e9";
    std::printf("computer:        %s\n", platform::ComputerName().c_str());
    std::printf("working folder:  %s\n", platform::CurrentFolder().c_str());
    std::printf("data folder:     %s\n", platform::DataHomeFolder().c_str());
    std::printf("cache folder:    %s\n", platform::CacheHomeFolder().c_str());
    std::printf("runtime folder:  %s\n", platform::RuntimeFolder().c_str());
    std::printf("tick count:      %u ms\n", platform::TickCount());
    std::printf("text round trip: %s\n", vorn::misc::ToNarrowUtf8(CStringId(sample).GetString()).c_str());
    std::printf("colour #255 0 0 255 packs to 0x%08X\n", vorn::graphics::Color::FromString(L"#255 0 0 255").Pack());
    return 0;
}
